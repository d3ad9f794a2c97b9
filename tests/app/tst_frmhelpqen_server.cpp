// The main window on a database server that cannot be used: the reason is shown and the
// window does not open, as for a missing file.
#include "app/frmHelpQEN.h"
#include "tests/support/PostgresServer.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestFrmHelpQENServer : public QObject {
    Q_OBJECT
private slots:
    void serverThatCannotBeUsedIsShown_data();
    void serverThatCannotBeUsedIsShown();
};

void TestFrmHelpQENServer::serverThatCannotBeUsedIsShown_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("said");
    int closed = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    PostgresServer &server = PostgresServer::Shared();
    QTest::newRow("nobody listens") << QStringLiteral("postgresql://helpqen@127.0.0.1:%1/kb").arg(closed)
                                    << QStringLiteral("127.0.0.1:%1/kb is niet bereikbaar").arg(closed);
    QTest::newRow("log-on refused") << server.Url(QStringLiteral("postgres"), PostgresServer::RefusedRole())
                                    << QStringLiteral("127.0.0.1:%1/postgres weigert de aanmelding").arg(server.Port());
    QTest::newRow("password in the URL") << QStringLiteral("postgresql://helpqen:geheim@127.0.0.1:%1/kb").arg(server.Port())
                                         << QStringLiteral("~/.pgpass");
}

void TestFrmHelpQENServer::serverThatCannotBeUsedIsShown()
{
    QFETCH(QString, url);
    QFETCH(QString, said);
    QVERIFY2(PostgresServer::Shared().IsRunning(), qPrintable(PostgresServer::Shared().Error()));
    QTemporaryDir programDir;
    MsgBox::SetAnswering(true);
    frmHelpQEN window(programDir.path());
    window.SetDatabaseUrl(url);
    QVERIFY(!window.Load());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    MsgBox::SetAnswering(false);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.contains(said), qPrintable(shown[0].text));
    QVERIFY(!shown[0].text.contains(QStringLiteral("geheim")));
}

QTEST_MAIN(TestFrmHelpQENServer)
#include "tst_frmhelpqen_server.moc"

// The main window on a database server that cannot be used: the reason is shown and the
// window does not open, as for a missing file. A role that may only read opens it, and the
// buttons that would write say why they are disabled.
#include "app/frmHelpQEN.h"
#include "kb/KnowledgeBase.h"
#include "tests/support/KbRows.h"
#include "tests/support/PostgresServer.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestFrmHelpQENServer : public QObject {
    Q_OBJECT
private slots:
    void serverThatCannotBeUsedIsShown_data();
    void serverThatCannotBeUsedIsShown();
    void readerSeesWhyItCannotWrite();
    void klaarWhileTheServerIsAwayKeepsTheTexts();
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

// A role made by hand that may read every table and nothing more.
void TestFrmHelpQENServer::readerSeesWhyItCannotWrite()
{
    PostgresServer &server = PostgresServer::Shared();
    QVERIFY2(server.IsRunning(), qPrintable(server.Error()));
    const QString url = server.CreateDatabase();
    const QString database = QUrl(url).path().mid(1);
    QTemporaryDir programDir;
    {
        auto db = kb::OpenKnowledgeBase(programDir.path(), url);
        KbRows::AddProblem(*db, KbRows::AddApplication(*db, QStringLiteral("Excel")), QStringLiteral("Formule"));
    }
    QVERIFY(server.AdminExec(QStringLiteral("CREATE ROLE kijker LOGIN"), database));
    QVERIFY(server.AdminExec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO kijker"), database));

    MsgBox::SetAnswering(true);
    frmHelpQEN window(programDir.path());
    window.SetDatabaseUrl(server.Url(database, QStringLiteral("kijker")));
    QVERIFY(window.Load());
    auto *list = window.findChild<QListWidget *>(QStringLiteral("List1"));
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    QCoreApplication::processEvents();
    QCOMPARE(MsgBox::TakeShown().size(), 0);
    MsgBox::SetAnswering(false);
    for (const char *name : {"Command1_2", "RemoveProblem", "RemoveApplication", "RenameApplication", "MoveProblem"}) {
        auto *button = window.findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button && !button->isEnabled(), name);
        QVERIFY2(button->toolTip().contains(QStringLiteral("'kijker' mag de kennisbank")), qPrintable(button->toolTip()));
    }
}

// Klaar, then Ja to "Wijzigingen bewaren?", while the server is stopped: the window says so
// and stays with the texts; once the server is back the same Ja saves and closes.
void TestFrmHelpQENServer::klaarWhileTheServerIsAwayKeepsTheTexts()
{
    PostgresServer &server = PostgresServer::Shared();
    QVERIFY2(server.IsRunning(), qPrintable(server.Error()));
    const QString url = server.CreateDatabase();
    QTemporaryDir programDir;
    MsgBox::SetAnswering(true);
    frmHelpQEN window(programDir.path());
    window.SetDatabaseUrl(url);
    QVERIFY(window.Load());
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("Text1_0"))->setText(QStringLiteral("Excel"));
    window.findChild<QLineEdit *>(QStringLiteral("Text1_1"))->setText(QStringLiteral("Formule"));
    window.findChild<QPlainTextEdit *>(QStringLiteral("Text1_3"))->setPlainText(QStringLiteral("F9"));
    auto *klaar = window.findChild<QPushButton *>(QStringLiteral("Command1_5"));

    QVERIFY(server.Stop());
    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    klaar->click();
    QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QVERIFY(server.Restart());
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].text, QStringLiteral("Wijzigingen bewaren?"));
    QVERIFY2(shown[1].text.contains(QStringLiteral("is niet bereikbaar; uw tekst staat nog in het venster")),
             qPrintable(shown[1].text));
    QVERIFY(window.isVisible());
    QCOMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("Text1_3"))->toPlainText(), QStringLiteral("F9"));

    MsgBox::QueueAnswer(QStringLiteral("Ja"));
    klaar->click();
    shown = MsgBox::TakeShown();
    MsgBox::SetAnswering(false);
    QCOMPARE(shown.size(), 1);
    QVERIFY(!window.isVisible());
    auto db = kb::OpenKnowledgeBase(programDir.path(), url);
    QCOMPARE(db->OpenRecordset(QStringLiteral("SELECT Oplossing FROM Probleem"))->Fields(0).Value().toString(),
             QStringLiteral("F9"));
}

QTEST_MAIN(TestFrmHelpQENServer)
#include "tst_frmhelpqen_server.moc"

/*
 * Checks from both sides that a second copy gives way to the first. One test starts two helper
 * processes and compares the lines they print; the other runs CheckSoftware in the test process
 * and uses SingleCopy::ConnectToOther as the later copy. In the first test the order matters: the
 * second process may start only after the first has said ALONE.
 */
#include "util/ClassAlgemeen.h"
#include "util/MsgBox.h"
#include "util/SingleCopy.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// CheckSoftware with real copies of a small program, started one after the other.
class TestCheckSoftware : public QObject {
    Q_OBJECT
private slots:
    void secondCopyEndsAndTypesIntoTheFirst();
    void loneCopyReturnsAndListens();

private:
    static QString Helper() { return QCoreApplication::applicationDirPath() + QStringLiteral("/checksoftware_copy"); }
    static QProcessEnvironment Environment();
};

QProcessEnvironment TestCheckSoftware::Environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

void TestCheckSoftware::secondCopyEndsAndTypesIntoTheFirst()
{
    QProcess first;
    first.setProcessEnvironment(Environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(Helper());
    QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
    QByteArray firstSaid;
    // Output can arrive in pieces, so each retry appends what came since.
    QTRY_VERIFY2_WITH_TIMEOUT((firstSaid += first.readAllStandardOutput()).contains("ALONE"),
                              firstSaid.constData(), 15000);
    // Leaves only what the first copy says after ALONE for the comparison at the end.
    firstSaid.clear();

    QProcess second;
    second.setProcessEnvironment(Environment());
    second.start(Helper());
    QVERIFY(second.waitForStarted());
    QVERIFY(second.waitForFinished(20000));
    const QString said = QString::fromUtf8(second.readAllStandardOutput());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // Two empty fields after ENDING: the program title and the window title are already cleared
    // when the second copy ends, while its box still had the title.
    QCOMPARE(said,
             QStringLiteral("BOX HelpQEN test|This program is already running...|warning\n"
                            "ENDING |\n"));

    // The first copy got "%" and Enter in its focused text box, and stays the one copy.
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(firstSaid + first.readAllStandardOutput()), QStringLiteral("TYPED %\n"));
    QCOMPARE(first.exitCode(), 0);
}

void TestCheckSoftware::loneCopyReturnsAndListens()
{
    MsgBox::SetAnswering(true);
    QTemporaryDir dir;
    {
        ClassAlgemeen objAlgemeen(dir.path(), QStringLiteral("helpqen"));
        // Constructing the object is not enough to be found; CheckSoftware has to run first.
        QVERIFY(!SingleCopy::ConnectToOther(500));
        objAlgemeen.CheckSoftware();
        QVERIFY(MsgBox::TakeShown().isEmpty());
        // A later copy finds this one from now on.
        std::unique_ptr<QLocalSocket> later = SingleCopy::ConnectToOther(2000);
        QVERIFY(later);
        objAlgemeen.CheckSoftware();  // a second check in the same copy changes nothing
        QVERIFY(MsgBox::TakeShown().isEmpty());
    }
    // The end of the block destroyed objAlgemeen, and the listening stopped with it.
    QVERIFY(!SingleCopy::ConnectToOther(500));
    MsgBox::SetAnswering(false);
}

QTEST_MAIN(TestCheckSoftware)
#include "tst_checksoftware.moc"

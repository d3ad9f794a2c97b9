// A knowledge base that cannot be written, or whose directory cannot (where the engine
// keeps its journal): the program says which and why at start and does not run, as for a
// missing file. Mode bits do not stop root, so where the test runs as root the file or
// directory is made immutable (chattr +i), and a read-only mount stops every user.
#include "app/frmHelpQEN.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/TempProgramDir.h"
#include "util/MsgBox.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Chattr(const QString &flag, const QString &path)
{
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {flag, path});
    return chattr.waitForFinished(5000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}

bool Writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

}  // namespace

class TestReadOnlyKb : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedAtStart_data();
    void refusedAtStart();
    void readOnlyMountStopsTheProgram();

private:
    std::unique_ptr<TempProgramDir> dir_;
    QStringList immutable_;
};

void TestReadOnlyKb::init()
{
    MsgBox::SetAnswering(true);
    dir_ = std::make_unique<TempProgramDir>();
}

void TestReadOnlyKb::cleanup()
{
    for (const QString &path : immutable_)
        Chattr(QStringLiteral("-i"), path);
    immutable_.clear();
    if (dir_) {
        ::chmod(QFile::encodeName(dir_->Path()).constData(), 0700);
        ::chmod(QFile::encodeName(dir_->KnowledgeBasePath()).constData(), 0600);
    }
    dir_.reset();
    MsgBox::SetAnswering(false);
}

void TestReadOnlyKb::refusedAtStart_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("says");
    QTest::newRow("read-only file") << false << "Het bestand '%1' kan niet worden geschreven: ";
    QTest::newRow("read-only directory") << true << "In de map '%1' kan niet worden geschreven: ";
}

void TestReadOnlyKb::refusedAtStart()
{
    QFETCH(bool, directory);
    QFETCH(QString, says);
    const QString path = directory ? dir_->Path() : dir_->KnowledgeBasePath();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), directory ? 0555 : 0444) == 0);
    if (Writable(path)) {
        // Root writes past mode bits; an immutable file or directory stops root too.
        if (!Chattr(QStringLiteral("+i"), path))
            QSKIP("running as root, and this file system has no immutable flag (chattr +i): nothing here "
                  "stops root from writing; the read-only mount case still runs");
        immutable_ << path;
        QVERIFY(!Writable(path));
    }
    const QString expected = says.arg(path);

    QString message;
    try {
        kb::OpenKnowledgeBase(dir_->Path());
    } catch (const dao::DaoError &error) {
        message = error.Message();
    }
    QVERIFY2(message.startsWith(expected), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("geen toestemming")), qPrintable(message));

    // The window at start: the reason in a warning box, and no window to work in.
    frmHelpQEN window(dir_->Path());
    QVERIFY(!window.Load());
    const QList<MsgBox::Shown> shown = MsgBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(shown[0].text, message);
}

void TestReadOnlyKb::readOnlyMountStopsTheProgram()
{
    const QString helpqen = dir_->FilePath(QStringLiteral("helpqen"));
    QVERIFY(QFile::copy(QStringLiteral(HELPQEN_PROGRAM), helpqen));
    const ReadOnlyRun run = RunWithReadOnlyFolder(dir_->Path(), helpqen, {QStringLiteral("--generate")});
    if (!run.mounted)
        QSKIP("no mount namespace can be made here (unshare -rm and unshare -m both refused)");
    const int status = run.exitCode;
    const QString err = QString::fromLocal8Bit(run.err);
    QCOMPARE(status, 1);
    QVERIFY2(err.contains(QStringLiteral("Het bestand '%1' kan niet worden geschreven: de schijf is alleen te lezen")
                              .arg(dir_->KnowledgeBasePath())),
             qPrintable(err));
}

QTEST_MAIN(TestReadOnlyKb)
#include "tst_readonlykb.moc"

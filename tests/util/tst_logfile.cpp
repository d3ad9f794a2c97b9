#include "platform/clock/DateForms.h"
#include "tests/support/TempProgramDir.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The log file beside the program: one record per call, "<general date>\t<text>\r\n".
class TestLogFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL"))); }
    void firstRecordCreatesTheLog();
    void existingLogIsAppendedTo();
    void recordsFollowInCallOrder();
    void unwritableDirectoryIsSilentAndNeverRetried();
};

namespace {

// Splits a log into its records (each ends in CR LF; a CR alone stays inside a record).
QList<QByteArray> Records(const QByteArray &log)
{
    QList<QByteArray> records = log.split('\n');
    if (!records.isEmpty() && records.last().isEmpty())
        records.removeLast();
    return records;
}

// Checks a record's time stamp (a general date close to now) and returns its text.
QByteArray TextOf(const QByteArray &record)
{
    const int tab = record.indexOf('\t');
    if (tab < 0 || !record.endsWith('\r')) {
        qWarning() << "not a record:" << record;
        return QByteArray("<bad record>");
    }
    const QDateTime stamp = DateForms::ParseDateTime(QString::fromLocal8Bit(record.left(tab)));
    if (!stamp.isValid() || qAbs(stamp.secsTo(QDateTime::currentDateTime())) > 60) {
        qWarning() << "bad time stamp:" << record.left(tab);
        return QByteArray("<bad stamp>");
    }
    return record.mid(tab + 1, record.size() - tab - 2);
}

}  // namespace

void TestLogFile::firstRecordCreatesTheLog()
{
    TempProgramDir dir(false);
    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    QCOMPARE(objAlgemeen.LogFilePath(), dir.FilePath(QStringLiteral("helpqen.LOG")));
    QVERIFY(!QFile::exists(objAlgemeen.LogFilePath()));

    objAlgemeen.WriteLogFile(QStringLiteral("SendData Error: verbinding verbroken"));

    const QList<QByteArray> records = Records(ReadFileBytes(objAlgemeen.LogFilePath()));
    QCOMPARE(records.size(), 1);
    QCOMPARE(TextOf(records.at(0)), QByteArray("SendData Error: verbinding verbroken"));
}

void TestLogFile::existingLogIsAppendedTo()
{
    TempProgramDir dir(false);
    {
        QFile old(dir.FilePath(QStringLiteral("helpqen.LOG")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("oude regel\r\n");
    }
    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    objAlgemeen.WriteLogFile(QStringLiteral("nieuw"));

    const QByteArray log = ReadFileBytes(objAlgemeen.LogFilePath());
    QVERIFY2(log.startsWith("oude regel\r\n"), log.constData());
    const QList<QByteArray> records = Records(log);
    QCOMPARE(records.size(), 2);
    QCOMPARE(TextOf(records.at(1)), QByteArray("nieuw"));
}

void TestLogFile::recordsFollowInCallOrder()
{
    TempProgramDir dir(false);
    ClassAlgemeenCore objAlgemeen(dir.Path(), QStringLiteral("helpqen"));
    objAlgemeen.WriteLogFile(QStringLiteral("eerste"));
    objAlgemeen.WriteLogFile(QStringLiteral(">>>FOUT: 5\rfout in module x"));
    objAlgemeen.WriteLogFile(QStringLiteral("derde"));

    const QByteArray log = ReadFileBytes(objAlgemeen.LogFilePath());
    QVERIFY(log.endsWith("derde\r\n"));
    const QList<QByteArray> records = Records(log);
    QCOMPARE(records.size(), 3);
    QCOMPARE(TextOf(records.at(0)), QByteArray("eerste"));
    // The CR inside the text is kept as it is; only the record's end adds CR LF.
    QCOMPARE(TextOf(records.at(1)), QByteArray(">>>FOUT: 5\rfout in module x"));
    QCOMPARE(TextOf(records.at(2)), QByteArray("derde"));
}

void TestLogFile::unwritableDirectoryIsSilentAndNeverRetried()
{
    // A program directory below a regular file cannot hold a file, even for root.
    TempProgramDir dir(false);
    const QString blocker = dir.FilePath(QStringLiteral("geen-map"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString programDir = blocker + QStringLiteral("/programma");
    ClassAlgemeenCore objAlgemeen(programDir, QStringLiteral("helpqen"));
    objAlgemeen.WriteLogFile(QStringLiteral("gaat verloren"));
    objAlgemeen.WriteLogFile(QStringLiteral("ook verloren"));
    QVERIFY(!QFile::exists(objAlgemeen.LogFilePath()));

    // Once the directory can be made, this run still does not try again.
    QVERIFY(QFile::remove(blocker));
    QVERIFY(QDir().mkpath(programDir));
    objAlgemeen.WriteLogFile(QStringLiteral("nog steeds verloren"));
    QVERIFY(!QFile::exists(objAlgemeen.LogFilePath()));

    // A new run does log there.
    ClassAlgemeenCore nextRun(programDir, QStringLiteral("helpqen"));
    nextRun.WriteLogFile(QStringLiteral("volgende keer"));
    QCOMPARE(Records(ReadFileBytes(nextRun.LogFilePath())).size(), 1);
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

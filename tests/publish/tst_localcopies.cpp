// The local copies of confirmed pages go on a thread of their own: every file handed over is
// handled by the time Finish returns, a missing file is no failure, and one that cannot go
// is reported with why, in the order handed over.
#include "publish/LocalCopyRemoval.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstLocalCopies : public QObject {
    Q_OBJECT
private slots:
    void everyFileHandledByFinish();
    void finishWithoutFilesAndAgain();
};

void TstLocalCopies::everyFileHandledByFinish()
{
    QTemporaryDir dir;
    QStringList pages;
    for (int i = 0; i < 300; ++i) {
        const QString path = dir.filePath(QStringLiteral("qen%1.html").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
        pages << path;
    }
    // A folder where a page should be cannot be unlinked, whoever runs the test.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("blocked.html/inner")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("stuck.html/inner")));

    LocalCopyRemoval removal;
    removal.Remove(dir.filePath(QStringLiteral("stuck.html")));
    for (const QString &page : std::as_const(pages))
        removal.Remove(page);
    removal.Remove(dir.filePath(QStringLiteral("never-written.html")));
    removal.Remove(dir.filePath(QStringLiteral("blocked.html")));
    const QList<QPair<QString, QString>> failures = removal.Finish();

    for (const QString &page : std::as_const(pages))
        QVERIFY2(!QFile::exists(page), qPrintable(page));
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.at(0).first, dir.filePath(QStringLiteral("stuck.html")));
    QCOMPARE(failures.at(1).first, dir.filePath(QStringLiteral("blocked.html")));
    QVERIFY(!failures.at(0).second.isEmpty());
}

void TstLocalCopies::finishWithoutFilesAndAgain()
{
    QTemporaryDir dir;
    LocalCopyRemoval removal;
    QVERIFY(removal.Finish().isEmpty());  // no thread was started: nothing to wait for

    // After a Finish the next Remove starts over, and its failures are not mixed with
    // those already handed back.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.html/inner")));
    removal.Remove(dir.filePath(QStringLiteral("a.html")));
    QCOMPARE(removal.Finish().size(), 1);
    const QString page = dir.filePath(QStringLiteral("b.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    removal.Remove(page);
    QVERIFY(removal.Finish().isEmpty());
    QVERIFY(!QFile::exists(page));
}

QTEST_GUILESS_MAIN(TstLocalCopies)
#include "tst_localcopies.moc"

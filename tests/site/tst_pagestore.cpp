// Putting pages on disk: a page that differs from the one there only in the credit time is
// left alone (the same file, its bytes untouched); any other page replaces it whole, also
// when the caller wrongly thought the place empty; the writers of a run put every page
// handed to them and report the first that failed.
#include "site/CreditFooter.h"
#include "site/LocalPages.h"
#include "site/PageStore.h"
#include "site/PageWrites.h"
#include "site/SiteError.h"
#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The time is a parameter so that an old and a new page can differ in nothing else.
QByteArray Page(const QString &body, const QString &time)
{
    QByteArray bytes;
    PageWriter writer(bytes);
    writer.WriteItem(body);
    WriteCreditFooter(writer, time);
    return bytes;
}

// Tells whether a path still leads to the same file: a page replaced by a new file gets another
// inode, even when the bytes are equal. The result is 0 when there is no file.
ino_t Inode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The file closes when the function returns, so the bytes are there for whoever reads the path
// next.
void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestPageStore : public QObject {
    Q_OBJECT
private slots:
    void storesOnlyWhatChanged_data();
    void storesOnlyWhatChanged();
    void writersPutEveryPageAndReportTheFirstFailure_data();
    void writersPutEveryPageAndReportTheFirstFailure();
    void tidyFolderKeepsOtherProgramsTemporaries();
    void localPagesListOnlyWhatIsCheap_data();
    void localPagesListOnlyWhatIsCheap();
};

void TestPageStore::storesOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("old");  // empty: no page there
    QTest::addColumn<QByteArray>("page");
    // What the caller believes about the place. The rows also cover a wrong belief in both
    // directions, which may not change the outcome.
    QTest::addColumn<bool>("mayExist");
    QTest::addColumn<bool>("written");
    const QByteArray page = Page(QStringLiteral("<p>printer</p>"), QStringLiteral("2-1-2027 10:00:00"));
    QTest::newRow("new page") << QByteArray() << page << false << true;
    QTest::newRow("new page, looked for") << QByteArray() << page << true << true;
    QTest::newRow("only the time differs")
        << Page(QStringLiteral("<p>printer</p>"), QStringLiteral("31-12-2026 23:59:59")) << page << true << false;
    QTest::newRow("the body differs")
        << Page(QStringLiteral("<p>scanner</p>"), QStringLiteral("2-1-2027 10:00:00")) << page << true << true;
    // The caller says that nothing is there, yet the same page is: it must be left alone all the
    // same.
    QTest::newRow("same page, thought absent")
        << Page(QStringLiteral("<p>printer</p>"), QStringLiteral("1-1-2027 9:00:00")) << page << false << false;
    // A page cut off halfway has no credit line to compare by and must be replaced whole.
    QTest::newRow("other page, thought absent") << QByteArray("half a pa") << page << false << true;
}

void TestPageStore::storesOnlyWhatChanged()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, page);
    QFETCH(bool, mayExist);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qen7.html"));
    if (!old.isEmpty())
        Put(path, old);
    // Taken before the store; 0 for the rows that start without a page.
    const ino_t before = Inode(path);

    PageStore store;
    store.Store(path, page, mayExist);

    // When nothing is written the old bytes must remain, including their old credit time.
    QCOMPARE(ReadFileBytes(path), written ? page : old);
    if (!written)
        QCOMPARE(Inode(path), before);  // not even replaced by a copy of itself
    // Hidden files are listed too, because the temporary names start with a dot and none may stay
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qen7.html")});
}

// Both ways of handing over a page go through the same test: finished bytes, or a function that
// makes them.
void TestPageStore::writersPutEveryPageAndReportTheFirstFailure_data()
{
    QTest::addColumn<bool>("madeByWriters");
    QTest::newRow("pages handed over whole") << false;
    QTest::newRow("pages the writers make") << true;
}

void TestPageStore::writersPutEveryPageAndReportTheFirstFailure()
{
    QFETCH(bool, madeByWriters);
    // Makes the expected bytes apart from the writers, so the pages they build can be checked
    // against it.
    const auto page = [](const QString &text) {
        QByteArray bytes;
        PageWriter(bytes).WriteItem({u"<html><body>", text, u"</body></html>"});
        return bytes;
    };
    QTemporaryDir dir;
    QStringList paths;
    {
        PageWrites writes(3);
        const auto hand = [&](const QString &path, const QString &text, bool mayExist) {
            // The function given to Build keeps its own copy of the text, because it may run after
            // this call has returned and the original string is gone.
            if (madeByWriters)
                writes.Build(
                    path, [text](PageWriter &writer) { writer.WriteItem({u"<html><body>", text, u"</body></html>"}); },
                    mayExist);
            else
                writes.Write(path, page(text), mayExist);
        };
        for (int i = 1; i <= 200; ++i) {
            paths << dir.filePath(QStringLiteral("qen%1.html").arg(i));
            hand(paths.last(), QStringLiteral("<p>%1 \u20ac</p>").arg(i), false);
        }
        // The folder "geen" does not exist, so this page must fail. It stands between good pages,
        // and index.html is handed over after it to show that a failure does not stop the rest.
        hand(dir.filePath(QStringLiteral("geen/appl1.html")), QStringLiteral("weg"), true);
        hand(dir.filePath(QStringLiteral("index.html")), QStringLiteral("index"), false);
        QString failure;
        // If nothing is thrown the message stays empty, and the checks below fail.
        try {
            writes.Finish();
        } catch (const SiteError &error) {
            failure = error.Message();
        }
        QVERIFY2(failure.contains(dir.filePath(QStringLiteral("geen/appl1.html"))), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("de map of het bestand bestaat niet")), qPrintable(failure));
        // Called outside the try block, so a second report of the same failure would end the test.
        writes.Finish();  // reported once
    }
    // All 200 pages must be complete in spite of the failed one.
    for (int i = 1; i <= 200; ++i)
        QCOMPARE(ReadFileBytes(paths.at(i - 1)), page(QStringLiteral("<p>%1 \u20ac</p>").arg(i)));
    QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("index.html"))), page(QStringLiteral("index")));
}

void TestPageStore::tidyFolderKeepsOtherProgramsTemporaries()
{
    QTemporaryDir dir;
    // A writer that no longer runs (no process has an id this high), one that still does
    // (this test), and names that only look alike.
    const QStringList leftovers{QStringLiteral(".qen1.html.2147483646.tmp")};
    // These stay for different reasons: the process in the name is running, the name is no
    // temporary at all, the part before .tmp is no number, or the leading dot is missing.
    const QStringList kept{QStringLiteral(".qen2.html.%1.tmp").arg(QCoreApplication::applicationPid()),
                           QStringLiteral("qen3.html"), QStringLiteral(".qen4.html.x.tmp"), QStringLiteral("notes.tmp")};
    for (const QString &name : leftovers + kept)
        Put(dir.filePath(name), "x");
    QSet<QString> names;
    // The set must hold what is in the folder after tidying: the kept names, without the leftover
    // that was removed.
    QVERIFY(PageStore::TidyFolder(dir.path(), &names));
    for (const QString &name : kept)
        QVERIFY2(names.contains(name) && QFile::exists(dir.filePath(name)), qPrintable(name));
    QVERIFY(!names.contains(leftovers.first()));
    QVERIFY(!QFile::exists(dir.filePath(leftovers.first())));
    // A folder that is not there gives false, not an empty listing.
    QVERIFY(!PageStore::TidyFolder(dir.filePath(QStringLiteral("geen")), &names));
}

// A small folder is listed in any case. A large one is listed only when the marker shows that an
// earlier run did not finish.
void TestPageStore::localPagesListOnlyWhatIsCheap_data()
{
    QTest::addColumn<bool>("large");
    QTest::addColumn<bool>("cutShort");  // the marker of an earlier run is still there
    QTest::addColumn<bool>("liveWriter");  // another writer's temporary file, of a process that runs
    QTest::addColumn<bool>("listed");
    QTest::newRow("small folder") << false << false << false << true;
    QTest::newRow("large folder") << true << false << false << false;
    QTest::newRow("large folder after a run cut short") << true << true << false << true;
    QTest::newRow("large folder, a writer still there") << true << true << true << true;
}

void TestPageStore::localPagesListOnlyWhatIsCheap()
{
    QFETCH(bool, large);
    QFETCH(bool, cutShort);
    QFETCH(bool, liveWriter);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString leftover = QStringLiteral(".qen1.html.2147483646.tmp");
    Put(folder + leftover, "x");
    Put(folder + QStringLiteral("appl3.html"), "x");
    if (cutShort)
        Put(folder + QLatin1String(LocalPages::kMarker), "");
    const QString live = QStringLiteral(".qen5.html.1.tmp");  // process 1 always runs
    if (liveWriter)
        Put(folder + live, "x");
    // As many pages as it takes for this file system to call the folder large.
    for (int i = 1; large; ++i) {
        // The flag itself drives the loop and is false afterwards, so the rest of the test goes by
        // listed alone.
        Put(folder + QStringLiteral("qen%1.html").arg(i), "");
        struct stat info {};
        // The size of the directory is looked at once per 200 files. The loop ends when it passes
        // kListedUpTo, when the stat fails, or at 100000 files.
        if (i % 200 == 0)
            large = ::stat(QFile::encodeName(dir.path()).constData(), &info) == 0
                    && info.st_size <= LocalPages::kListedUpTo && i < 100000;
    }

    LocalPages pages;
    pages.Begin(folder);
    QVERIFY(pages.Readable());
    QCOMPARE(pages.Listed(), listed);
    // The marker is there from Begin until End, so a run that is killed in between leaves it for
    // the next one.
    QVERIFY(QFile::exists(folder + QLatin1String(LocalPages::kMarker)));
    // Only a listing finds what a run that was killed left.
    QCOMPARE(QFile::exists(folder + leftover), !listed);
    // Holds must give the right answer with or without a listing.
    QVERIFY(pages.Holds(QStringLiteral("appl3.html")));
    QVERIFY(!pages.Holds(QStringLiteral("appl4.html")));
    QVERIFY(!pages.Holds(QLatin1String(LocalPages::kMarker)) || !listed);
    QVERIFY(pages.MayHold(QStringLiteral("appl3.html")));
    // With a listing the answer is exact, so an absent page gives false. Without one the page
    // cannot be ruled out, and the answer is true.
    QCOMPARE(pages.MayHold(QStringLiteral("appl4.html")), !listed);
    pages.End();
    // Kept while a writer's files are there, so that the next run looks again.
    QCOMPARE(QFile::exists(folder + QLatin1String(LocalPages::kMarker)), liveWriter);
    // The file of a running process is left alone, by the tidying as well as by End.
    QCOMPARE(QFile::exists(folder + live), liveWriter);

    LocalPages none;
    none.Begin(folder + QStringLiteral("geen/"));
    QVERIFY(!none.Readable());
    // Nothing is known of a folder that cannot be read, so every page in it may exist.
    QVERIFY(none.MayHold(QStringLiteral("appl3.html")));
}

QTEST_GUILESS_MAIN(TestPageStore)
#include "tst_pagestore.moc"

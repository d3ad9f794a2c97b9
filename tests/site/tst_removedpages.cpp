// Removing, renaming and moving followed by the next generation run: which pages are
// written again, which are deleted from htmldirectory, which names go to the server for
// deletion, and what stays on the record for the run after.
#include "kb/KnowledgeEdits.h"
#include "kb/ProblemStore.h"
#include "kb/RemovalRecord.h"
#include "site/GenerateWebSite.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <functional>

namespace {

const QDate kLongAgo(2001, 1, 1);
const QByteArray kOldPage = "oude pagina";

// Stands in for the server: confirms the deletions it is told to and records what it was handed.
class ConfirmingPublisher : public SitePublisher {
public:
    bool PublishSite(RunValues &runValues, Feedback &) override
    {
        ++calls;
        asked = runValues.astrDeleteFiles;
        for (const QString &name : runValues.astrDeleteFiles)
            if (confirm(name))
                runValues.astrDeletedFiles << name;
        return answer;
    }
    std::function<bool(const QString &)> confirm = [](const QString &) { return true; };
    bool answer = true;
    int calls = 0;
    QStringList asked;
};

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

}  // namespace

class TestRemovedPages : public QObject {
    Q_OBJECT
private slots:
    void nextRunFollowsTheEdit_data();
    void nextRunFollowsTheEdit();
    void serverConfirmationDecidesWhatStays();
    void aPageWrittenAgainIsNeitherDeletedNorSent();
    void namesOfAnotherFormAreLeftAlone();
    void aPageThatCannotBeDeletedStaysOnTheRecord();
    void withoutRemovalsNothingIsAdded();
    void anEmptiedApplicationStaysOffTheIndex_data();
    void anEmptiedApplicationStaysOffTheIndex();

private:
    // Word (1) with Afdrukken (1) and Opslaan (2), Excel (2) with Grafiek (3), all saved
    // long ago; one run has written their pages, each then overwritten with kOldPage so a
    // page written again shows.
    void FirstRun(SiteFixture &f, const QVariantMap &settings = {});
};

void TestRemovedPages::FirstRun(SiteFixture &f, const QVariantMap &settings)
{
    QVariantMap all = settings;
    all.insert(QStringLiteral("Verwerking"), QDate(2000, 1, 1));
    f.AddSettings(all);
    const int word = f.AddApplication(QStringLiteral("Word"));
    const int excel = f.AddApplication(QStringLiteral("Excel"));
    QCOMPARE(word, 1);
    QCOMPARE(excel, 2);
    QCOMPARE(f.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("e1"), QStringLiteral("o1"), kLongAgo), 1);
    QCOMPARE(f.AddProblem(word, QStringLiteral("Opslaan"), QStringLiteral("e2"), QStringLiteral("o2"), kLongAgo), 2);
    QCOMPARE(f.AddProblem(excel, QStringLiteral("Grafiek"), QStringLiteral("e3"), QStringLiteral("o3"), kLongAgo), 3);
    ConfirmingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    for (const QString &name : QDir(f.HtmlDir()).entryList(QDir::Files))
        WriteFile(f.PagePath(name), kOldPage);
    // The publisher deleted nothing locally; a real one removes what it stored.
    QCOMPARE(QDir(f.HtmlDir()).entryList(QDir::Files).size(), 3 + 2 + 1);
}

void TestRemovedPages::nextRunFollowsTheEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("untouched");
    // "page:text" that the page written again holds, or (with a leading "!") lacks.
    QTest::addColumn<QStringList>("content");
    // What stays on the record: the page of an application left without problems.
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("remove one problem")
        << "removeProblem 1" << QStringList{"qen1.html"} << QStringList{"qen2.html", "qen3.html"}
        << QStringList{"appl1.html:qen2.html", "!appl1.html:qen1.html", "index.html:appl1.html"} << QStringList{};
    QTest::newRow("remove the last problem of an application")
        << "removeProblem 3" << QStringList{"qen3.html", "appl2.html"}
        << QStringList{"qen1.html", "qen2.html", "appl1.html"}  // Word's page did not change
        << QStringList{"index.html:appl1.html", "!index.html:appl2.html", "!index.html:Excel"}
        << QStringList{"appl2.html"};
    QTest::newRow("remove an application with its problems")
        << "removeApplication 1" << QStringList{"qen1.html", "qen2.html", "appl1.html"} << QStringList{"qen3.html"}
        << QStringList{"!index.html:appl1.html", "!index.html:Word", "index.html:appl2.html"} << QStringList{};
    QTest::newRow("rename an application")
        << "rename 1 Writer" << QStringList{} << QStringList{"qen3.html"}
        << QStringList{"qen1.html:Writer</a>", "qen2.html:Writer</a>", "appl1.html:* Writer *", "index.html:Writer",
                       "!index.html:Word"}
        << QStringList{};
    QTest::newRow("move a problem")
        << "move 3 1" << QStringList{"appl2.html"} << QStringList{"qen1.html", "qen2.html"}
        << QStringList{"qen3.html:appl1.html", "qen3.html:Word</a>", "appl1.html:qen3.html", "index.html:appl1.html",
                       "!index.html:appl2.html", "!index.html:Excel"}
        << QStringList{"appl2.html"};
}

void TestRemovedPages::nextRunFollowsTheEdit()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, untouched);
    QFETCH(QStringList, content);
    QFETCH(QStringList, kept);
    SiteFixture f;
    FirstRun(f);

    const QStringList words = edit.split(QLatin1Char(' '));
    Status status;
    if (words[0] == QLatin1String("removeProblem"))
        status = kb::RemoveProblem(*f.db, words[1].toInt());
    else if (words[0] == QLatin1String("removeApplication"))
        status = kb::RemoveApplication(*f.db, words[1].toInt()).ok() ? Status() : Status(Failure{"remove"});
    else if (words[0] == QLatin1String("rename"))
        status = kb::RenameApplication(*f.db, words[1].toInt(), words[2]);
    else
        status = kb::MoveProblem(*f.db, words[1].toInt(), words[2].toInt());
    QVERIFY2(status.ok(), qPrintable(status.message()));

    QVERIFY(f.Run());
    QCOMPARE(f.feedback.warnings, QStringList());
    for (const QString &name : gone)
        QVERIFY2(!QFile::exists(f.PagePath(name)), qPrintable(name));
    for (const QString &name : untouched)
        QVERIFY2(ReadFileBytes(f.PagePath(name)) == kOldPage, qPrintable(name));
    for (const QString &item : content) {
        const bool lacks = item.startsWith(QLatin1Char('!'));
        const QString page = item.mid(lacks ? 1 : 0).section(QLatin1Char(':'), 0, 0);
        const QByteArray text = item.section(QLatin1Char(':'), 1).toUtf8();
        const QByteArray bytes = ReadFileBytes(f.PagePath(page));
        QVERIFY2(bytes != kOldPage, qPrintable(page + QStringLiteral(" was not written again")));
        QVERIFY2(bytes.contains(text) != lacks, qPrintable(item));
    }
    // Without ftp the local deletion is all there is to do.
    QCOMPARE(kb::RemovedPages(*f.db), kept);
    QCOMPARE(f.runValues.astrDeleteFiles, QStringList());
}

void TestRemovedPages::serverConfirmationDecidesWhatStays()
{
    SiteFixture f;
    const QVariantMap ftp{{QStringLiteral("ftp"), true},
                          {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                          {QStringLiteral("usernaam"), QStringLiteral("web")}};
    FirstRun(f, ftp);
    QCOMPARE(*kb::RemoveApplication(*f.db, 1), 2);

    // The server confirms one of the three; the others stay for the next run.
    ConfirmingPublisher publisher;
    publisher.confirm = [](const QString &name) { return name == QLatin1String("qen1.html"); };
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.asked, (QStringList{"appl1.html", "qen1.html", "qen2.html"}));
    for (const char *name : {"appl1.html", "qen1.html", "qen2.html"})
        QVERIFY(!QFile::exists(f.PagePath(QString::fromLatin1(name))));
    QCOMPARE(kb::RemovedPages(*f.db), (QStringList{"appl1.html", "qen2.html"}));

    // Publishing fails altogether: nothing confirmed, everything stays, the cut-off too.
    const QVariant cutOff = f.Setting(QStringLiteral("Verwerking"));
    publisher.confirm = [](const QString &) { return false; };
    publisher.answer = false;
    QVERIFY(!f.Run(&publisher));
    QCOMPARE(publisher.asked, (QStringList{"appl1.html", "qen2.html"}));
    QCOMPARE(kb::RemovedPages(*f.db), (QStringList{"appl1.html", "qen2.html"}));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")), cutOff);

    // A confirmation of a name that was not asked for is no confirmation.
    publisher.confirm = [](const QString &) { return true; };
    publisher.answer = true;
    kb::RecordRemovedPage(*f.db, QStringLiteral("qen3.html"), QDate::currentDate());
    QVERIFY(kb::RemoveProblem(*f.db, 3).ok());
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.asked, (QStringList{"appl1.html", "appl2.html", "qen2.html", "qen3.html"}));
    // Excel is left without problems: its page stays on the record, off the index.
    QCOMPARE(kb::RemovedPages(*f.db), QStringList{"appl2.html"});
    QCOMPARE(f.runValues.astrDeletedFiles, publisher.asked);
}

void TestRemovedPages::aPageWrittenAgainIsNeitherDeletedNorSent()
{
    SiteFixture f;
    FirstRun(f, {{QStringLiteral("ftp"), true},
                 {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                 {QStringLiteral("usernaam"), QStringLiteral("web")}});
    QVERIFY(kb::RemoveProblem(*f.db, 3).ok());
    QCOMPARE(kb::RemovedPages(*f.db), (QStringList{"appl2.html", "qen3.html"}));
    // Excel gets a problem again before the next run.
    const kb::SaveOutcome saved = kb::SaveProblem(*f.db, {QStringLiteral("Excel"), QStringLiteral("Nieuw"), {}, {}}, QString());
    QVERIFY(saved.stored);

    ConfirmingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.asked, QStringList{"qen3.html"});
    QVERIFY(ReadFileBytes(f.PagePath(QStringLiteral("appl2.html"))).contains("* Excel *"));
    QCOMPARE(kb::RemovedPages(*f.db), QStringList());
}

void TestRemovedPages::namesOfAnotherFormAreLeftAlone()
{
    SiteFixture f;
    FirstRun(f, {{QStringLiteral("ftp"), true},
                 {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                 {QStringLiteral("usernaam"), QStringLiteral("web")}});
    // Rows another program put in the record.
    QVERIFY(kb::RemoveProblem(*f.db, 1).ok());
    const QString outside = QDir(f.HtmlDir()).absoluteFilePath(QStringLiteral("../buiten.html"));
    WriteFile(outside, "blijft");
    WriteFile(f.PagePath(QStringLiteral("notitie.txt")), "blijft");
    for (const char *name : {"../buiten.html", "notitie.txt", "qen2.html\nDELE index.html"})
        kb::RecordRemovedPage(*f.db, QString::fromLatin1(name), QDate::currentDate());

    ConfirmingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.asked, QStringList{"qen1.html"});
    QCOMPARE(ReadFileBytes(outside), QByteArray("blijft"));
    QCOMPARE(ReadFileBytes(f.PagePath(QStringLiteral("notitie.txt"))), QByteArray("blijft"));
    QCOMPARE(ReadFileBytes(f.PagePath(QStringLiteral("qen2.html"))), kOldPage);
    QCOMPARE(kb::RemovedPages(*f.db).size(), 3);
}

void TestRemovedPages::aPageThatCannotBeDeletedStaysOnTheRecord()
{
    SiteFixture f;
    FirstRun(f);
    QVERIFY(kb::RemoveProblem(*f.db, 2).ok());
    // Something else took the page's name: a directory with a file in it cannot be removed as a page.
    QVERIFY(QFile::remove(f.PagePath(QStringLiteral("qen2.html"))));
    QVERIFY(QDir(f.HtmlDir()).mkpath(QStringLiteral("qen2.html")));
    WriteFile(f.PagePath(QStringLiteral("qen2.html/x")), "x");

    QVERIFY(f.Run());
    QCOMPARE(kb::RemovedPages(*f.db), QStringList{"qen2.html"});
    QVERIFY(!ReadFileBytes(f.PagePath(QStringLiteral("appl1.html"))).contains("qen2.html"));

    // Once it can go, the next run takes it off the record.
    QVERIFY(QDir(f.PagePath(QStringLiteral("qen2.html"))).removeRecursively());
    WriteFile(f.PagePath(QStringLiteral("qen2.html")), kOldPage);
    QVERIFY(f.Run());
    QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("qen2.html"))));
    QCOMPARE(kb::RemovedPages(*f.db), QStringList());
}

void TestRemovedPages::withoutRemovalsNothingIsAdded()
{
    SiteFixture f;
    FirstRun(f, {{QStringLiteral("ftp"), true},
                 {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                 {QStringLiteral("usernaam"), QStringLiteral("web")}});
    ConfirmingPublisher publisher;
    QVERIFY(f.Run(&publisher));
    QCOMPARE(publisher.asked, QStringList());
    // A knowledge-base file that never removed anything gets no record table from a run
    // (a server's knowledge base has every table from the start).
    if (TestEngine() == dao::Engine::Sqlite)
        QVERIFY(!f.db->Table(QStringLiteral("Verwijderd")));
    QCOMPARE(QDir(f.HtmlDir()).entryList(QDir::Files).size(), 3 + 2 + 1);
}

void TestRemovedPages::anEmptiedApplicationStaysOffTheIndex_data()
{
    QTest::addColumn<bool>("ftp");
    QTest::newRow("local site") << false;
    QTest::newRow("published") << true;
}

void TestRemovedPages::anEmptiedApplicationStaysOffTheIndex()
{
    QFETCH(bool, ftp);
    SiteFixture f;
    QVariantMap settings;
    if (ftp)
        settings = {{QStringLiteral("ftp"), true},
                    {QStringLiteral("host"), QStringLiteral("ftp.example.org")},
                    {QStringLiteral("usernaam"), QStringLiteral("web")}};
    FirstRun(f, settings);
    QVERIFY(kb::MoveProblem(*f.db, 3, 1).ok());  // Excel keeps no problem
    ConfirmingPublisher publisher;
    // Every later run leaves Excel off the index too, while it has no page.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(f.Run(&publisher));
        QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("appl2.html"))));
        const QByteArray index = ReadFileBytes(f.PagePath(QStringLiteral("index.html")));
        QVERIFY2(index.contains("appl1.html") && !index.contains("appl2.html") && !index.contains("Excel"), index.constData());
        QCOMPARE(f.feedback.statuses.last(), QStringLiteral("Applicaties: 1"));
        QCOMPARE(kb::RemovedPages(*f.db), QStringList{"appl2.html"});
    }
    // With a problem again it has its page and its line on the index.
    const kb::SaveOutcome saved = kb::SaveProblem(*f.db, {QStringLiteral("Excel"), QStringLiteral("Nieuw"), {}, {}}, QString());
    QVERIFY(saved.stored);
    QVERIFY(f.Run(&publisher));
    QVERIFY(ReadFileBytes(f.PagePath(QStringLiteral("appl2.html"))).contains("* Excel *"));
    QVERIFY(ReadFileBytes(f.PagePath(QStringLiteral("index.html"))).contains("appl2.html"));
    QCOMPARE(kb::RemovedPages(*f.db), QStringList());
}

QTEST_GUILESS_MAIN(TestRemovedPages)
#include "tst_removedpages.moc"

// The site's search index across runs, with what it was made from kept in the knowledge
// base: after edits (one problem deleted outside the program), after a run that stopped
// between its writes and its end, after taking over zoekindex/.stand of an earlier version,
// and without the record, the index answers what a full build in a fresh folder answers.
// Compared as the page's script reads the files: word by word, with the change parts.
#include "settings/WebsiteSettings.h"
#include "site/SearchIndexParts.h"
#include "site/SiteSearchIndex.h"
#include "tests/site/SiteFixture.h"

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

namespace {

// The arguments a part file hands to the page, as a JSON array.
QJsonArray Arguments(const QString &path)
{
    const QByteArray file = ReadFileBytes(path);
    const qsizetype open = file.indexOf('(');
    const qsizetype close = file.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    return QJsonDocument::fromJson('[' + file.mid(open + 1, close - open - 1) + ']').array();
}

QList<int> Ids(const QJsonValue &encoded)
{
    const QVector<int> ids = SearchIndexParts::DecodePostings(encoded.toString().toLatin1());
    return QList<int>(ids.begin(), ids.end());
}

// What the index of a site finds: per word, the problems it occurs in and those with it in
// the title; the title entry of every problem found; the application names.
struct FoundIndex {
    QMap<QString, QPair<QList<int>, QList<int>>> words;
    QMap<int, QJsonValue> titles;
    QByteArray applications;
};

FoundIndex ReadIndex(const QString &htmlDir)
{
    const QString folder = htmlDir + QStringLiteral("/zoekindex/");
    const QJsonObject changes = Arguments(folder + QStringLiteral("wijzigingen.js")).at(0).toObject();
    const QList<int> replacedList = Ids(changes.value(QStringLiteral("d")));
    const QSet<int> replaced(replacedList.begin(), replacedList.end());
    QMap<QString, QPair<QSet<int>, QSet<int>>> words;
    auto add = [&](const QString &file, bool leaveOutReplaced) {
        const QJsonObject part = Arguments(folder + file).at(1).toObject().value(QStringLiteral("w")).toObject();
        for (auto it = part.begin(); it != part.end(); ++it)
            for (int list : {0, 1})
                for (int id : Ids(it.value().toArray().at(list)))
                    if (!leaveOutReplaced || !replaced.contains(id))
                        (list ? words[it.key()].second : words[it.key()].first).insert(id);
    };
    for (const QJsonValue &key : Arguments(folder + QStringLiteral("delen.js")).at(0).toArray())
        add(QStringLiteral("w-%1.js").arg(SearchIndexParts::KeyFileName(key.toString())), true);
    for (const QJsonValue &key : changes.value(QStringLiteral("k")).toArray())
        add(QStringLiteral("n-%1.js").arg(SearchIndexParts::KeyFileName(key.toString())), false);

    FoundIndex index;
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        if (it.value().first.isEmpty() && it.value().second.isEmpty())
            continue;
        QList<int> all(it.value().first.begin(), it.value().first.end());
        QList<int> title(it.value().second.begin(), it.value().second.end());
        std::sort(all.begin(), all.end());
        std::sort(title.begin(), title.end());
        index.words.insert(it.key(), {all, title});
        for (int id : all + title)
            if (!index.titles.contains(id))
                index.titles.insert(id, Arguments(folder + QStringLiteral("t-%1.js").arg(id / SearchIndexParts::kTitleBlock))
                                            .at(1)
                                            .toObject()
                                            .value(QString::number(id)));
    }
    index.applications = ReadFileBytes(folder + QStringLiteral("applicaties.js"));
    return index;
}

// A full build of the same knowledge base in a folder of its own.
FoundIndex FullBuild(SiteFixture &site)
{
    const QString fresh = site.dir.FilePath(QStringLiteral("vers"));
    [&] { QVERIFY(QDir().mkpath(fresh)); }();
    site.db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?, Verwerking = #01/01/2000#"), {fresh});
    [&] { QVERIFY2(site.Run(), qPrintable(site.feedback.warnings.join(' '))); }();
    return ReadIndex(fresh);
}

void CompareIndexes(const FoundIndex &found, const FoundIndex &expected)
{
    QCOMPARE(found.words.keys(), expected.words.keys());
    for (auto it = expected.words.cbegin(); it != expected.words.cend(); ++it)
        QVERIFY2(found.words.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(found.titles, expected.titles);
    QCOMPARE(found.applications, expected.applications);
}

QStringList IndexUploads(const SiteFixture &site)
{
    QStringList names;
    for (const QString &name : site.runValues.astrUploadFiles)
        if (name.startsWith(SiteSearchIndex::Folder()))
            names << name;
    return names;
}

int Count(dao::Database &db, const QString &statement)
{
    auto rs = db.OpenRecordset(statement);
    const int count = rs->Eof() ? -1 : rs->Value(0).toInt();
    rs->Close();
    return count;
}

QString Today() { return QDate::currentDate().toString(Qt::ISODate); }

}  // namespace

class TestSiteSearchRecord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void incrementalRunsAnswerAsAFullBuild();
    void runStoppedAfterItsWritesIsNotTrusted();
    void standFileOfAnEarlierVersionIsTakenOver();
    void withoutTheRecordEveryRunBuildsTheIndexWhole();

private:
    std::unique_ptr<SiteFixture> site_;
    QList<int> ids_;
    int word_ = 0;
    int excel_ = 0;
};

// Two applications, 70 problems of old date with a word of their own and words they share.
void TestSiteSearchRecord::init()
{
    site_ = std::make_unique<SiteFixture>();
    site_->AddSettings();
    QVERIFY(StoreWebsiteSettings(*site_->db, WebsiteSettings{true, false}).ok());
    word_ = site_->AddApplication(QStringLiteral("Word"));
    excel_ = site_->AddApplication(QStringLiteral("Excel &amp; co"));
    ids_.clear();
    site_->db->BeginTrans();
    for (int i = 0; i < 70; ++i)
        ids_ << site_->AddProblem(i % 3 ? word_ : excel_, QStringLiteral("Vraag %1 over <b>tabellen</b>").arg(i),
                                  QStringLiteral("eigen%1 gedeelde woorden, café").arg(i), QStringLiteral("herstart"),
                                  QDate(2010, 5, 5));
    site_->db->CommitTrans();
    QVERIFY(site_->Run());
}

void TestSiteSearchRecord::incrementalRunsAnswerAsAFullBuild()
{
    SiteFixture &site = *site_;
    auto edit = [&](const QString &set, int id, const QVariantList &values = {}) {
        site.db->Execute(QStringLiteral("UPDATE Probleem SET %1, Datum = ? WHERE ProbleemID = ?").arg(set),
                         QVariantList(values) << Today() << id);
    };
    edit(QStringLiteral("Uitwerking = 'nieuwe woorden'"), ids_.at(3));
    edit(QStringLiteral("Probleem = 'Andere titel'"), ids_.at(4));
    edit(QStringLiteral("ApplicatieID = ?"), ids_.at(5), {excel_});
    edit(QStringLiteral("Oplossing = 'tijdelijk'"), ids_.at(8));
    const int added = site.AddProblem(word_, QStringLiteral("Nieuw probleem"), QStringLiteral("eigen3 ook"), QString());
    // Deleted outside the program: no record of removal, the page simply no longer listed.
    if (TestEngine() == dao::Engine::Sqlite) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {site.dir.KnowledgeBasePath(),
                                                QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = %1").arg(ids_.at(6))});
        QVERIFY(shell.waitForFinished(30000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    } else {
        site.db->Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?"), {ids_.at(6)});
    }
    QVERIFY(site.Run());
    // The changes went in the change parts: the word parts stay.
    QVERIFY2(!IndexUploads(site).contains(QStringLiteral("zoekindex/delen.js")), qPrintable(IndexUploads(site).join(' ')));
    QVERIFY(IndexUploads(site).contains(QStringLiteral("zoekindex/wijzigingen.js")));

    // Changed back: the word parts hold it rightly again.
    edit(QStringLiteral("Oplossing = 'herstart'"), ids_.at(8));
    QVERIFY(site.Run());
    QVERIFY(!IndexUploads(site).contains(QStringLiteral("zoekindex/delen.js")));
    // A run without changes writes no index file.
    QVERIFY(site.Run());
    QCOMPARE(IndexUploads(site), QStringList());

    const FoundIndex incremental = ReadIndex(site.HtmlDir());
    QCOMPARE(incremental.words.value(QStringLiteral("eigen6")).first, QList<int>());
    QCOMPARE(incremental.words.value(QStringLiteral("nieuw")).second, QList<int>{added});
    QCOMPARE(incremental.words.value(QStringLiteral("tijdelijk")).first, QList<int>());
    // One row for every problem listed, and one for the deleted one that the word parts still hold.
    QCOMPARE(Count(*site.db, QStringLiteral("SELECT count(*) FROM ZoekSiteProbleem WHERE Stand IS NOT NULL")), 70);
    QCOMPARE(Count(*site.db, QStringLiteral("SELECT count(*) FROM ZoekSiteProbleem WHERE Gewijzigd = 1")), 4);
    CompareIndexes(incremental, FullBuild(site));
}

// A run that wrote index files and then failed leaves the record as it was; the next run
// must not take the files for what the record says they hold.
void TestSiteSearchRecord::runStoppedAfterItsWritesIsNotTrusted()
{
    SiteFixture &site = *site_;
    const QString index = site.PagePath(QStringLiteral("index.html"));
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'tijdelijk', Datum = ? WHERE ProbleemID = ?"),
                     {Today(), ids_.at(2)});
    QVERIFY(QFile::remove(index));
    QVERIFY(QDir().mkpath(index));  // the index page cannot be written: the run fails after the search index
    QVERIFY(!site.Run());
    QVERIFY(QFile::exists(site.PagePath(QStringLiteral("zoekindex/.bezig"))));
    QVERIFY(ReadIndex(site.HtmlDir()).words.contains(QStringLiteral("tijdelijk")));

    QVERIFY(QDir(index).removeRecursively());
    // And what a writer killed meanwhile left (no process has that id).
    const QString leftover = site.PagePath(QStringLiteral("zoekindex/.wijzigingen.js.2147483646.tmp"));
    QVERIFY(QFile(leftover).open(QIODevice::WriteOnly));
    // Back as the record has it: only the files tell otherwise.
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = 'herstart', Datum = ? WHERE ProbleemID = ?"),
                     {Today(), ids_.at(2)});
    QVERIFY(site.Run());
    QVERIFY(!QFile::exists(site.PagePath(QStringLiteral("zoekindex/.bezig"))));
    QVERIFY(!QFile::exists(leftover));
    CompareIndexes(ReadIndex(site.HtmlDir()), FullBuild(site));
}

// The state as an earlier version wrote it, from the record: then the record goes, as in a
// knowledge base that never had it.
void TestSiteSearchRecord::standFileOfAnEarlierVersionIsTakenOver()
{
    if (TestEngine() != dao::Engine::Sqlite)
        QSKIP("the earlier versions kept a file knowledge base's index state only");
    SiteFixture &site = *site_;
    dao::Database &db = *site.db;
    QStringList keys;
    QMap<int, quint64> base;
    {
        auto header = db.OpenRecordset(QStringLiteral("SELECT Delen FROM ZoekSite"));
        keys = header->Value(0).toString().split(QLatin1Char('\n'));
    }
    QSaveFile stand(site.PagePath(QStringLiteral("zoekindex/.stand")));
    QVERIFY(stand.open(QIODevice::WriteOnly));
    QDataStream out(&stand);
    out.setVersion(QDataStream::Qt_6_4);
    auto rows = db.OpenRecordset(QStringLiteral("SELECT ProbleemID, Basis FROM ZoekSiteProbleem"));
    for (; !rows->Eof(); rows->MoveNext())
        base.insert(rows->Value(0).toInt(), rows->Value(1).toString().toULongLong(nullptr, 16));
    out << quint32(0x51454e5a) << quint32(2) << QString() << keys << base;
    auto files = db.OpenRecordset(QStringLiteral("SELECT Bestand, Digest, Grootte FROM ZoekSiteBestand"));
    QVector<std::tuple<QString, quint64, qint64>> placed;
    for (; !files->Eof(); files->MoveNext())
        placed.append({files->Value(0).toString(), files->Value(1).toString().toULongLong(nullptr, 16),
                       files->Value(2).toLongLong()});
    out << quint32(placed.size());
    for (const auto &[name, digest, size] : placed)
        out << name << digest << size;
    auto problems = db.OpenRecordset(QStringLiteral(
        "SELECT z.ProbleemID, z.Stand, z.Woorden, z.Titelwoorden, p.Probleem, p.ApplicatieID FROM ZoekSiteProbleem z"
        " JOIN Probleem p ON p.ProbleemID = z.ProbleemID"));
    QVector<QVariantList> listed;
    for (; !problems->Eof(); problems->MoveNext())
        listed.append({problems->Value(0), problems->Value(1), problems->Value(2), problems->Value(3),
                       problems->Value(4), problems->Value(5)});
    out << quint32(listed.size());
    for (const QVariantList &p : listed)
        out << qint32(p.at(0).toInt()) << p.at(1).toString().toULongLong(nullptr, 16) << p.at(2).toByteArray()
            << p.at(3).toByteArray() << p.at(4).toString() << qint32(p.at(5).toInt());
    QVERIFY(stand.commit());
    rows.reset();
    files.reset();
    problems.reset();
    for (const char *table : {"ZoekSite", "ZoekSiteProbleem", "ZoekSiteBestand"})
        db.Execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    db.ReloadCatalogue();

    db.Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'overgenomen', Datum = ? WHERE ProbleemID = ?"),
               {Today(), ids_.at(10)});
    QVERIFY(site.Run());
    // Taken over: the index goes on from the files in place, and the file is gone.
    QVERIFY2(!IndexUploads(site).contains(QStringLiteral("zoekindex/delen.js")), qPrintable(IndexUploads(site).join(' ')));
    QVERIFY(IndexUploads(site).size() <= 3);
    QVERIFY(!QFile::exists(site.PagePath(QStringLiteral("zoekindex/.stand"))));
    QCOMPARE(Count(db, QStringLiteral("SELECT count(*) FROM ZoekSiteProbleem")), 70);
    QVERIFY(site.Run());
    QCOMPARE(IndexUploads(site), QStringList());
    CompareIndexes(ReadIndex(site.HtmlDir()), FullBuild(site));
}

// A knowledge base that cannot hold the record (here: a view of that name, which cannot be
// indexed or written): every run builds the index whole, and it is still right.
void TestSiteSearchRecord::withoutTheRecordEveryRunBuildsTheIndexWhole()
{
    if (TestEngine() != dao::Engine::Sqlite)
        QSKIP("a view stands in for the table on the file engine");
    SiteFixture site;
    site.AddSettings();
    QVERIFY(StoreWebsiteSettings(*site.db, WebsiteSettings{true, false}).ok());
    site.db->Execute(QStringLiteral("CREATE VIEW ZoekSiteProbleem AS SELECT 1 AS ProbleemID"));
    site.db->ReloadCatalogue();
    const int app = site.AddApplication(QStringLiteral("Word"));
    QList<int> ids;
    for (int i = 0; i < 30; ++i)
        ids << site.AddProblem(app, QStringLiteral("Vraag %1").arg(i), QStringLiteral("tekst%1").arg(i), QString(),
                               QDate(2010, 5, 5));
    QVERIFY(site.Run());
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'anders', Datum = ? WHERE ProbleemID = ?"),
                     {Today(), ids.at(1)});
    QVERIFY2(site.Run(), qPrintable(site.feedback.warnings.join(' ')));
    QVERIFY(site.feedback.warnings.isEmpty());
    QVERIFY(IndexUploads(site).contains(QStringLiteral("zoekindex/delen.js")));
    const FoundIndex found = ReadIndex(site.HtmlDir());
    QCOMPARE(found.words.value(QStringLiteral("anders")).first, QList<int>{ids.at(1)});
    QCOMPARE(found.words.value(QStringLiteral("tekst1")).first, QList<int>());
    CompareIndexes(found, FullBuild(site));
}

QTEST_GUILESS_MAIN(TestSiteSearchRecord)
#include "tst_sitesearchrecord.moc"

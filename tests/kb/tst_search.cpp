// Search against a real knowledge-base file: what matches and in which order, and the index
// in step with the tables whoever wrote them.
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "kb/SearchIndex.h"
#include "kb/SearchIndexSqlite.h"
#include "kb/SearchText.h"
#include "platform/clock/DateForms.h"
#include "tests/kb/KbFixture.h"
#include "tests/support/TempProgramDir.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace KbFixture;

namespace {

// One problem: application, title, elaboration, solution. The application "-" is not stored.
using Row = QStringList;
using Rows = QList<Row>;
using Ids = QList<int>;

// Keeps the order of the hits, so one comparison with a list of ids checks both what was found and
// how it ranks.
Ids HitIds(const QVector<kb::SearchHit> &hits)
{
    Ids ids;
    for (const kb::SearchHit &hit : hits)
        ids << hit.id;
    return ids;
}

// Runs statements through the sqlite3 shell, as another program would write the file.
QString Shell(const QString &path, const QString &statements)
{
    QProcess shell;
    // With -bail the shell stops at the first statement that fails instead of running the rest on
    // a half-changed file.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
    if (!shell.waitForStarted())
        return QStringLiteral("sqlite3 did not start");
    shell.write(statements.toUtf8());
    // The shell reads statements until its input ends; while the channel stays open it would wait
    // for more and never finish.
    shell.closeWriteChannel();
    shell.waitForFinished(30000);
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    // Anything on the error stream counts as failure, even with exit code 0. Statements that print
    // nothing give an empty string on success, which is why callers that only write check for
    // isEmpty.
    if (shell.exitCode() != 0 || !err.isEmpty())
        return QStringLiteral("sqlite3 failed: ") + err;
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

}  // namespace

// init and cleanup run around each data row, not just each test, so every row starts with an empty
// knowledge base that holds one application. The expected ids in the data tables rely on this: the
// first problem added is 1, the next 2.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matches_data();
    void matches();
    void hitsCarryTitleAndApplication();
    void limitKeepsTheBestHits_data();
    void limitKeepsTheBestHits();
    void limitedHitsAreTheFirstOfAllHits();
    void boundedRankingRanksTheNewestHits();
    void boundedRankingListsTheBestTitleHitsFirst_data();
    void boundedRankingListsTheBestTitleHitsFirst();
    void saveKeepsTheIndexInStep();
    void failedSaveLeavesTheIndexAsItWas();
    void rowsWrittenByTheShellAreFoundAfterReopening();
    void rowsWrittenByTheShellWhileOpenAreFoundAtTheNextSearch();
    void missingOrStaleIndexIsRebuiltAtOpening_data();
    void missingOrStaleIndexIsRebuiltAtOpening();
    void problemTableMadeAnewByTheShellIsIndexedAnew();
    void rebuildReportsProgress();
    void olderReadersAndWritersStillWork();
    void rowsWrittenByAnotherClientOfTheServerAreFound();
    void matchExpressionQuotesEveryWord_data();
    void matchExpressionQuotesEveryWord();

private:
    // Declared before db_, so that even without cleanup the database would be destroyed before the
    // directory its file is in.
    std::unique_ptr<TempProgramDir> dir_;
    std::unique_ptr<dao::Database> db_;
    // Id of the application "Word", which init adds first; some statements for the shell write it
    // as a plain 1.
    int word_ = 0;
};

void TestSearch::init()
{
    // A fixed locale keeps the tests independent of the settings of the machine they run on.
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    dir_ = std::make_unique<TempProgramDir>();
    db_ = dir_->Open();
    word_ = AddApplication(*db_, QStringLiteral("Word"));
}

void TestSearch::cleanup()
{
    // The order matters: the connection has to be closed before the directory is taken away under
    // it.
    db_.reset();
    dir_.reset();
}

// The expected ids are the positions of the rows, counted from 1, in the order the hits must be
// listed. Ids{2, 1} thus means that both rows match and the second ranks first.
void TestSearch::matches_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Ids>("expected");

    const QString w = QStringLiteral("Word");
    QTest::newRow("word in title") << Rows{{w, "Printer staat uit", "", ""}, {w, "Scherm zwart", "", ""}} << "printer"
                                   << Ids{1};
    QTest::newRow("word in elaboration or solution")
        << Rows{{w, "a", "de printer", ""}, {w, "b", "", "zet de printer aan"}, {w, "c", "scherm", "scherm"}} << "printer"
        << Ids{1, 2};
    // Only row 1 has both words, one in its title and one in its elaboration; rows 2 and 3 each
    // lack one.
    QTest::newRow("every word must occur")
        << Rows{{w, "printer", "papier op", ""}, {w, "printer", "toner op", ""}, {w, "papier", "", ""}}
        << "printer papier" << Ids{1};
    QTest::newRow("words in different fields") << Rows{{w, "Printer", "", "papier"}} << "papier printer" << Ids{1};
    // A prefix counts from the start of a word: "print" finds "printer" and "print", but not
    // "sprint", which merely contains it.
    QTest::newRow("last word as prefix") << Rows{{w, "printer", "", ""}, {w, "print", "", ""}, {w, "sprint", "", ""}}
                                         << "print" << Ids{1, 2};
    // Words before the last are taken as finished, so "print" must occur as a whole word and
    // "printer" does not serve for it.
    QTest::newRow("only the last word is a prefix")
        << Rows{{w, "printer driver", "", ""}} << "print driver" << Ids{};
    QTest::newRow("prefix after a whole word") << Rows{{w, "printer driver", "", ""}} << "driver print" << Ids{1};
    QTest::newRow("longer word does not match shorter") << Rows{{w, "print", "", ""}} << "printer" << Ids{};
    // Case is folded, but a hyphen separates: "E-Mail" is stored as the words e and mail, so
    // "EMAIL" finds row 1 alone.
    QTest::newRow("letter case") << Rows{{w, "email komt niet aan", "", ""}, {w, "E-Mail", "", ""}} << "EMAIL" << Ids{1};
    QTest::newRow("accent typed or not") << Rows{{w, "Café", "", ""}, {w, "Cafe", "", ""}, {w, "CAFÉ", "", ""}}
                                         << "cafe" << Ids{1, 2, 3};
    // "Cafés" folds to "cafes", which is longer than the stored "cafe" and so no prefix of it. The
    // next row is the reverse: "CAFÉ" folds to "cafe" and does begin "cafes".
    QTest::newRow("accent in query") << Rows{{w, "cafe", "", ""}} << "Cafés" << Ids{};
    QTest::newRow("accent in query, prefix") << Rows{{w, "cafes", "", ""}} << "CAFÉ" << Ids{1};
    // One letter may fold to two: the sharp s becomes ss, in the stored text as in a query.
    QTest::newRow("sharp s") << Rows{{w, "Straße", "", ""}} << "strasse" << Ids{1};
    // Row 1 has "FONT" only as the name of a tag, which is left out of the indexed text; row 2 has
    // it as a word.
    QTest::newRow("words in tags are not matched")
        << Rows{{w, "a", "<FONT COLOR=red>Rood</FONT>", ""}, {w, "b", "", "kies een font"}} << "font" << Ids{2};
    QTest::newRow("attribute values are not matched")
        << Rows{{w, "a", "", "<A HREF=\"http://intranet/printer\">hier</A>"}} << "intranet" << Ids{};
    QTest::newRow("text between tags is") << Rows{{w, "a", "", "<STRONG>Herstart</STRONG> de pc"}} << "herstart" << Ids{1};
    // Rows 1 to 3 spell the same letter by name, decimal and hexadecimal number. In row 4 the
    // reference yields an ampersand, which splits the word into caf and e. Row 1 leads by its
    // title, and row 3 comes before row 2 because its text is shorter.
    QTest::newRow("character references")
        << Rows{{w, "Caf&eacute;", "", ""}, {w, "b", "Caf&#233; open", ""}, {w, "c", "", "Caf&#xE9;"}, {w, "d", "Caf&amp;e", ""}}
        << "cafe" << Ids{1, 3, 2};
    QTest::newRow("reference of a separator") << Rows{{w, "a", "Tom&amp;Jerry", ""}} << "jerry" << Ids{1};
    // Tags have to be taken out before references are decoded; the other way round, the decoded
    // "<font>" would itself be dropped as a tag.
    QTest::newRow("escaped tag is text") << Rows{{w, "a", "type &lt;font&gt;", ""}} << "font" << Ids{1};
    QTest::newRow("double quotes") << Rows{{w, "printer \"HP\"", "", ""}} << "\"hp\"" << Ids{1};
    QTest::newRow("unbalanced quote") << Rows{{w, "printer", "", ""}} << "\"printer" << Ids{1};
    // The apostrophe separates, so the query asks for both o and neill; row 2 has no o.
    QTest::newRow("apostrophe") << Rows{{w, "O'Neill belt", "", ""}, {w, "Neill", "", ""}} << "o'neill" << Ids{1};
    // The star is dropped as punctuation. The row is found because the last word, "pri", is a
    // prefix anyway.
    QTest::newRow("star") << Rows{{w, "printer", "", ""}} << "pri*" << Ids{1};
    // A query without a word in it finds nothing, rather than everything.
    QTest::newRow("star alone") << Rows{{w, "printer", "", ""}} << "*" << Ids{};
    // Read as an exclusion the query would give row 2; as an ordinary word, "scanner" is required
    // and gives row 1.
    QTest::newRow("minus is no exclusion") << Rows{{w, "printer scanner", "", ""}, {w, "printer", "", ""}}
                                           << "printer -scanner" << Ids{1};
    QTest::newRow("parenthesis") << Rows{{w, "printer", "", ""}} << "(printer" << Ids{1};
    // As an operator OR would find all three rows. Taken as a word it must occur itself, which
    // leaves row 3.
    QTest::newRow("OR is a word") << Rows{{w, "printer", "", ""}, {w, "scanner", "", ""}, {w, "printer or scanner", "", ""}}
                                  << "printer OR scanner" << Ids{3};
    QTest::newRow("AND is a word") << Rows{{w, "printer", "", ""}, {w, "printer and scanner", "", ""}}
                                   << "printer AND scanner" << Ids{2};
    // The parentheses separate and "near" becomes a third required word, which row 1 lacks
    // although its other two words stand side by side.
    QTest::newRow("NEAR is a word") << Rows{{w, "printer scanner", "", ""}, {w, "near printer scanner", "", ""}}
                                    << "NEAR(printer scanner)" << Ids{2};
    QTest::newRow("NOT is a word") << Rows{{w, "printer scanner", "", ""}} << "printer NOT scanner" << Ids{};
    // The colon separates as well, so "titel" has to occur as a word; row 1 has it in its
    // elaboration.
    QTest::newRow("column name is a word") << Rows{{w, "printer", "titel", ""}, {w, "printer", "", ""}}
                                           << "titel:printer" << Ids{1};
    QTest::newRow("caret and plus") << Rows{{w, "printer", "", ""}} << "^printer+" << Ids{1};
    QTest::newRow("no word at all") << Rows{{w, "printer", "", ""}} << "\"*-()'" << Ids{};
    // A null QString is stored by matches() as NULL, unlike the empty texts of the other rows; the
    // title must still be indexed.
    QTest::newRow("missing texts") << Rows{{w, "printer", QString(), QString()}} << "printer" << Ids{1};
    // Row 1 matches the word but belongs to an application that is not there, and such a problem
    // is not listed.
    QTest::newRow("application missing") << Rows{{"-", "printer", "", ""}, {w, "printer", "", ""}} << "printer" << Ids{2};
    QTest::newRow("application name is not searched") << Rows{{w, "printer", "", ""}} << "word" << Ids{};
    // Row 1 has the word four times in its texts, row 2 once in its title: one title hit outweighs
    // any such count here.
    QTest::newRow("title ranks above texts")
        << Rows{{w, "Scherm", "printer printer printer", "printer"}, {w, "Printer staat uit", "", ""}} << "printer"
        << Ids{2, 1};
    // Three degrees: row 2 has both words in the title, row 1 has one there and one in its text,
    // row 3 has both in its text only.
    QTest::newRow("every word in the title ranks first")
        << Rows{{w, "Printer", "papier", ""}, {w, "Papier en printer", "", ""}, {w, "Iets", "printer papier", ""}}
        << "printer papier" << Ids{2, 1, 3};
    QTest::newRow("title prefix ranks above texts")
        << Rows{{w, "a", "printers", ""}, {w, "Printerdriver", "", ""}} << "print" << Ids{2, 1};
    // Two titles of equal length with one match each score the same; the lower id then comes
    // first, not the title that is first in the alphabet.
    QTest::newRow("ties in the order stored")
        << Rows{{w, "Zebra printer", "", ""}, {w, "Aap printer", "", ""}} << "printer" << Ids{1, 2};
    QTest::newRow("more occurrences rank higher")
        << Rows{{w, "a", "printer en nog veel meer woorden die er niet toe doen", ""}, {w, "b", "printer printer", ""}}
        << "printer" << Ids{2, 1};
}

void TestSearch::matches()
{
    QFETCH(Rows, rows);
    QFETCH(QString, query);
    QFETCH(Ids, expected);
    // 999 is the id of no application, which makes the "-" rows orphans. Null texts become SQL
    // NULL, while empty ones are stored as empty strings.
    for (const Row &row : rows)
        AddProblem(*db_, row.at(0) == QLatin1String("-") ? 999 : word_, row.at(1),
                   row.at(2).isNull() ? QVariant() : QVariant(row.at(2)),
                   row.at(3).isNull() ? QVariant() : QVariant(row.at(3)));
    // Rows written behind the index, taken in at the search...
    QCOMPARE(HitIds(kb::SearchProblems(*db_, query)), expected);
    // ...and the same from an index built from nothing.
    kb::OpenSearchIndex(*db_)->Rebuild();
    QCOMPARE(HitIds(kb::SearchProblems(*db_, query)), expected);
}

void TestSearch::hitsCarryTitleAndApplication()
{
    // The apostrophe in the name, and the signs in the title below, have to come back as they were
    // stored, not folded or split as they are for the index.
    const int excel = AddApplication(*db_, QStringLiteral("Excel's werkblad"));
    const int id = AddProblem(*db_, excel, QStringLiteral("Cel toont ####"), QStringLiteral("kolom te smal"));
    const QVector<kb::SearchHit> hits = kb::SearchProblems(*db_, QStringLiteral("kolom"));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.at(0).id, id);
    QCOMPARE(hits.at(0).title, QStringLiteral("Cel toont ####"));
    QCOMPARE(hits.at(0).applicationName, QStringLiteral("Excel's werkblad"));
}

void TestSearch::limitKeepsTheBestHits_data()
{
    QTest::addColumn<int>("limit");
    // Zero asks for no hits at all; a negative limit, in the last row, asks for all of them.
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("some") << 4;
    QTest::newRow("all and more") << 50;
    QTest::newRow("no limit") << -1;
}

void TestSearch::limitKeepsTheBestHits()
{
    QFETCH(int, limit);
    db_->BeginTrans();
    // Each elaboration has i + 1 times "printer" and 10 - i times "woord", always 11 words, so
    // text length does not sway the ranking. The titles with "Printer" are those of i = 0, 3, 6
    // and 9, which are ids 1, 4, 7 and 10; the last has the most printers and leads.
    for (int i = 0; i < 10; ++i)
        AddProblem(*db_, word_, i % 3 == 0 ? QStringLiteral("Printer %1").arg(i) : QStringLiteral("Iets %1").arg(i),
                   QStringLiteral("printer ").repeated(i + 1) + QStringLiteral("woord ").repeated(10 - i));
    db_->CommitTrans();
    const Ids all = HitIds(kb::SearchProblems(*db_, QStringLiteral("printer")));
    QCOMPARE(all.size(), 10);
    QCOMPARE(all.mid(0, 4), (Ids{10, 7, 4, 1}));  // the titles first, then the most printers
    // A limit above the number of hits, such as 50 against 10, gives them all and is no error.
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("printer"), limit)),
             limit < 0 ? all : all.mid(0, std::min(limit, int(all.size()))));
}

namespace {

// A corpus where some words fill many titles and others few: the title of every problem,
// by id.
QMap<int, QString> AddSkewedProblems(dao::Database &db, int applicationId, int count)
{
    const QStringList vocabulary{"printer", "papier", "scherm", "toner", "lade", "netwerk", "kabel", "driver"};
    // The seed is fixed, so that a failing query can be run again on the same corpus.
    quint32 seed = 20261226;
    const auto next = [&seed](int below) {
        // Unsigned arithmetic wraps at 32 bits by definition. The result is taken from the upper
        // half, because the low bits of such a generator repeat after few steps; it lies from 0 up
        // to below - 1.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(below));
    };
    const auto text = [&](int words) {
        QStringList picked;
        // The lower of two draws favours the front of the vocabulary. With 8 words, "printer" is
        // picked 15 times in 64 and "driver" once in 64.
        for (int i = 0; i < words; ++i)
            picked << vocabulary.at(std::min(next(vocabulary.size()), next(vocabulary.size())));  // skewed
        return picked.join(QLatin1Char(' '));
    };
    QMap<int, QString> titles;
    db.BeginTrans();
    for (int i = 0; i < count; ++i) {
        // Titles have 1 to 3 words, elaborations 5 to 34 and solutions 0 to 9, so a query finds
        // some problems by title and others by their texts alone.
        const QString title = text(1 + next(3));
        titles.insert(AddProblem(db, applicationId, title, text(5 + next(30)), text(next(10))), title);
    }
    db.CommitTrans();
    return titles;
}

// Common and rare words, alone and together. "p" begins both "printer" and "papier", "pr" only the
// first, and "printer papier s" ends in a word half typed.
const char *const kSkewedQueries[] = {"printer", "p", "pr", "driver", "kabel", "printer papier", "printer papier s",
                                      "toner lade netwerk"};

}  // namespace

// However the search bounds its work for a limit, what it lists is the start of the whole
// ranking while no more than the ranked hits are found.
void TestSearch::limitedHitsAreTheFirstOfAllHits()
{
    AddSkewedProblems(*db_, word_, 240);
    for (const char *query : kSkewedQueries) {
        const Ids all = HitIds(kb::SearchProblems(*db_, QString::fromLatin1(query)));
        // With no hits at all, each comparison below would hold between two empty lists and show
        // nothing.
        QVERIFY2(!all.isEmpty(), query);
        // The limits run from a single hit to one less than the number of problems; where fewer
        // hits exist, mid gives the whole list.
        for (int limit : {1, 3, 10, 40, 100, 239})
            QVERIFY2(HitIds(kb::SearchProblems(*db_, QString::fromLatin1(query), limit)) == all.mid(0, limit),
                     qPrintable(QStringLiteral("%1, limit %2").arg(query).arg(limit)));
    }
}

// Beyond the ranked hits, the list is the whole ranking of the newest hits and the newest
// title hits; when more titles hold every word than are ranked and they fill the list, it
// holds the newest title hits alone.
void TestSearch::boundedRankingRanksTheNewestHits()
{
    const QMap<int, QString> titles = AddSkewedProblems(*db_, word_, 240);
    // The index is searched directly, because the number of hits to rank is set here as a third
    // argument.
    auto index = kb::OpenSearchIndex(*db_);
    // The problems were added behind the index. SearchProblems would take them in by itself; a
    // direct search needs it done first.
    index->ApplyChanges();
    for (const char *query : kSkewedQueries) {
        const QStringList words = kb::SearchText::QueryWords(QString::fromLatin1(query));
        // Without a limit the search ranks everything it finds. This list gives the order that the
        // bounded searches below are held against.
        const Ids all = HitIds(index->Search(words));
        QVERIFY2(!all.isEmpty(), query);
        // The title hits, as the words of each title show them.
        Ids inTitle;
        for (int id : all) {
            // Stored titles are split and folded by the same code as the index uses, so the words
            // can be compared as they are.
            const QStringList stored = kb::SearchText::StoredWords(titles.value(id));
            // The query rule applied to the title alone: all words but the last must be there
            // whole, and the last must begin some word. For "printer papier s" the title "scherm
            // papier printer" holds.
            const bool holds = std::all_of(words.begin(), words.end() - 1, [&](const QString &w) { return stored.contains(w); })
                               && std::any_of(stored.begin(), stored.end(), [&](const QString &w) { return w.startsWith(words.last()); });
            if (holds)
                inTitle << id;
        }
        Ids newest = all;
        // Ids rise in the order of adding, so the highest id is the newest problem.
        std::sort(newest.begin(), newest.end(), std::greater<int>());
        Ids newestTitles = inTitle;
        std::sort(newestTitles.begin(), newestTitles.end(), std::greater<int>());
        for (int ranked : {1, 5, 30, 120}) {
            for (int limit : {1, 4, 20, 60, 200}) {
                const QString what = QStringLiteral("%1, limit %2, ranked %3").arg(query).arg(limit).arg(ranked);
                const Ids listed = HitIds(index->Search(words, limit, ranked));
                // At most as many title hits as are ranked, the newest first; min guards the end
                // when there are fewer.
                const QSet<int> rankedTitles(newestTitles.begin(), newestTitles.begin() + std::min<int>(ranked, newestTitles.size()));
                // There are more title hits than are ranked, and those ranked can fill the list by
                // themselves. The list is then exactly full, and only its membership is checked,
                // not its order.
                if (inTitle.size() > ranked && limit <= ranked) {
                    QCOMPARE(listed.size(), limit);
                    for (int id : listed)
                        QVERIFY2(rankedTitles.contains(id), qPrintable(what));
                    continue;
                }
                // In the other cases the candidates are the newest title hits together with the
                // newest hits of either kind. With ranked 5 these are 10 at most, fewer where the
                // two groups overlap, so a limit of 20 may well give a shorter list.
                QSet<int> set = rankedTitles;
                for (int i = 0; i < std::min<int>(ranked, newest.size()); ++i)
                    set.insert(newest.at(i));
                Ids expected;
                // Walking the full ranking and keeping only the candidates puts them in the order
                // of the whole ranking, cut off at the limit.
                for (int id : all)
                    if (set.contains(id) && expected.size() < limit)
                        expected << id;
                QVERIFY2(listed == expected, qPrintable(what));
            }
        }
    }
}

void TestSearch::boundedRankingListsTheBestTitleHitsFirst_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("ranked");
    QTest::addColumn<Ids>("expected");
    // Title hits 1, 2, 7 (the shortest title matches best); text hits 3-6 and 8.
    QTest::newRow("all ranked") << "printer papier" << 3 << 100 << Ids{1, 7, 2};
    // Three are ranked and there are just three title hits, so all of them compete and the best
    // two, 1 and 7, are listed.
    QTest::newRow("titles fill the list") << "printer papier" << 2 << 3 << Ids{1, 7};
    // The newest three hits are 8, 7 and 6. Joined with title hits 7, 2 and 1 they make five; the
    // older texts 3, 4 and 5 are not considered, even though 5 has more matches than 6.
    QTest::newRow("older title hits before newer texts") << "printer papier" << 5 << 3 << Ids{1, 7, 2, 8, 6};
    // Only the two newest title hits, 7 and 2, are ranked. They fill the list, so 1 is left out
    // although it matches best.
    QTest::newRow("more titles than ranked, filling") << "printer papier" << 2 << 2 << Ids{7, 2};
    // Title hits 7 and 2 leave room, so the two newest hits, 8 and 7, join them. Together that is
    // three problems, one fewer than the limit, and 1 is still absent.
    QTest::newRow("more titles than ranked, not filling") << "printer papier" << 4 << 2 << Ids{7, 2, 8};
    // "pap" begins "papier" in the same rows, so the outcome must equal that of the whole word.
    QTest::newRow("prefix, older title hits first") << "printer pap" << 5 << 3 << Ids{1, 7, 2, 8, 6};
}

void TestSearch::boundedRankingListsTheBestTitleHitsFirst()
{
    QFETCH(QString, query);
    QFETCH(int, limit);
    QFETCH(int, ranked);
    QFETCH(Ids, expected);
    // The ids follow the order here, from 1. The ninth problem lacks "papier": it is the newest,
    // yet no hit, and must not take up one of the ranked places.
    const Rows rows{{"Printer papier", "", ""},
                    {"Lade printer toner kabel papier driver", "", ""},
                    {"Printer", "papier", ""},
                    {"Iets", "printer papier", "lade toner"},
                    {"Iets", "printer papier printer papier", ""},
                    {"Iets", "printer", "papier"},
                    {"Printer papier kabel", "", ""},
                    {"Iets", "printer papier printer papier printer papier", ""},
                    {"Iets", "printer", ""}};
    for (const Row &row : rows)
        AddProblem(*db_, word_, row.at(0), row.at(1), row.at(2));
    auto index = kb::OpenSearchIndex(*db_);
    index->ApplyChanges();
    QCOMPARE(HitIds(index->Search(kb::SearchText::QueryWords(query), limit, ranked)), expected);
}

void TestSearch::saveKeepsTheIndexInStep()
{
    auto index = kb::OpenSearchIndex(*db_);
    // Brings the index up to date before the save, so that what is found afterwards can only have
    // come in through the save.
    index->CatchUp();
    // A new problem is found at once: the save itself took it in.
    kb::SaveOutcome outcome = kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Printer hapert"),
                                                     QStringLiteral("papier"), QStringLiteral("<B>toner</B>")},
                                              QString());
    QVERIFY(outcome.stored);
    // The problem just added has the highest id, as no other is added in between.
    const int id = Scalar(*db_, QStringLiteral("SELECT max(ProbleemID) FROM Probleem")).toInt();
    // A direct search takes in no waiting changes, so a hit here shows that the save had updated
    // the index.
    QCOMPARE(HitIds(index->Search({QStringLiteral("toner")})), Ids{id});
    // An empty queue means the save also cleared the entry for its own change, and the next search
    // has no work left over from it.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT count(*) FROM ZoekWachtrij")).toInt(), 0);

    // A change replaces the old words; a new application's problem is found too.
    outcome = kb::SaveProblem(*db_, {QStringLiteral("Word"), QStringLiteral("Printer hapert"),
                                     QStringLiteral("lade"), QStringLiteral("inkt")},
                              QString::number(id));
    QVERIFY(outcome.stored);
    // The solution went from "toner" to "inkt": the old word must be gone, not just the new one
    // added.
    QCOMPARE(HitIds(index->Search({QStringLiteral("toner")})), Ids{});
    QCOMPARE(HitIds(index->Search({QStringLiteral("inkt")})), Ids{id});
    // The title was not changed and has to survive the replacement of the texts.
    QCOMPARE(HitIds(index->Search({QStringLiteral("hapert")})), Ids{id});
    // "Outlook" is not stored yet; the save adds the application, and the hit must carry its name.
    outcome = kb::SaveProblem(*db_, {QStringLiteral("Outlook"), QStringLiteral("Map kwijt"), QString(), QString()}, QString());
    QVERIFY(outcome.stored);
    QCOMPARE(index->Search({QStringLiteral("map")}).size(), 1);
    QCOMPARE(index->Search({QStringLiteral("map")}).at(0).applicationName, QStringLiteral("Outlook"));
}

void TestSearch::failedSaveLeavesTheIndexAsItWas()
{
    const int id = AddProblem(*db_, word_, QStringLiteral("Printer"), QStringLiteral("oud"));
    auto index = kb::OpenSearchIndex(*db_);
    // The queue has to be emptied before the trigger below exists, since from then on every delete
    // from it is refused.
    index->CatchUp();
    // The save fails at its very end, after the index took the new texts in.
    if (TestEngine() == dao::Engine::Postgres) {
        // PostgreSQL lets a trigger only call a function, so the refusal takes two statements here
        // and one in SQLite.
        QSqlQuery refuse(db_->Connection());
        QVERIFY(refuse.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$"
                                           " BEGIN RAISE EXCEPTION 'schijf vol'; END $$")));
        QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"ZoekWachtrij\""
                                           " FOR EACH ROW EXECUTE FUNCTION refuse()")));
    } else {
        db_->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON ZoekWachtrij BEGIN "
                                    "SELECT RAISE(ABORT, 'schijf vol'); END"));
    }
    const kb::SaveOutcome changed = kb::SaveProblem(
        *db_, {QStringLiteral("Word"), QStringLiteral("Printer"), QStringLiteral("nieuw"), QString()}, QString::number(id));
    // The failure comes back as an outcome with the text of the database error in its message, not
    // as an exception out of SaveProblem.
    QVERIFY(!changed.stored);
    QVERIFY2(changed.message.contains(QStringLiteral("schijf vol")), qPrintable(changed.message));
    const kb::SaveOutcome added = kb::SaveProblem(
        *db_, {QStringLiteral("Word"), QStringLiteral("Scanner"), QStringLiteral("nieuw"), QString()}, QString());
    QVERIFY(!added.stored);
    // Neither failed save may leave its transaction open, or later writes would silently become
    // part of it.
    QVERIFY(!db_->InTransaction());
    // The index is undone together with the tables: the old word is found again and the new words
    // of both saves are not.
    QCOMPARE(HitIds(index->Search({QStringLiteral("oud")})), Ids{id});
    QCOMPARE(HitIds(index->Search({QStringLiteral("nieuw")})), Ids{});
    QCOMPARE(HitIds(index->Search({QStringLiteral("scanner")})), Ids{});
    // The queue entries the two saves made are rolled back too, so no later search tries to take
    // in texts that were never stored.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT count(*) FROM ZoekWachtrij")).toInt(), 0);
}

void TestSearch::rowsWrittenByTheShellAreFoundAfterReopening()
{
    if (TestEngine() == dao::Engine::Postgres)
        QSKIP("written with the sqlite3 shell: the file's own case");
    const int kept = AddProblem(*db_, word_, QStringLiteral("Printer"), QStringLiteral("blijft"));
    const int changed = AddProblem(*db_, word_, QStringLiteral("Scanner"), QStringLiteral("oud"));
    const int removed = AddProblem(*db_, word_, QStringLiteral("Modem"), QStringLiteral("weg"));
    // Nothing is waiting when the file is closed, so what the queue holds later is from the shell
    // alone.
    kb::OpenSearchIndex(*db_)->CatchUp();
    db_.reset();

    // One insert, one update and one delete, so each kind of change made by another program is
    // tried in a single session.
    const QString shell = Shell(dir_->KnowledgeBasePath(),
                                QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking) VALUES (%1, 'Caf&eacute; Wifi', 'via de shell');\n"
                                               "UPDATE Probleem SET Oplossing = 'nieuw <I>woord</I>' WHERE ProbleemID = %2;\n"
                                               "DELETE FROM Probleem WHERE ProbleemID = %3;\n")
                                    .arg(word_).arg(changed).arg(removed));
    QVERIFY2(shell.isEmpty(), qPrintable(shell));

    db_ = dir_->Open();
    auto index = kb::OpenSearchIndex(*db_);
    index->CatchUp();
    // The shell stored the title with a character reference; the index must decode it as it does
    // for the program's own rows.
    QCOMPARE(index->Search({QStringLiteral("cafe")}).size(), 1);
    QCOMPARE(HitIds(index->Search({QStringLiteral("woord")})), Ids{changed});
    // The update touched the solution only, so the word from the elaboration still leads to the
    // same problem.
    QCOMPARE(HitIds(index->Search({QStringLiteral("oud")})), Ids{changed});
    QCOMPARE(HitIds(index->Search({QStringLiteral("weg")})), Ids{});
    QCOMPARE(HitIds(index->Search({QStringLiteral("blijft")})), Ids{kept});
}

void TestSearch::rowsWrittenByTheShellWhileOpenAreFoundAtTheNextSearch()
{
    if (TestEngine() == dao::Engine::Postgres)
        QSKIP("written with the sqlite3 shell: the file's own case");
    kb::OpenSearchIndex(*db_)->CatchUp();
    // A search before the write shows that the word is absent and has the open connection already
    // in use when the file changes.
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("router")).size(), 0);
    const QString shell = Shell(dir_->KnowledgeBasePath(),
                                QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem) VALUES (%1, 'Router knippert');\n")
                                    .arg(word_));
    QVERIFY2(shell.isEmpty(), qPrintable(shell));
    // No reopening and no CatchUp in between: SearchProblems itself has to notice what was
    // written.
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("router")).size(), 1);
}

void TestSearch::missingOrStaleIndexIsRebuiltAtOpening_data()
{
    QTest::addColumn<QString>("statements");
    QTest::newRow("index dropped") << "DROP TABLE ZoekIndex;";
    QTest::newRow("index emptied") << "DELETE FROM ZoekIndex;";
    // With its trigger gone the insert leaves no entry in the queue, so going through the queue
    // would miss the new row.
    QTest::newRow("triggers gone while rows were added")
        << "DROP TRIGGER ZoekNaInvoegen; INSERT INTO Probleem (ApplicatieID, Probleem) VALUES (1, 'Router');";
    // Every text is replaced while the number of rows stays right, so a count cannot show it; the
    // version in ZoekStand has to.
    QTest::newRow("folded under other rules")
        << "UPDATE ZoekIndex SET tekst = 'iets anders'; UPDATE ZoekStand SET versie = 0;";
    QTest::newRow("every search table gone")
        << "DROP TABLE ZoekIndex; DROP TABLE ZoekWachtrij; DROP TABLE ZoekStand; DROP TRIGGER ZoekNaWijzigen;";
    // The contents are copied over in full and would still answer searches; only the layout and
    // the version are those of the earlier build.
    QTest::newRow("laid out by an earlier build, without prefixes")
        << "CREATE TABLE t AS SELECT rowid AS id, titel, tekst FROM ZoekIndex; DROP TABLE ZoekIndex;"
           " CREATE VIRTUAL TABLE ZoekIndex USING fts5(titel, tekst, tokenize = 'ascii');"
           " INSERT INTO ZoekIndex (rowid, titel, tekst) SELECT id, titel, tekst FROM t; DROP TABLE t;"
           " UPDATE ZoekStand SET versie = 1;";
}

void TestSearch::missingOrStaleIndexIsRebuiltAtOpening()
{
    if (TestEngine() == dao::Engine::Postgres)
        QSKIP("written with the sqlite3 shell: the file's own case");
    QFETCH(QString, statements);
    const int id = AddProblem(*db_, word_, QStringLiteral("Printer"), QStringLiteral("Caf&eacute;"));
    kb::OpenSearchIndex(*db_)->CatchUp();
    db_.reset();
    const QString shell = Shell(dir_->KnowledgeBasePath(), statements);
    QVERIFY2(shell.isEmpty(), qPrintable(shell));

    db_ = dir_->Open();
    kb::OpenSearchIndex(*db_)->CatchUp();
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("cafe"))), Ids{id});
    // One index row for each problem: none is missing, and none is there twice after the rebuild.
    // In the row with the dropped insert trigger that makes two.
    QCOMPARE(Scalar(*db_, QStringLiteral("SELECT count(*) FROM ZoekIndex")).toInt(),
             Scalar(*db_, QStringLiteral("SELECT count(*) FROM Probleem")).toInt());
    // Made anew as this build lays it out: a word being typed is found through its prefixes.
    QVERIFY(Scalar(*db_, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ZoekIndex'"))
                .toString()
                .contains(QStringLiteral("prefix = '1 2 3'")));
    // The triggers are back: the next write by another program is seen.
    db_->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'thee' WHERE ProbleemID = ?"), {id});
    // The update went past SaveProblem, so only a restored trigger can have put the change in the
    // queue.
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("thee"))), Ids{id});
}

// A table made anew drops its triggers with it: its rows may differ from the index in
// every text while their number stays the same.
void TestSearch::problemTableMadeAnewByTheShellIsIndexedAnew()
{
    if (TestEngine() == dao::Engine::Postgres)
        QSKIP("written with the sqlite3 shell: the file's own case");
    const int id = AddProblem(*db_, word_, QStringLiteral("Printer"), QStringLiteral("papier"));
    kb::OpenSearchIndex(*db_)->CatchUp();
    db_.reset();
    // The rows go through a copy and keep their ids, so afterwards there is again one problem with
    // the same id, but with other texts and no triggers on its table.
    const QString shell = Shell(dir_->KnowledgeBasePath(),
                                QStringLiteral("CREATE TABLE Kopie AS SELECT * FROM Probleem;\n"
                                               "UPDATE Kopie SET Probleem = 'Scanner', Uitwerking = 'glas';\n"
                                               "DROP TABLE Probleem;\n"
                                               "CREATE TABLE Probleem (ProbleemID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                               " ApplicatieID INTEGER, Probleem TEXT, Uitwerking TEXT, Oplossing TEXT,"
                                               " Datum DATE);\n"
                                               "INSERT INTO Probleem SELECT * FROM Kopie;\n"
                                               "DROP TABLE Kopie;\n"));
    QVERIFY2(shell.isEmpty(), qPrintable(shell));

    db_ = dir_->Open();
    kb::OpenSearchIndex(*db_)->CatchUp();
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("scanner glas"))), Ids{id});
    // The old word must lead nowhere: a hit here would mean that the index still described the
    // table that was dropped.
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("papier"))), Ids{});
}

void TestSearch::rebuildReportsProgress()
{
    db_->BeginTrans();
    for (int i = 0; i < 2500; ++i)
        AddProblem(*db_, word_, QStringLiteral("Probleem %1").arg(i), QStringLiteral("tekst"));
    db_->CommitTrans();
    QList<QPair<int, int>> reports;
    kb::OpenSearchIndex(*db_)->Rebuild([&](int done, int total) { reports << qMakePair(done, total); });
    // More than one report, so that a caller sees movement before the end; the last one must be
    // complete, and the total may not change on the way.
    QVERIFY(reports.size() >= 2);
    QCOMPARE(reports.last(), qMakePair(2500, 2500));
    for (const auto &report : reports)
        QCOMPARE(report.second, 2500);
    // The last word is a prefix, but no other number below 2500 begins with 1234, so exactly one
    // problem fits.
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("probleem 1234")).size(), 1);
}

void TestSearch::olderReadersAndWritersStillWork()
{
    if (TestEngine() == dao::Engine::Postgres)
        QSKIP("written with the sqlite3 shell: the file's own case");
    const int id = AddProblem(*db_, word_, QStringLiteral("Printer"), QStringLiteral("oud"));
    kb::OpenSearchIndex(*db_)->CatchUp();
    db_.reset();

    // The sqlite3 shell reads every table and finds the file sound.
    QCOMPARE(Shell(dir_->KnowledgeBasePath(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    // The shell prints each result on a line of its own: one application, one title and no
    // settings.
    QCOMPARE(Shell(dir_->KnowledgeBasePath(),
                   QStringLiteral("SELECT count(*) FROM Applicatie; SELECT Probleem FROM Probleem; "
                                  "SELECT count(*) FROM Instellingen;")),
             QStringLiteral("1\nPrinter\n0"));

    // An older copy of the program opens the file without the search tables' statements
    // and saves as it always did.
    {
        // OpenSearchIndex is not called on this connection, so only the triggers kept in the file
        // can record what it writes.
        auto older = dao::Database::OpenDatabase(dir_->KnowledgeBasePath());
        auto problems = older->OpenRecordset(QStringLiteral("Probleem"));
        problems->SetIndex(QStringLiteral("ProbleemID"));
        problems->AddNew();
        // Fields are counted from 0, and 0 is the key, which is left to the database; 1 is the
        // application, 2 the title and 3 the elaboration.
        problems->Fields(1).SetValue(1);
        problems->Fields(2).SetValue(QStringLiteral("Modem"));
        problems->Fields(3).SetValue(QStringLiteral("ouder programma"));
        problems->Update();
        problems->Close();
    }
    // A program that knows nothing of search reads and writes the three tables as before.
    {
        // A plain Qt connection without any setup by the program. The triggers fire here as well,
        // so they may use only what SQLite itself offers; a function registered by the program
        // would make these writes fail.
        QSqlDatabase older = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        older.setDatabaseName(dir_->KnowledgeBasePath());
        QVERIFY(older.open());
        QSqlQuery q(older);
        QVERIFY(q.exec(QStringLiteral("SELECT Applicatie.ApplicatieNaam, Probleem.Probleem, Probleem.Uitwerking,"
                                      " Probleem.Oplossing, Probleem.ProbleemID FROM Applicatie INNER JOIN Probleem"
                                      " ON Applicatie.ApplicatieID = Probleem.ApplicatieID WHERE (Probleem.ProbleemID = 1)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), QStringLiteral("oud"));
        // The table may be empty; what counts is that reading it gives no error.
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM Instellingen")));
        QVERIFY2(q.exec(QStringLiteral("UPDATE Probleem SET Uitwerking = 'nieuw' WHERE ProbleemID = 1")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Probleem (ApplicatieID, Probleem) VALUES (1, 'Scanner')")));
        q.finish();
        older.close();
    }
    // Qt wants a connection removed only when no database or query object uses it any more, hence
    // the block that ends above.
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    db_ = dir_->Open();
    kb::OpenSearchIndex(*db_)->CatchUp();
    // The three searches look for one change each: the update and the insert by the plain
    // connection, and the record added by the older program.
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("nieuw"))), Ids{id});
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("scanner")).size(), 1);
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("ouder programma")).size(), 1);
}

// On a server, another client (psql, a script) writes the tables directly: its rows are
// found at the next search, as they now stand.
void TestSearch::rowsWrittenByAnotherClientOfTheServerAreFound()
{
    if (TestEngine() != dao::Engine::Postgres)
        QSKIP("the file's case is the sqlite3 shell's");
    const int changed = AddProblem(*db_, word_, QStringLiteral("Scanner"), QStringLiteral("oud"));
    const int removed = AddProblem(*db_, word_, QStringLiteral("Modem"), QStringLiteral("weg"));
    kb::OpenSearchIndex(*db_)->CatchUp();
    // The statements go straight to the tables, past SaveProblem. Names are quoted because
    // PostgreSQL turns unquoted ones into lower case.
    QSqlQuery other(db_->Connection());
    QVERIFY(other.exec(QStringLiteral("INSERT INTO \"Probleem\" (\"ApplicatieID\", \"Probleem\", \"Uitwerking\")"
                                      " VALUES (%1, 'Caf&eacute; Wifi', 'via psql')").arg(word_)));
    QVERIFY(other.exec(QStringLiteral("UPDATE \"Probleem\" SET \"Oplossing\" = 'nieuw <I>woord</I>'"
                                      " WHERE \"ProbleemID\" = %1").arg(changed)));
    QVERIFY(other.exec(QStringLiteral("DELETE FROM \"Probleem\" WHERE \"ProbleemID\" = %1").arg(removed)));
    // One word is in the title and the other in the elaboration, so both texts of the new row must
    // have been taken in.
    QCOMPARE(kb::SearchProblems(*db_, QStringLiteral("cafe psql")).size(), 1);
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("woord"))), Ids{changed});
    QCOMPARE(HitIds(kb::SearchProblems(*db_, QStringLiteral("weg"))), Ids{});
}

void TestSearch::matchExpressionQuotesEveryWord_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expression");
    // The star stands outside the quotes, where FTS5 reads it as a prefix mark; inside them it
    // would be part of the text.
    QTest::newRow("one") << QStringList{"print"} << QString() << "\"print\"*";
    // Quoted words are plain strings to FTS5 whatever they spell, so none of these can act as an
    // operator. Only the last gets the star.
    QTest::newRow("several") << QStringList{"near", "or", "not"} << QString() << "\"near\" \"or\" \"not\"*";
    // A quote inside a word is doubled, as in SQL; a single one would end the string early.
    QTest::newRow("a quote") << QStringList{"a\"b"} << QString() << "\"a\"\"b\"*";
    // In FTS5 a column filter covers only the phrase after it, so it is repeated; written once, it
    // would leave "b" free to match in either column.
    QTest::newRow("column") << QStringList{"a", "b"} << "titel" << "titel : \"a\" titel : \"b\"*";
    // No words give an empty expression, without a lone star or column name.
    QTest::newRow("none") << QStringList{} << QString() << "";
}

void TestSearch::matchExpressionQuotesEveryWord()
{
    QFETCH(QStringList, words);
    QFETCH(QString, column);
    QFETCH(QString, expression);
    QCOMPARE(kb::SearchIndexSqlite::MatchExpression(words, column), expression);
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"

// The search of the generated site, driven in headless Chromium: queries from the disk
// (file://) and from a web server, reading the results out of the page.
#include "kb/SearchIndex.h"
#include "settings/WebsiteSettings.h"
#include "site/SiteSearchIndex.h"
#include "tests/site/HeadlessChromium.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QUrl>
#include <QtTest>

namespace {

// The base must end in a slash, since the page name is glued straight onto it. Percent encoding
// works on the UTF-8 bytes and leaves pure ASCII, so fromLatin1 loses nothing: "één" becomes
// %C3%A9%C3%A9n, and a space or ampersand in the query cannot end the q parameter.
QString SearchUrl(const QString &base, const QString &query)
{
    return base + QStringLiteral("zoeken.html?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

// QVERIFY2 returns from this helper only. A failed store marks the test as failed, but the caller
// goes on with its next line.
void SwitchSearch(dao::Database &db, bool zoeken, bool controle = false)
{
    const Status stored = StoreWebsiteSettings(db, WebsiteSettings{zoeken, controle});
    QVERIFY2(stored.ok(), qPrintable(stored.message()));
}

// Every file of the html directory with its bytes, by relative name.
QMap<QString, QByteArray> SiteFiles(const QString &htmlDir)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden brings in names that begin with a dot, so a stray state file in the output also
    // shows up in a comparison.
    for (QDirIterator it(htmlDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(htmlDir).relativeFilePath(path), ReadFileBytes(path));
    }
    // QMap keeps its keys sorted, so the key lists of two runs can be compared whatever order the
    // disk returned the files in.
    return files;
}

}  // namespace

// The query tests and the comparison with the program share one site, built once in initTestCase,
// and only read it. Tests that edit problems or settings build a SiteFixture of their own, so the
// order of the slots doesn't matter. A new test that changes data must do the same, or the
// expected results of the data rows shift.
class TestSiteSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void queriesFromDisk_data();
    void queriesFromDisk();
    void queriesFromWebServer_data();
    void queriesFromWebServer();
    void resultsShowTitleAndApplication();
    void searchFormOnIndexOnlyWithSearch();
    void changedAndRemovedProblemsAtTheNextRun();
    void manyResultsArePaged();
    void resultsInTheOrderOfTheProgram_data();
    void resultsInTheOrderOfTheProgram();
    void changedProblemsOfUsualLengthRewriteAHandfulOfFiles();

private:
    std::unique_ptr<SiteFixture> site_;
    // Maps the short names used in the data rows to problem numbers. An unknown name gives 0
    // through value(), so check a new row's spelling against the add() calls.
    QMap<QString, int> id_;
};

void TestSiteSearch::initTestCase()
{
    // A skip in initTestCase skips every test of the class, also those that would not start the
    // browser.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed");
    site_ = std::make_unique<SiteFixture>();
    site_->AddSettings();
    // Must come before Run: without a stored setting the site is made without its search.
    SwitchSearch(*site_->db, true);
    const int kantoor = site_->AddApplication(QStringLiteral("Kantoor & Co"));
    const int kassa = site_->AddApplication(QStringLiteral("Kassa <i>Plus</i>"));
    // The order of the add() calls is part of the test. The expected lists are sorted by problem
    // number within a group and count on numbers rising in this order, so add new problems at the
    // end.
    auto add = [&](const char *name, int app, const QString &title, const QString &uitwerking, const QString &oplossing) {
        id_.insert(QLatin1String(name), site_->AddProblem(app, title, uitwerking, oplossing));
    };
    add("printer", kantoor, QStringLiteral("Printer werkt niet"), QStringLiteral("De <b>printer</b> geeft een foutmelding."),
        QStringLiteral("Herstart de spooler."));
    add("cafe", kassa, QStringLiteral("Café-kassa"), QStringLiteral("Het scherm van de kassa in het café blijft zwart."),
        QStringLiteral("Controleer de kabel."));
    // Places words where a search must not look: "intranet" in an attribute, "geheim" in a comment
    // and FONT as a tag name. "handleiding" and "router" stand inside those same tags as visible
    // text and must be found.
    add("netwerk", kantoor, QStringLiteral("Netwerk traag"),
        QStringLiteral("Zie de <a href=\"http://intranet/spooler\">handleiding</a>; het netwerk is traag."
                       "<!-- geheim: nieuwe switch -->"),
        QStringLiteral("Vervang de <FONT color=red>router</FONT>."));
    // One word per kind of reference: &eacute;&eacute;n reads as "één" and is found as "een",
    // &#233;tiket as "etiket", and &#x45;nter as "enter", hex 45 being the letter E. The escaped
    // script tag must stay a searchable word and not be stripped as markup.
    add("entity", kantoor, QStringLiteral("Speciale tekens"),
        QStringLiteral("Kies &eacute;&eacute;n &amp; druk op &#233;tiket of &#x45;nter; &lt;script&gt; is tekst."),
        QStringLiteral("Straße in Zürich, naïve Łódź"));
    add("zoekprinter", kassa, QStringLiteral("Zoeken naar een printer"), QStringLiteral("niets bijzonders"),
        QStringLiteral("-"));
    // Has "printer" in its text only, while the problem before it has the word in its title only.
    // Together they show the title group going first.
    add("scanner", kantoor, QStringLiteral("Scanner"), QStringLiteral("De printer naast de scanner."), QStringLiteral("-"));
    add("printen", kantoor, QStringLiteral("Printen lukt niet"), QStringLiteral("Papier vast."), QStringLiteral("-"));
    // The bold tag inside the word must vanish without a gap, giving "programma". The line break
    // must separate: joined up, the text would hold "eentwee", and the query "twee" would find
    // nothing.
    add("splits", kantoor, QStringLiteral("Pro<b>gram</b>ma start"), QStringLiteral("Regel één<br>twee"),
        QStringLiteral("-"));
    QVERIFY(site_->Run());
}

void TestSiteSearch::queriesFromDisk_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");  // problem names, in the order shown
    const auto row = [](const char *name, const char *query, QStringList expected) {
        QTest::newRow(name) << QString::fromUtf8(query) << expected;
    };
    // Title matches first, then the others; within each by number.
    row("one word, title first", "printer", {"printer", "zoekprinter", "scanner"});
    // Shows that the group outranks the number: "scanner" was added before "printen" but comes
    // after it, because its match is in the text and not in the title.
    row("last word is a prefix", "print", {"printer", "zoekprinter", "printen", "scanner"});
    row("every word must match", "printer werkt", {"printer"});
    // "niet" is in the titles of both "printer" and "printen". Only the rule that a word before
    // the last must match whole keeps them out, as neither has the bare word "print".
    row("earlier words match whole", "print niet", {});
    row("case ignored", "PRINTER WERKT", {"printer"});
    row("accents ignored in the text", "cafe", {"cafe"});
    row("accents ignored in the query", "CAFÉ kassa", {"cafe"});
    row("umlaut", "zurich", {"entity"});
    row("sharp s spelled out", "strasse", {"entity"});
    // Unlike é or ü, the stroked L has no Unicode decomposition into a letter and a mark, so
    // stripping marks alone would not turn it into "l".
    row("stroked l", "lodz", {"entity"});
    row("diaeresis", "naive", {"entity"});
    row("named reference", "een", {"zoekprinter", "printer", "entity", "splits"});
    row("numeric reference", "etiket", {"entity"});
    row("hex reference", "enter", {"entity"});
    row("escaped tag is text", "script", {"entity"});
    row("attribute not matched", "intranet", {});
    row("word in link text", "handleiding", {"netwerk"});
    row("comment not matched", "geheim", {});
    row("tag name not matched", "font", {});
    row("text inside font tag", "router", {"netwerk"});
    row("inline tag keeps a word whole", "programma", {"splits"});
    row("break splits words", "twee", {"splits"});
    row("no such word", "xyzzy", {});
    // The hits come from "Zoeken" in a title, then "zwart", "Zie" and "Zürich" in the texts.
    row("one letter prefix", "z", {"zoekprinter", "cafe", "netwerk", "entity"});
}

void TestSiteSearch::queriesFromDisk()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const QString dom = DumpDom(SearchUrl(QUrl::fromLocalFile(site_->HtmlDir() + QLatin1Char('/')).toString(), query));
    // Checked before the results, because for a row that expects nothing an empty list could also
    // come from a page that never loaded. On failure the end of the DOM is printed.
    QVERIFY2(dom.contains(QLatin1String("qen-aantal")), qPrintable(dom.right(2000)));
    QList<int> ids;
    for (const QString &name : expected)
        ids << id_.value(name);
    // Compares the lists as they are, so a wrong order fails just like a wrong set.
    QCOMPARE(ResultIds(dom), ids);
    if (expected.isEmpty())
        QVERIFY(dom.contains(QLatin1String("Geen problemen gevonden voor: ")));
}

void TestSiteSearch::queriesFromWebServer_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("prefix") << QStringLiteral("prin") << QStringList{"printer", "zoekprinter", "printen", "scanner"};
    QTest::newRow("accent and entity") << QStringLiteral("één") << QStringList{"zoekprinter", "printer", "entity", "splits"};
}

void TestSiteSearch::queriesFromWebServer()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // The server is a local object and has to stay alive until DumpDom has returned; each data row
    // starts its own.
    LocalWebServer server(site_->HtmlDir());
    QVERIFY(server.Port() > 0);
    const QString dom = DumpDom(SearchUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()), query));
    QList<int> ids;
    for (const QString &name : expected)
        ids << id_.value(name);
    QCOMPARE(ResultIds(dom), ids);
}

void TestSiteSearch::resultsShowTitleAndApplication()
{
    const QString dom = DumpDom(SearchUrl(QUrl::fromLocalFile(site_->HtmlDir() + QLatin1Char('/')).toString(),
                                          QStringLiteral("kassa")));
    // Markup left out, references read; the page's own texts escaped by the DOM.
    QCOMPARE(ResultTexts(dom), QStringList{QStringLiteral("Café-kassa - Kassa Plus")});
    QVERIFY(dom.contains(QLatin1String("1 probleem gevonden voor: kassa")));
    QVERIFY2(dom.contains(QLatin1String("value=\"kassa\"")) || dom.contains(QLatin1String("id=\"qen-q\"")),
             "the query box is on the page");
}

// Compares three states of one site: no setting stored, a stored "no", and a stored "yes". The
// first two must give the same files with the same contents.
void TestSiteSearch::searchFormOnIndexOnlyWithSearch()
{
    SiteFixture plain;
    plain.AddSettings();
    const int app = plain.AddApplication(QStringLiteral("Word"));
    plain.AddProblem(app, QStringLiteral("Titel"), QStringLiteral("Tekst"), QStringLiteral("Oplossing"));
    QVERIFY(plain.Run());
    QMap<QString, QByteArray> before;
    for (const QString &name : SiteFiles(plain.HtmlDir()).keys())
        before.insert(name, plain.Page(name));

    SwitchSearch(*plain.db, false);  // a stored row that says no: the same pages
    // Both later runs start from this same value, so the stored search setting is what differs
    // between them.
    plain.db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = #01/01/2000#"));
    QVERIFY(plain.Run());
    const QMap<QString, QByteArray> off = SiteFiles(plain.HtmlDir());
    // The names are compared first because the loop below walks only the files of the second run;
    // a file that had disappeared would go unnoticed there.
    QCOMPARE(off.keys(), before.keys());
    for (const QString &name : off.keys())
        QCOMPARE(plain.Page(name), before.value(name));

    SwitchSearch(*plain.db, true);
    plain.db->Execute(QStringLiteral("UPDATE Instellingen SET Verwerking = #01/01/2000#"));
    QVERIFY(plain.Run());
    const QByteArray index = plain.Page(QStringLiteral("index.html"));
    QVERIFY(index.startsWith(kIndexHeader + "\r\n<tr><td colspan=3><form action=\"zoeken.html\" method=\"get\">"));
    const QByteArray problemPage = plain.Page(QStringLiteral("qen1.html"));
    // The title row follows the header directly, which leaves no room for a search form on a
    // problem page.
    QVERIFY(problemPage.startsWith(kPaginaHeader + "\r\n<tr><td><center><strong> * Titel * "));
    QVERIFY(QFile::exists(plain.PagePath(QStringLiteral("zoeken.html"))));
    QVERIFY(plain.Page(QStringLiteral("zoeken.html")).startsWith(kIndexHeader + "\r\n"));
    QVERIFY(plain.Page(QStringLiteral("zoeken.html")).endsWith(kIndexFooter + "\r\n" + CreditFooter()));
    // Listed for publishing with their folder, before the index page, which stays last.
    const QStringList uploads = plain.runValues.astrUploadFiles.toList();
    QCOMPARE(uploads.last(), QStringLiteral("index.html"));
    QVERIFY(uploads.contains(QStringLiteral("zoekindex/delen.js")));
    QVERIFY(uploads.contains(QStringLiteral("zoeken.html")));
    QVERIFY(!uploads.contains(QStringLiteral("zoekindex/.stand")));
}

void TestSiteSearch::changedAndRemovedProblemsAtTheNextRun()
{
    SiteFixture site;
    site.AddSettings();
    SwitchSearch(*site.db, true);
    const int app = site.AddApplication(QStringLiteral("Word"));
    QList<int> ids;
    const QDate old(2010, 5, 5);
    // Queries match the last word as a prefix, so "nummer7" is unique only while there is no
    // "nummer70". Raising the count above 70 would break the checks below.
    for (int i = 0; i < 60; ++i)
        ids << site.AddProblem(app, QStringLiteral("Vraag %1").arg(i), QStringLiteral("gewone tekst nummer%1").arg(i),
                               QStringLiteral("antwoord"), old);
    QVERIFY(site.Run());
    const QString base = QUrl::fromLocalFile(site.HtmlDir() + QLatin1Char('/')).toString();
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("nummer7")))), QList<int>{ids.at(7)});

    // One problem changes its words, one goes: a handful of index files, the word parts stay.
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Uitwerking = 'nieuwe woorden', Datum = ? WHERE ProbleemID = ?"),
                     {QDate::currentDate().toString(Qt::ISODate), ids.at(7)});
    site.db->Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID = ?"), {ids.at(9)});
    QVERIFY(site.Run());
    QStringList indexUploads;
    for (const QString &name : site.runValues.astrUploadFiles)
        if (name.startsWith(QLatin1String("zoekindex/")))
            indexUploads << name;
    QVERIFY2(!indexUploads.contains(QStringLiteral("zoekindex/delen.js")), qPrintable(indexUploads.join(' ')));
    QVERIFY2(indexUploads.contains(QStringLiteral("zoekindex/wijzigingen.js")), qPrintable(indexUploads.join(' ')));
    QVERIFY2(indexUploads.size() <= 8, qPrintable(indexUploads.join(' ')));

    // The word parts were not rewritten and still hold the old text. The page has to leave out the
    // replaced problem for this to come back empty.
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("nummer7")))), QList<int>{});
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("nieuwe woord")))), QList<int>{ids.at(7)});
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("nummer9")))), QList<int>{});
    QList<int> remaining = ids;
    remaining.removeAt(9);
    remaining.removeAt(7);
    // 58 of the 60 problems still match, but the page shows only the first 20.
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("gewone")))).size(), 20);

    // A run without changes writes no index file at all.
    QVERIFY(site.Run());
    for (const QString &name : site.runValues.astrUploadFiles)
        QVERIFY2(!name.startsWith(QLatin1String("zoekindex/")), qPrintable(name));
}

void TestSiteSearch::manyResultsArePaged()
{
    SiteFixture site;
    site.AddSettings();
    SwitchSearch(*site.db, true);
    const int app = site.AddApplication(QStringLiteral("Word"));
    QList<int> ids;
    for (int i = 0; i < 25; ++i)
        ids << site.AddProblem(app, QStringLiteral("Vraag %1").arg(i), QStringLiteral("zelfde"), QString());
    QVERIFY(site.Run());
    const QString base = QUrl::fromLocalFile(site.HtmlDir() + QLatin1Char('/')).toString();
    const QString first = DumpDom(SearchUrl(base, QStringLiteral("zelfde")));
    QCOMPARE(ResultIds(first), ids.mid(0, 20));
    QVERIFY(first.contains(QLatin1String("25 problemen gevonden")));
    // The ampersand appears as &amp; because the dumped DOM is serialised as HTML, where attribute
    // values are escaped.
    QVERIFY(first.contains(QLatin1String("zoeken.html?q=zelfde&amp;p=2")));
    // The second page holds the remaining five of the 25.
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("zelfde")) + QStringLiteral("&p=2"))), ids.mid(20));
}

// The site lists what the program's own search lists for the same words, in the same order.
void TestSiteSearch::resultsInTheOrderOfTheProgram_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("titles apart from texts") << QStringLiteral("printer");
    QTest::newRow("prefix") << QStringLiteral("print");
    QTest::newRow("reference") << QStringLiteral("een");
    QTest::newRow("one letter") << QStringLiteral("z");
    // Finds a single problem, so no order can differ. That is why this row is missing from the
    // expected failures below.
    QTest::newRow("two words") << QStringLiteral("kassa CAF");
}

void TestSiteSearch::resultsInTheOrderOfTheProgram()
{
    QFETCH(QString, query);
    QList<int> program;
    for (const kb::SearchHit &hit : kb::SearchProblems(*site_->db, query))
        program << hit.id;
    const QString base = QUrl::fromLocalFile(site_->HtmlDir() + QLatin1Char('/')).toString();
    const QList<int> page = ResultIds(DumpDom(SearchUrl(base, query)));
    QList<int> programSorted = program;
    QList<int> pageSorted = page;
    std::sort(programSorted.begin(), programSorted.end());
    std::sort(pageSorted.begin(), pageSorted.end());
    // The set of hits must agree for every row, so this stands before the expected failure, which
    // applies to the next check only.
    QCOMPARE(pageSorted, programSorted);
    // Still apart: the page orders the hits of a group by number, the program by relevance.
    for (const char *row : {"titles apart from texts", "prefix", "reference", "one letter"})
        QEXPECT_FAIL(row, "the page orders by number within the title and text groups", Continue);
    // QEXPECT_FAIL takes effect only for the row whose tag it names, so renaming a row means
    // changing the list above too. Should the two orders ever agree, the unexpected pass is
    // reported as a failure and the row must leave the list.
    QCOMPARE(page, program);
}

// Help-desk texts of a few hundred words: the words of ten changed problems begin with
// most of the keys there are.
void TestSiteSearch::changedProblemsOfUsualLengthRewriteAHandfulOfFiles()
{
    SiteFixture site;
    site.AddSettings();
    SwitchSearch(*site.db, true);
    const int app = site.AddApplication(QStringLiteral("Word"));
    // Words of two to four syllables from a fixed list, the same in every run of the test.
    const QStringList syllables = {QStringLiteral("ka"), QStringLiteral("to"), QStringLiteral("ri"), QStringLiteral("pe"),
                                   QStringLiteral("lo"), QStringLiteral("mi"), QStringLiteral("sa"), QStringLiteral("ne"),
                                   QStringLiteral("du"), QStringLiteral("vo"), QStringLiteral("ster"), QStringLiteral("bon")};
    quint32 seed = 12345;
    auto next = [&seed](quint32 below) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined. The upper half is used
        // because the low bits of such a generator repeat quickly. The first draw gives 54236, and
        // 54236 % 3 is 2, so the first word gets 2 + 2 = 4 syllables.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    auto text = [&](int words) {
        QStringList out;
        for (int i = 0; i < words; ++i) {
            QString word;
            for (quint32 n = 2 + next(3); n > 0; --n)
                word += syllables.at(int(next(quint32(syllables.size()))));
            out << word;
        }
        return out.join(QLatin1Char(' '));
    };
    const QDate old(2010, 5, 5);
    QList<int> ids;
    site.db->BeginTrans();
    for (int i = 0; i < 800; ++i)
        ids << site.AddProblem(app, QStringLiteral("Vraag %1").arg(i), text(150), text(150), old);
    site.db->CommitTrans();
    QVERIFY(site.Run());

    // Each changed problem gets a word of its own, to find it by.
    auto change = [&](int first, int count) {
        // Change i lands on problem i * 40: the first batch covers 0 to 360, the second 400 to
        // 760. With 800 problems, i may not go above 19.
        for (int i = first; i < first + count; ++i)
            site.db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = ?, Datum = ? WHERE ProbleemID = ?"),
                             {text(150) + QStringLiteral(" eigenwoord%1").arg(i), QDate::currentDate().toString(Qt::ISODate),
                              ids.at(i * 40)});
    };
    // Reads runValues at the moment of the call, so call it after the run it should describe and
    // before the next one.
    auto indexUploads = [&] {
        QStringList names;
        for (const QString &name : site.runValues.astrUploadFiles)
            if (name.startsWith(QLatin1String("zoekindex/")))
                names << name;
        return names;
    };
    const QString base = QUrl::fromLocalFile(site.HtmlDir() + QLatin1Char('/')).toString();
    change(0, 10);
    QVERIFY(site.Run());
    QVERIFY2(indexUploads().size() <= 20, qPrintable(indexUploads().join(' ')));
    qInfo("index files written by the second run: %d", int(indexUploads().size()));
    QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("eigenwoord3")))), QList<int>{ids.at(3 * 40)});

    // More changes than one change part holds, still short of a rebuild: parts by first
    // character, and every changed problem found by its new word.
    change(10, 10);
    QVERIFY(site.Run());
    QVERIFY2(!indexUploads().contains(QStringLiteral("zoekindex/delen.js")), qPrintable(indexUploads().join(' ')));
    // No syllable in the list begins with an "e", so it is the "eigenwoord" words that call for
    // this part.
    QVERIFY2(indexUploads().contains(QStringLiteral("zoekindex/n-e.js")), qPrintable(indexUploads().join(' ')));
    // 3 comes from the first batch and must survive the second run; 12 and 19 are new. 1 would not
    // do, since "eigenwoord1" is also a prefix of 10 to 19.
    for (int i : {3, 12, 19})
        QCOMPARE(ResultIds(DumpDom(SearchUrl(base, QStringLiteral("eigenwoord%1").arg(i)))), QList<int>{ids.at(i * 40)});
}

// The pages are rendered by a separate Chromium process, so the test itself needs no GUI
// application object.
QTEST_GUILESS_MAIN(TestSiteSearch)
#include "tst_sitesearch.moc"

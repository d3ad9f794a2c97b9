// The two page forms: the classic one stays byte for byte whatever the Website row holds,
// the modern one writes valid, self-contained HTML5 pages, and a change of form reaches
// every page at the next run.
#include "settings/WebsiteSettings.h"
#include "site/PageDigest.h"
#include "site/modern/TypedText.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A small knowledge base: two applications with problems (one problem older than the next
// run's cut-off), one without; texts with markup, line breaks and characters beyond ASCII.
struct Content {
    // These ids come back from the fixture, and the tests build page names from them: the page of
    // kassa is appl<kassa>.html and that of bon is qen<bon>.html.
    int kassa = 0, leeg = 0, printer = 0;
    int bon = 0, lade = 0, oud = 0;
};

// Every test that needs a database starts from this content, so the expected texts and counts
// further down depend on the exact strings here.
Content Fill(SiteFixture &site)
{
    Content c;
    site.AddSettings();
    c.kassa = site.AddApplication(QStringLiteral("Kassa"));
    // Leeg gets no problem on purpose: the index must name it without a link, and no application
    // page may exist for it.
    c.leeg = site.AddApplication(QStringLiteral("Leeg"));
    c.printer = site.AddApplication(QStringLiteral("Printer €"));
    // The title has inline markup, the description has a bare line break and the solution has its
    // own paragraphs. The modern page must treat the three differently: tags leave the <title>,
    // the description gains a <br>, and the solution stays as typed.
    c.bon = site.AddProblem(c.kassa, QStringLiteral("Bon <b>vast</b>"), QStringLiteral("Regel een\r\nRegel twee"),
                            QStringLiteral("<p>Stap 1</p>\r\n<p>Stap 2</p>"));
    // The é shows which encoding a page is written in, and the & is expected to reach the page as
    // typed.
    c.lade = site.AddProblem(c.kassa, QStringLiteral("Lade klemt"), QStringLiteral("Café & co"), QStringLiteral("Duwen"));
    // The explicit date keeps this problem older than the cut-off once a first run has been made.
    // An ordinary later run then skips its page, so seeing that page written again means that all
    // pages were due.
    c.oud = site.AddProblem(c.printer, QStringLiteral("Papier op"), QStringLiteral("Leeg"), QStringLiteral("Bijvullen"),
                            QDate(2010, 5, 6));
    return c;
}

// QVERIFY2 in a helper returns from the helper alone. A failed store is recorded as a test
// failure, but the calling test goes on with its next line.
void Store(SiteFixture &site, const WebsiteSettings &website)
{
    const Status stored = StoreWebsiteSettings(*site.db, website);
    QVERIFY2(stored.ok(), qPrintable(stored.message()));
}

// The title, header and footer are looked for literally in the tests. Tests that need other
// settings take this object and change single fields, so that only the changed field can explain a
// difference.
WebsiteSettings Modern(bool zoeken = true)
{
    WebsiteSettings website(zoeken, false);
    website.vorm = PageForm::Modern;
    website.titel = QStringLiteral("Helpdesk Zuid");
    website.kop = QStringLiteral("<p class=\"banner\">Welkom bij de helpdesk</p>");
    website.voet = QStringLiteral("<p>Bel 1234 bij storingen</p>");
    return website;
}

// The pages a run listed, each without its credit time.
QMap<QString, QByteArray> ListedPages(const SiteFixture &site)
{
    // The map sorts by name, so the upload order is lost here; a test that cares about the order
    // compares astrUploadFiles itself.
    QMap<QString, QByteArray> pages;
    for (const QString &name : site.runValues.astrUploadFiles)
        pages.insert(name, PageDigest::WithoutCreditTime(ReadFileBytes(site.PagePath(name))));
    return pages;
}

// Decoding as UTF-8 suits the modern pages. Of a classic page only the ASCII start is read this
// way; whole classic pages are compared as bytes.
QString Text(const SiteFixture &site, const QString &name)
{
    return QString::fromUtf8(ReadFileBytes(site.PagePath(name)));
}

}  // namespace

class TestModernForm : public QObject {
    Q_OBJECT

private slots:
    void classicFormIsUnchanged_data();
    void classicFormIsUnchanged();
    void everyModernPageIsWholeHtml5();
    void modernPagesShowWhatAReaderNeeds();
    void searchBoxOnlyWithSearch();
    void everyLinkOfTheSiteLeadsToAFileOfIt();
    void aChangeOfFormRewritesEveryPage();
    void lineBreaksOnlyWithoutBlockMarkup_data();
    void lineBreaksOnlyWithoutBlockMarkup();

private:
    QMap<QString, QByteArray> classic_;  // the pages of a knowledge base that never chose a form
    // Kept next to the map because it holds the order of the uploads as well as their names.
    QStringList classicUploads_;
};

// Whatever a row does to the Website table, the run after it must give the pages of a site that
// has no such table. The statements run after the settings are stored, so they have the last word.
void TestModernForm::classicFormIsUnchanged_data()
{
    QTest::addColumn<QStringList>("statements");  // run before the run, after the settings
    QTest::addColumn<bool>("modernRunFirst");
    // The table is rebuilt with two columns, so there is no vorm, title, header or footer to read
    // at all.
    QTest::newRow("table of an earlier version")
        << QStringList{QStringLiteral("DROP TABLE IF EXISTS Website"),
                       QStringLiteral("CREATE TABLE Website (zoeken BOOLEAN, controle BOOLEAN)"),
                       QStringLiteral("INSERT INTO Website (zoeken, controle) VALUES (FALSE, FALSE)")}
        << false;
    // Without statements the stored row stands: the classic form with a filled title, header and
    // footer, none of which may show on a page.
    QTest::newRow("klassiek with title, header and footer") << QStringList{} << false;
    QTest::newRow("form without a value")
        << QStringList{QStringLiteral("UPDATE Website SET vorm = NULL")} << false;
    // The leading space and the capital letter must not turn the value into something other than
    // the classic form.
    QTest::newRow("form typed by hand")
        << QStringList{QStringLiteral("UPDATE Website SET vorm = ' Klassiek'")} << false;
    // The modern run comes first and moves the site past its first run. The classic run must then
    // still list every page, including that of the 2010 problem, because the expected list comes
    // from a first run.
    QTest::newRow("back from the modern form") << QStringList{} << true;
}

void TestModernForm::classicFormIsUnchanged()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, modernRunFirst);
    // Qt Test runs all rows on one object, so whichever row comes first makes the reference pages
    // and the later rows reuse them. This also holds when a single row is run by name.
    if (classic_.isEmpty()) {
        SiteFixture plain;
        Fill(plain);
        // The reference site has no Website table at all, which is the state the other sites are
        // measured against.
        plain.db->Execute(QStringLiteral("DROP TABLE IF EXISTS Website"));
        QVERIFY(plain.Run());
        classic_ = ListedPages(plain);
        classicUploads_ = plain.runValues.astrUploadFiles.toList();
    }

    SiteFixture site;
    Fill(site);
    if (modernRunFirst) {
        Store(site, Modern());
        QVERIFY(site.Run());
    }
    // Starting from the modern settings leaves the title, header and footer filled; only the
    // search and the form are set back.
    WebsiteSettings classic = Modern();
    classic.zoeken = false;
    classic.vorm = PageForm::Klassiek;
    // The row that drops the table inserts its own row. The UPDATE statements of other rows need
    // one to be there already, so the settings are stored before they run.
    if (statements.isEmpty() || !statements.first().startsWith(QLatin1String("DROP")))
        Store(site, classic);
    for (const QString &statement : statements)
        site.db->Execute(statement);
    QVERIFY(site.Run());
    // Equal lists mean equal names in equal order. The loop below can therefore go through the
    // reference pages alone without overlooking an extra page.
    QCOMPARE(site.runValues.astrUploadFiles.toList(), classicUploads_);
    const QMap<QString, QByteArray> pages = ListedPages(site);
    // A page missing from this run gives an empty value here, which does not match the reference
    // page, and the message names the page.
    for (auto it = classic_.begin(); it != classic_.end(); ++it)
        QVERIFY2(pages.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TestModernForm::everyModernPageIsWholeHtml5()
{
    SiteFixture site;
    Fill(site);
    Store(site, Modern());
    QVERIFY(site.Run());
    const QStringList uploads = site.runValues.astrUploadFiles.toList();
    // The style sheet has to head the upload list; each HTML page checked below links to it.
    QCOMPARE(uploads.first(), QStringLiteral("qen.css"));
    QVERIFY(uploads.contains(QStringLiteral("zoeken.html")));
    QVERIFY(Text(site, QStringLiteral("qen.css")).contains(QLatin1String("prefers-color-scheme: dark")));
    QVERIFY(Text(site, QStringLiteral("qen.css")).contains(QLatin1String("@media print")));

    // Taken before the second run, so that the pages on disk afterwards can be compared with those
    // of the first. The names in uploads are a copy from the first run too, so a page that the
    // second run does not list is still checked.
    const QMap<QString, QByteArray> first = ListedPages(site);
    QVERIFY(site.Run());
    for (const QString &name : uploads) {
        if (!name.endsWith(QLatin1String(".html")))
            continue;
        const QString page = Text(site, name);
        // The exact start is compared, CRLF line ends included, so another tag or another order in
        // the head fails here.
        QVERIFY2(page.startsWith(QLatin1String("<!DOCTYPE html>\r\n<html lang=\"nl\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                                               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n")),
                 qPrintable(name));
        QVERIFY(page.contains(QLatin1String("<link rel=\"stylesheet\" href=\"qen.css\">")));
        QVERIFY(page.contains(QLatin1String("<link rel=\"icon\" href=\"data:,\">")));
        QVERIFY(page.contains(QLatin1String("<meta name=\"description\" content=\"")));
        QVERIFY(page.contains(QLatin1String("<p class=\"banner\">Welkom bij de helpdesk</p>")));
        QVERIFY(page.contains(QLatin1String("<p>Bel 1234 bij storingen</p>")));
        QVERIFY(!page.contains(QLatin1String("<img"), Qt::CaseInsensitive));
        // Comparing two booleans asks for both directions: zoeken.html must have a script, and no
        // other page may have one.
        QCOMPARE(page.contains(QLatin1String("<script")), name == QLatin1String("zoeken.html"));
        QVERIFY(page.endsWith(QLatin1String("</footer>\r\n</body>\r\n</html>\r\n")));
        // The time stands alone on the line after the credit line: a second run with
        // nothing changed is the same page.
        QVERIFY2(PageDigest::WithoutCreditTime(ReadFileBytes(site.PagePath(name))) == first.value(name), qPrintable(name));
        // Shows that a time was really taken out. If no credit line were recognised, both sizes
        // would be equal and the comparison above would be one of untouched pages.
        QVERIFY(PageDigest::WithoutCreditTime(ReadFileBytes(site.PagePath(name))).size()
                < ReadFileBytes(site.PagePath(name)).size());
    }
}

void TestModernForm::modernPagesShowWhatAReaderNeeds()
{
    SiteFixture site;
    const Content c = Fill(site);
    // This title has markup but no visible text, so the pages must fall back on "Probleem" with
    // the id. It is also the second problem of Printer, which makes the count on the index 2.
    const int blank = site.AddProblem(c.printer, QStringLiteral("<b> </b>"), QString(), QString());
    Store(site, Modern());
    QVERIFY(site.Run());
    QVERIFY(Text(site, QStringLiteral("qen%1.html").arg(blank)).contains(QStringLiteral("<h1>Probleem %1</h1>").arg(blank)));
    QVERIFY(Text(site, QStringLiteral("appl%1.html").arg(c.printer))
                .contains(QStringLiteral("<li><a href=\"qen%1.html\">Probleem %1</a> ").arg(blank)));

    const QString bon = Text(site, QStringLiteral("qen%1.html").arg(c.bon));
    // Tags are taken out for the <title>, so "Bon <b>vast</b>" becomes "Bon vast", while the
    // breadcrumb and the <h1> keep the markup.
    QVERIFY(bon.contains(QLatin1String("<title>Bon vast - Helpdesk Zuid</title>")));
    QVERIFY(bon.contains(QStringLiteral("<li><a href=\"index.html\">Helpdesk Zuid</a></li>\r\n"
                                        "<li><a href=\"appl%1.html\">Kassa</a></li>\r\n"
                                        "<li aria-current=\"page\">Bon <b>vast</b></li>").arg(c.kassa)));
    QVERIFY(bon.contains(QLatin1String("<h1>Bon <b>vast</b></h1>")));
    // The typed CRLF becomes "<br>\n" because the text has no block markup. The solution below has
    // <p> tags, so its CRLF stays as it was.
    QVERIFY(bon.contains(QLatin1String("<h2 id=\"qen-beschrijving\">Beschrijving</h2>\r\n"
                                       "<div class=\"qen-tekst\">Regel een<br>\nRegel twee</div>")));
    QVERIFY(bon.contains(QLatin1String("<h2 id=\"qen-oplossing\">Oplossing</h2>\r\n"
                                       "<div class=\"qen-tekst\"><p>Stap 1</p>\r\n<p>Stap 2</p></div>")));
    // The expected date is read back from the database instead of taken from the clock, so a test
    // that runs past midnight still compares the right day.
    auto saved = site.db->OpenRecordset(QStringLiteral("SELECT Datum FROM Probleem WHERE ProbleemID = ?"), {c.bon});
    QVERIFY(bon.contains(QStringLiteral("Laatst gewijzigd op <time datetime=\"%1\">")
                             .arg(saved->Value(0).toDate().toString(Qt::ISODate))));
    // UTF-8, as the page says, not the classic pages' code page.
    QVERIFY(ReadFileBytes(site.PagePath(QStringLiteral("qen%1.html").arg(c.lade))).contains("Caf\xc3\xa9 & co"));
    // The euro sign is in the name of the application, so this also shows that the problem page
    // carries that name.
    QVERIFY(ReadFileBytes(site.PagePath(QStringLiteral("qen%1.html").arg(c.oud))).contains("Printer \xe2\x82\xac"));

    const QString kassa = Text(site, QStringLiteral("appl%1.html").arg(c.kassa));
    QVERIFY(kassa.contains(QLatin1String("<title>Kassa - Helpdesk Zuid</title>")));
    // One match is one whole list line: a link to a problem, its title and an ISO date. The title
    // part accepts markup but cannot run past the end of the line.
    static const QRegularExpression row(QStringLiteral("<li><a href=\"qen(\\d+)\\.html\">[^\r\n]*</a> "
                                                       "<time datetime=\"\\d{4}-\\d\\d-\\d\\d\">[^<]+</time></li>\r\n"));
    QList<int> listed;
    for (auto it = row.globalMatch(kassa); it.hasNext();)
        listed << it.next().captured(1).toInt();
    // Comparing the whole list checks the order as well as the content: bon before lade, and no
    // problem of another application.
    QCOMPARE(listed, (QList<int>{c.bon, c.lade}));

    const QString index = Text(site, QStringLiteral("index.html"));
    QVERIFY(index.contains(QLatin1String("<title>Helpdesk Zuid</title>")));
    QVERIFY(index.contains(QStringLiteral("<li><a href=\"appl%1.html\">Kassa</a> <span class=\"qen-telling\">2 problemen, ")
                               .arg(c.kassa)));
    QVERIFY(index.contains(QStringLiteral("<li><a href=\"appl%1.html\">Printer €</a> <span class=\"qen-telling\">2 problemen, ")
                               .arg(c.printer)));
    // No page to link to for an application without problems.
    QVERIFY(index.contains(QLatin1String("<li>Leeg <span class=\"qen-telling\">0 problemen, ")));
    QVERIFY(!QFile::exists(site.PagePath(QStringLiteral("appl%1.html").arg(c.leeg))));
}

void TestModernForm::searchBoxOnlyWithSearch()
{
    for (const bool zoeken : {true, false}) {
        // Each value gets its own site, so a zoeken.html written with search on cannot still be in
        // the folder when search is off.
        SiteFixture site;
        const Content c = Fill(site);
        Store(site, Modern(zoeken));
        QVERIFY(site.Run());
        QCOMPARE(QFile::exists(site.PagePath(QStringLiteral("zoeken.html"))), zoeken);
        // One page of each kind: the index, an application and a problem.
        for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("appl%1.html").arg(c.kassa),
                                    QStringLiteral("qen%1.html").arg(c.bon)}) {
            const QString page = Text(site, name);
            QCOMPARE(page.contains(QLatin1String("<label for=\"qen-q\">Zoekwoorden</label> "
                                                 "<input type=\"search\" id=\"qen-q\" name=\"q\">")),
                     zoeken);
        }
    }
}

void TestModernForm::everyLinkOfTheSiteLeadsToAFileOfIt()
{
    SiteFixture site;
    Fill(site);
    Store(site, Modern());
    QVERIFY(site.Run());
    // The links and sources the program writes; the typed texts hold none here.
    static const QRegularExpression reference(QStringLiteral("(?:href|src|action)=\"([^\"]*)\""));
    int links = 0;
    for (const QString &name : site.runValues.astrUploadFiles) {
        if (!name.endsWith(QLatin1String(".html")))
            continue;
        for (auto it = reference.globalMatch(Text(site, name)); it.hasNext();) {
            const QString target = it.next().captured(1);
            // The outside address and the inline icon have no file in the site folder, so they are
            // neither looked up nor counted.
            if (target.startsWith(QLatin1String("http://www.zorvat.nl/")) || target == QLatin1String("data:,"))
                continue;
            ++links;
            // The part from the question mark on is cut off before the lookup, since a query is
            // not part of the file name.
            QVERIFY2(QFile::exists(site.PagePath(target.section(QLatin1Char('?'), 0, 0))),
                     qPrintable(name + QStringLiteral(" links to ") + target));
        }
    }
    // Without a lower limit the test would also pass if the expression matched nothing.
    QVERIFY(links > 20);
}

void TestModernForm::aChangeOfFormRewritesEveryPage()
{
    SiteFixture site;
    const Content c = Fill(site);
    const QString old = QStringLiteral("qen%1.html").arg(c.oud);
    // Whether the run wrote the problem page of a problem older than the cut-off date.
    const auto rewrote = [&] {
        // The page is deleted first, so its presence after the run can only mean that this run
        // wrote it. After a false result the file is gone, which is why the tests read its text
        // only after a true one.
        QFile::remove(site.PagePath(old));
        if (!site.Run())
            qWarning() << site.feedback.warnings;
        return QFile::exists(site.PagePath(old));
    };
    QVERIFY(rewrote());  // the first run: Verwerking long ago
    QVERIFY(!rewrote());  // nothing changed: only problems changed since
    // A fixed date far in the past, given to all applications, makes it visible afterwards whether
    // a run changed the date of one of them.
    const QDate printerDate(2005, 6, 7);
    site.db->Execute(QStringLiteral("UPDATE Applicatie SET ApplicatieDatum = ?"), {printerDate});
    // Kassa's problems changed since the cut-off, whatever the clock does during the test.
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Datum = ? WHERE ApplicatieID = ?"),
                     {QDate::currentDate().addDays(2), c.kassa});
    Store(site, Modern());
    QVERIFY(rewrote());
    // A page written again for its form is no change of its application.
    QCOMPARE(site.ApplicationDate(c.printer).toDate(), printerDate);
    QVERIFY(site.ApplicationDate(c.kassa).toDate() > printerDate);  // its problems did change
    QVERIFY(Text(site, old).startsWith(QLatin1String("<!DOCTYPE html>")));
    QVERIFY(!rewrote());

    // From here the form stays modern and one setting changes at a time. The header, and then the
    // search box, show on every page, so each change must bring back even the page of the old
    // problem.
    WebsiteSettings website = Modern();
    website.kop = QStringLiteral("<p>Andere kop</p>");
    Store(site, website);
    QVERIFY(rewrote());
    QVERIFY(Text(site, old).contains(QLatin1String("<p>Andere kop</p>")));
    website.zoeken = false;
    Store(site, website);
    QVERIFY(rewrote());
    QVERIFY(!Text(site, old).contains(QLatin1String("qen-q")));
    // The same settings twice in a row leave the old page alone: the run must have remembered what
    // it last wrote with.
    QVERIFY(!rewrote());

    website.vorm = PageForm::Klassiek;
    Store(site, website);
    // The way back counts as a change too, so the old page returns in the classic form.
    QVERIFY(rewrote());
    QVERIFY(Text(site, old).startsWith(QLatin1String("<HTML>")));
    // The classic form is one form, whatever its unused settings hold.
    website.titel = QStringLiteral("Een andere naam");
    Store(site, website);
    QVERIFY(!rewrote());
}

// Each row gives a typed text and the exact text expected on the page. Line breaks become <br>
// only when the text brings no block markup or breaks of its own.
void TestModernForm::lineBreaksOnlyWithoutBlockMarkup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // CRLF, LF and CR each count as one break, so the three breaks between four words give three
    // <br> tags and not four.
    QTest::newRow("lines") << QStringLiteral("een\r\ntwee\ndrie\rvier") << QStringLiteral("een<br>\ntwee<br>\ndrie<br>\nvier");
    QTest::newRow("inline markup") << QStringLiteral("<b>een</b>\n<a href=\"x\">twee</a>")
                                   << QStringLiteral("<b>een</b><br>\n<a href=\"x\">twee</a>");
    QTest::newRow("one line") << QStringLiteral("alleen dit") << QStringLiteral("alleen dit");
    // A break at the very end separates nothing and is dropped, so no empty line follows the text.
    QTest::newRow("trailing break") << QStringLiteral("een\r\n") << QStringLiteral("een");
    QTest::newRow("paragraphs") << QStringLiteral("<p>een</p>\n<p>twee</p>") << QStringLiteral("<p>een</p>\n<p>twee</p>");
    // One <BR> of the typist's own, in capitals, is enough to leave the whole text as typed.
    QTest::newRow("own breaks") << QStringLiteral("een<BR>\ntwee") << QStringLiteral("een<BR>\ntwee");
    // Inside <pre> the browser already shows the line ends, so an added <br> would double them.
    QTest::newRow("pre") << QStringLiteral("<pre>net stop\nnet start</pre>") << QStringLiteral("<pre>net stop\nnet start</pre>");
    QTest::newRow("list") << QStringLiteral("<ul>\n<li>een\n</ul>") << QStringLiteral("<ul>\n<li>een\n</ul>");
    // The space after the tag name must not hide the table.
    QTest::newRow("table") << QStringLiteral("<table ><tr><td>a</td></tr>\n</table>")
                           << QStringLiteral("<table ><tr><td>a</td></tr>\n</table>");
    // The tag name has to match as a whole: <pref> begins with both "p" and "pre" but is neither,
    // so the break is still converted.
    QTest::newRow("word beginning like a tag") << QStringLiteral("<pref>\nx") << QStringLiteral("<pref><br>\nx");
}

void TestModernForm::lineBreaksOnlyWithoutBlockMarkup()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(WithLineBreaks(typed), shown);
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output is included after it.
QTEST_GUILESS_MAIN(TestModernForm)
#include "tst_modernform.moc"

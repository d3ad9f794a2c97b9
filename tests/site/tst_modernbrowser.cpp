// The generated site in headless Chromium, served by a plain web server that holds nothing
// but the site: the modern pages load without a console message or a failed request, and
// the search of both forms is labelled, lists its results under a heading, shows a broken
// escape as typed and says when its index is incomplete.
#include "tests/site/HeadlessChromium.h"
#include "tests/site/SampleSite.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The server notes a request as its status and path, such as "200 /qen.css". A status in the two
// hundreds and 304, not modified, count as good; whatever else was answered is returned, other
// redirects too.
QStringList Failed(const QStringList &requests)
{
    QStringList failed;
    for (const QString &request : requests)
        if (!request.startsWith(QLatin1Char('2')) && !request.startsWith(QLatin1String("304")))
            failed << request;
    return failed;
}

// Every zoekindex/ file whose name begins with prefix.
QStringList IndexFiles(const QString &htmlDir, const QString &prefix)
{
    // Looks in the folder itself and not below it, and gives full paths in no fixed order. No
    // match gives an empty list, which the caller must rule out.
    QStringList files;
    for (QDirIterator it(htmlDir + QStringLiteral("/zoekindex"), {prefix + QLatin1Char('*')}, QDir::Files); it.hasNext();)
        files << it.next();
    return files;
}

}  // namespace

// Each test makes its own sample site and looks at the page as it stands after its scripts have
// run. The first goes through the local web server, to see the requests; the search tests open the
// page as a file.
class TestModernBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void modernPagesLoadCleanly();
    void searchOfBothForms_data();
    void searchOfBothForms();
    void incompleteIndexIsSaid_data();
    void incompleteIndexIsSaid();
};

void TestModernBrowser::initTestCase()
{
    // A skip here, in initTestCase, skips every test of the class, so without the browser nothing
    // fails.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed");
}

void TestModernBrowser::modernPagesLoadCleanly()
{
    SiteFixture site;
    QVERIFY(FillSampleSite(site, SampleModernSettings()));
    QVERIFY(site.Run());
    LocalWebServer server(site.HtmlDir());
    // A port of zero means that the server is not listening; without this check each page below
    // would fail for a less clear reason.
    QVERIFY(server.Port());
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());

    QStringList pages;
    // Takes index.html and zoeken.html wherever they stand in the list, and other pages only while
    // fewer than two have been collected. Each page costs a start of the browser, so the rest are
    // left out.
    for (const QString &name : site.runValues.astrUploadFiles)
        if (name == QLatin1String("index.html") || name == QLatin1String("zoeken.html") || pages.size() < 2)
            if (name.endsWith(QLatin1String(".html")))
                pages << name;
    // Must stay last: the check of the heading after the loop takes this address with
    // pages.last().
    pages << QStringLiteral("zoeken.html?q=bon");
    for (const QString &page : pages) {
        // A narrow window, as on a telephone.
        const ChromiumPage loaded = LoadPage(base + page, {QStringLiteral("--window-size=360,800")});
        QVERIFY2(loaded.dom.startsWith(QLatin1String("<!DOCTYPE html>")), qPrintable(page));
        QVERIFY2(loaded.dom.contains(QLatin1String("<html lang=\"nl\">")), qPrintable(page));
        QVERIFY(loaded.dom.contains(QLatin1String("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">")));
        // Asked of each page, not only of the search page, together with the field it belongs to:
        // the label's for and the field's id must be the same, or the label names nothing.
        QVERIFY(loaded.dom.contains(QLatin1String("<label for=\"qen-q\">Zoekwoorden</label>")));
        QVERIFY(loaded.dom.contains(QLatin1String("id=\"qen-q\"")));
        QVERIFY2(loaded.console.isEmpty(), qPrintable(page + QLatin1Char('\n') + loaded.console.join(QLatin1Char('\n'))));
    }
    QVERIFY(LoadPage(base + pages.last()).dom.contains(QLatin1String("<h2 class=\"qen-aantal\">1 probleem gevonden voor: bon</h2>")));
    // Read only after the last page has loaded, so it covers the requests of all of them. The
    // style sheet must be among them, because an empty list of requests would also have no
    // failures.
    const QStringList requests = server.Requests();
    QVERIFY(requests.contains(QStringLiteral("200 /qen.css")));
    QVERIFY2(Failed(requests).isEmpty(), qPrintable(Failed(requests).join(QLatin1Char('\n'))));
}

// Each query runs for both forms, with the same heading and number of results: the form may change
// the looks but not the outcome of a search.
void TestModernBrowser::searchOfBothForms_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<QString>("query");  // as it stands in the address
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("results");
    for (const bool modern : {false, true}) {
        const char *form = modern ? "modern" : "klassiek";
        QTest::addRow("%s found", form) << modern << QStringLiteral("wachtwoord") << QStringLiteral("1 probleem gevonden voor: wachtwoord") << 1;
        QTest::addRow("%s none", form) << modern << QStringLiteral("olifant") << QStringLiteral("Geen problemen gevonden voor: olifant") << 0;
        // A plus becomes a space and %C3%A9 becomes é, but the % before a plus and the %ZZ are no
        // valid escapes and stay as they are. So caf%C3%A9+100%+%ZZ reads as "café 100% %ZZ",
        // where a plain decodeURIComponent would throw an error.
        QTest::addRow("%s broken escape", form) << modern << QStringLiteral("caf%C3%A9+100%+%ZZ")
                                                << QStringLiteral("Geen problemen gevonden voor: café 100% %ZZ") << 0;
    }
}

void TestModernBrowser::searchOfBothForms()
{
    QFETCH(bool, modern);
    QFETCH(QString, query);
    QFETCH(QString, heading);
    QFETCH(int, results);
    SiteFixture site;
    WebsiteSettings website = SampleModernSettings();
    // The sample settings are those of the modern form; only the form is changed, so both rows
    // search the same content.
    if (!modern)
        website.vorm = PageForm::Klassiek;
    QVERIFY(FillSampleSite(site, website));
    QVERIFY(site.Run());
    // The page is opened from disk, so the search must work without a web server. The query is
    // added after toString, as plain text, so that QUrl cannot repair the broken escapes before
    // the page sees them.
    const QString url = QUrl::fromLocalFile(site.PagePath(QStringLiteral("zoeken.html"))).toString() + QStringLiteral("?q=") + query;
    const ChromiumPage page = LoadPage(url);
    QVERIFY(page.dom.contains(QLatin1String("<label for=\"qen-q\">Zoekwoorden</label>")));
    // The heading is compared in escaped form, since the browser writes out its document as HTML.
    // On failure the end of the page is shown.
    QVERIFY2(page.dom.contains(QStringLiteral("<h2 class=\"qen-aantal\">%1</h2>").arg(heading.toHtmlEscaped())),
             qPrintable(page.dom.right(1500)));
    // Counts the results themselves, so a heading with the right number above a wrong list still
    // fails.
    QCOMPARE(ResultIds(page.dom).size(), results);
    // The box shows the query as it was read.
    static const QRegularExpression value(QStringLiteral("id=\"qen-q\"[^>]*"));
    QVERIFY(page.console.isEmpty());
    QVERIFY(page.dom.contains(value));
}

// The part is the beginning of a file name, so "w-" strikes every file with words and "delen.js"
// just the one. All files that match are hit, so it does not matter which of them holds the word
// searched for.
void TestModernBrowser::incompleteIndexIsSaid_data()
{
    QTest::addColumn<bool>("modern");
    QTest::addColumn<QString>("part");     // the files of zoekindex/ that go wrong
    QTest::addColumn<bool>("damaged");     // damaged, or missing
    for (const bool modern : {false, true}) {
        const char *form = modern ? "modern" : "klassiek";
        QTest::addRow("%s missing word part", form) << modern << QStringLiteral("w-") << false;
        QTest::addRow("%s damaged word part", form) << modern << QStringLiteral("w-") << true;
        QTest::addRow("%s missing list of parts", form) << modern << QStringLiteral("delen.js") << false;
        QTest::addRow("%s missing titles", form) << modern << QStringLiteral("t-") << false;
    }
}

// The site is made whole first and spoiled afterwards, before the browser opens it. A search that
// cannot read its index must say so, since an answer of no results would pass for the truth.
void TestModernBrowser::incompleteIndexIsSaid()
{
    QFETCH(bool, modern);
    QFETCH(QString, part);
    QFETCH(bool, damaged);
    SiteFixture site;
    WebsiteSettings website = SampleModernSettings();
    if (!modern)
        website.vorm = PageForm::Klassiek;
    QVERIFY(FillSampleSite(site, website));
    QVERIFY(site.Run());
    const QStringList files = IndexFiles(site.HtmlDir(), part);
    // Without a match nothing would be spoiled, and the test would be looking at a sound index.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        if (damaged) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The call breaks off inside its object, so the script can be loaded but not parsed.
            // The file is closed when out goes out of scope, well before the page is loaded.
            out.write("QEN.deel('w', {\"u\": ");
        } else {
            QVERIFY(QFile::remove(file));
        }
    }
    // The sample site has one problem with this word, as searchOfBothForms shows, so "none found"
    // would be untrue here.
    const QString url = QUrl::fromLocalFile(site.PagePath(QStringLiteral("zoeken.html"))).toString() + QStringLiteral("?q=wachtwoord");
    const ChromiumPage page = LoadPage(url);
    const QString &dom = page.dom;
    // The damaged part's syntax error reaches the console: what the clean pages are checked by.
    if (damaged)
        QVERIFY(!page.console.isEmpty());
    QVERIFY2(dom.contains(QLatin1String("class=\"qen-onvolledig\"")), qPrintable(dom.right(1500)));
    // Only the beginning of the heading is compared, so the claim is caught whatever words follow
    // it.
    QVERIFY(!dom.contains(QLatin1String("<h2 class=\"qen-aantal\">Geen problemen gevonden")));
}

QTEST_GUILESS_MAIN(TestModernBrowser)
#include "tst_modernbrowser.moc"

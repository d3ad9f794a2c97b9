// The check of typed HTML: typed fragments and what the check finds in them; a run with the
// check on (pages still as typed, one report at the end, every finding in the log); and
// helpqen --check over the whole knowledge base.
#include "app/headless/HeadlessRun.h"
#include "kb/ImageStore.h"
#include "settings/WebsiteSettings.h"
#include "tests/support/ImageSamples.h"
#include "site/HtmlCheck.h"
#include "tests/site/HeadlessOutcome.h"
#include "tests/site/SiteFixture.h"

#include <QtTest>

namespace {

// Each finding becomes its fault number, a space and its text, in the order CheckFragment gives
// them. One comparison of lists therefore checks the kind, the wording and the order together, and
// a fragment without findings gives an empty list.
QStringList Found(const QString &fragment)
{
    QStringList found;
    for (const FragmentFinding &f : CheckFragment(fragment).findings)
        found << QString::number(int(f.fault)) + QLatin1Char(' ') + f.what;
    return found;
}

// Builds an expected entry in the form Found gives, number first and then the text. The two must
// change together, or every row that expects a finding fails.
QString F(HtmlFault fault, const char *what) { return QString::number(int(fault)) + QLatin1Char(' ') + QString::fromUtf8(what); }

}  // namespace

// The tests go from small to large: CheckFragment on one typed text, an HtmlChecker fed by hand, a
// site run through SiteFixture, and the command line on the fixture's folder. The first two need
// no database, so a failure there points at the check itself and not at the run around it.
class TestHtmlCheck : public QObject {
    Q_OBJECT
private slots:
    void fragments_data();
    void fragments();
    void linksToPagesTheSiteLacks_data();
    void linksToPagesTheSiteLacks();
    void linksToPagesTheRunDeleted();
    void runReportsAtItsEndAndWritesAsTyped();
    void runWithoutFindingsSaysNothing();
    void headlessGenerateReportsOnStandardError();
    void checkCommandOverTheWholeKnowledgeBase();
    void checkReportsAnImageTheTableLacks();
};

// The expected list is ordered: first what the fragment closes of the page around it, then what it
// leaves open, innermost tag first.
void TestHtmlCheck::fragments_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("expected");
    using H = HtmlFault;
    QTest::newRow("plain text") << "Herstart de printer." << QStringList{};
    // Names match in any case, so </A> closes <a>. The <li> needs no closer of its own, because
    // </ul> ends it.
    QTest::newRow("balanced markup") << "<b>vet</b> <I>schuin</i> <a href=\"http://x/\">link</A> <ul><li>een</ul>"
                                     << QStringList{};
    // A less-than sign followed by a space or a digit starts no tag, so it is not reported as one
    // without its end.
    QTest::newRow("lone less-than is text") << "a < b en 3<4" << QStringList{};
    // A new <td> ends the cell before it, a new <tr> ends both cell and row, and </table> ends
    // what is still open inside. Only a closer with no opener in the fragment reaches the page's
    // table.
    QTest::newRow("own table, cells closed by the next") << "<table><tr><td>a<td>b<tr><td>c</table>" << QStringList{};
    QTest::newRow("own table closed in full") << "<TABLE><TR><TD>a</TD></TR></TABLE>" << QStringList{};
    // Two findings from one text: </td> has no cell of the fragment to close and so takes the
    // page's, and the <td> after it is then still open at the end.
    QTest::newRow("closes the page's cell") << "tekst</td><td>meer"
                                            << QStringList{F(H::ClosesPageTable, "sluit de tabel van de pagina met </TD>"),
                                                           F(H::LeavesTableOpen, "laat <TD> open")};
    QTest::newRow("closes the page's table") << "klaar</table>"
                                             << QStringList{F(H::ClosesPageTable, "sluit de tabel van de pagina met </TABLE>")};
    QTest::newRow("closes the page's row") << "</TR>"
                                           << QStringList{F(H::ClosesPageTable, "sluit de tabel van de pagina met </TR>")};
    // The </table> already ended the fragment's own row and cell, so the </td> behind it has
    // nothing left here to close. Matching by counting <td> against </td> would miss this.
    QTest::newRow("cell of own table cannot close the page's") << "<table><tr><td>x</table></td>"
                                                               << QStringList{F(H::ClosesPageTable, "sluit de tabel van de pagina met </TD>")};
    QTest::newRow("table left open") << "<table><tr><td>x"
                                     << QStringList{F(H::LeavesTableOpen, "laat <TD> open"), F(H::LeavesTableOpen, "laat <TR> open"),
                                                    F(H::LeavesTableOpen, "laat <TABLE> open")};
    QTest::newRow("bold left open") << "<b>vet" << QStringList{F(H::LeavesMarkupOpen, "laat <B> open")};
    QTest::newRow("link left open") << "<a href=\"qen1.html\">zie" << QStringList{F(H::LeavesMarkupOpen, "laat <A> open")};
    // Repeats of one tag are gathered into one finding with their number, whatever the case they
    // were typed in. A single open tag gets no number.
    QTest::newRow("font twice open") << "<font color=red>a<FONT size=2>b"
                                     << QStringList{F(H::LeavesMarkupOpen, "laat <FONT> open (2 keer)")};
    // The open <li> is not reported, only the <ul> around it.
    QTest::newRow("italic, underline, list") << "<i><u><ul><li>x"
                                             << QStringList{F(H::LeavesMarkupOpen, "laat <UL> open"), F(H::LeavesMarkupOpen, "laat <U> open"),
                                                            F(H::LeavesMarkupOpen, "laat <I> open")};
    // An inline closer without an opener gives no finding, unlike </td>, </tr> and </table>, which
    // would end a part of the page's own table.
    QTest::newRow("stray inline closer is harmless") << "tekst</b></font>" << QStringList{};
    QTest::newRow("open comment") << "tekst <!-- later" << QStringList{F(H::OpenComment, "opent een commentaar (<!--) dat niet met --> sluit")};
    QTest::newRow("closed comment hides tags") << "<!-- </td> <b> -->" << QStringList{};
    // The unended tag is reported once, as such; it does not count as an open <a> as well.
    QTest::newRow("tag without its end") << "zie <a href=\"x\"" << QStringList{F(H::UnendedTag, "heeft een tag <a zonder >")};
    QTest::newRow("greater-than inside a quoted value") << "<a href=\"a>b\">x</a>" << QStringList{};
    // Each closer finds its opener even when that is not the innermost one. Here </b> comes while
    // <i> is still open, and </i> afterwards still matches, so nothing stays open.
    QTest::newRow("misnested inline") << "<b><i>x</b></i>" << QStringList{};
    // This cell is opened by the fragment, so </td> closes that one and takes the open <b> inside
    // it along. Compare "bold left open", where nothing ends the <b>.
    QTest::newRow("bold closed by the page's cell end") << "<td><b>x</td>"
                                                       << QStringList{};
}

void TestHtmlCheck::fragments()
{
    QFETCH(QString, fragment);
    QFETCH(QStringList, expected);
    QCOMPARE(Found(fragment), expected);
}

// The second column holds the link as it was typed, with its case and anything after the name,
// since that is what the message quotes.
void TestHtmlCheck::linksToPagesTheSiteLacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("dead");
    // These two pages exist only because the test function registers problems 1 and 2 under
    // application 7. The row also covers a quoted and an unquoted href.
    QTest::newRow("existing problem and application") << "<a href=\"qen1.html\">a</a> <A HREF=appl7.html>b</A>" << QStringList{};
    QTest::newRow("missing problem") << "<a href=\"qen99.html\">a</a>" << QStringList{"qen99.html"};
    // Application 8 has no problem registered, so it has no page. The #top does not keep the link
    // from being recognised, and it stays in the reported text.
    QTest::newRow("application without problems has no page") << "<a href='appl8.html#top'>a</a>" << QStringList{"appl8.html#top"};
    // The name qen99.html alone is not enough: an address with a scheme and host is left out of
    // the check, even where its last part looks like a page of this site.
    QTest::newRow("other sites are not ours") << "<a href=\"http://elders/qen99.html\">a</a> <a href=\"mailto:x\">m</a>" << QStringList{};
    QTest::newRow("upper case name") << "<a href=\"QEN98.HTML\">a</a>" << QStringList{"QEN98.HTML"};
    QTest::newRow("link in a comment is no link") << "<!-- <a href=\"qen99.html\"> -->" << QStringList{};
}

void TestHtmlCheck::linksToPagesTheSiteLacks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, dead);
    HtmlChecker checker;
    // Registering a problem with its application makes both pages known, qen1.html and appl7.html
    // for this call. The links in the text are judged against these.
    checker.SitePage(1, 7);
    checker.SitePage(2, 7);
    checker.CheckProblem(2, 7, QStringLiteral("Titel"), text, QString());
    QStringList found;
    for (const HtmlFinding &f : checker.Findings()) {
        QCOMPARE(f.fault, HtmlFault::DeadLink);
        // The text reads "verwijst naar qen99.html, een pagina ...". Split at spaces, part 2
        // counted from zero is "qen99.html,", and chopped(1) takes off the comma. This holds only
        // for links without a space, as in all the rows.
        found << f.what.section(QLatin1Char(' '), 2, 2).chopped(1);
    }
    QCOMPARE(found, dead);
}

// A deleted page can be linked from two places, a typed text and the index of applications, and
// both must be found. The link is checked before the deletion is known, so the answer can be
// settled only when Findings is asked for, after the last PageDeleted.
void TestHtmlCheck::linksToPagesTheRunDeleted()
{
    HtmlChecker checker;
    checker.ProblemListed(7, QStringLiteral("Word"), 1, QStringLiteral("Titel"));
    checker.CheckProblem(1, 7, QStringLiteral("Titel"), QStringLiteral("<a href=\"appl8.html\">Excel</a>"), QString());
    checker.ApplicationListed(7, QStringLiteral("Word"));
    checker.ApplicationListed(8, QStringLiteral("Excel"));
    checker.ApplicationListed(9, QStringLiteral("Access"));  // no page, none deleted: as the site always had it
    checker.PageDeleted(QStringLiteral("appl8.html"));
    // Nothing refers to this page, so its deletion gives no finding. The list below would show one
    // if a deletion alone were enough.
    checker.PageDeleted(QStringLiteral("qen5.html"));
    QStringList found;
    for (const HtmlFinding &f : checker.Findings()) {
        QCOMPARE(f.fault, HtmlFault::DeadLink);
        found << f.Text();
    }
    // Text puts the owner and the place in front of what was found. The wording differs from that
    // for a page the site never had, so the reader can tell which of the two happened.
    QCOMPARE(found, (QStringList{
                        QStringLiteral("Probleem 1 \"Titel\": de uitwerking verwijst naar appl8.html, een pagina die deze run heeft verwijderd"),
                        QStringLiteral("Applicatie 8 \"Excel\": de index verwijst naar appl8.html, een pagina die deze run heeft verwijderd")}));
}

void TestHtmlCheck::runReportsAtItsEndAndWritesAsTyped()
{
    SiteFixture site;
    site.AddSettings();
    // These settings switch the check on for the run. Without them the run would have no findings
    // to report.
    QVERIFY(StoreWebsiteSettings(*site.db, WebsiteSettings{false, true}).ok());
    const int app = site.AddApplication(QStringLiteral("Kantoor <b>"));
    // The date is long past on purpose. It lies before the processing date the first run stores,
    // so the second run has no problem page to write.
    const QDate saved(2010, 1, 1);
    // Gives two findings, one in each text: a cell end that closes the page's cell, and a <b> left
    // open.
    const int bad = site.AddProblem(app, QStringLiteral("Printer"), QStringLiteral("stap 1</td>"), QStringLiteral("<b>vet"), saved);
    const int link = site.AddProblem(app, QStringLiteral("Link"), QStringLiteral("<a href=\"qen999.html\">oud</a>"), QString(), saved);
    // These 22 bring the total above the 20 findings that a report lists, so that the closing line
    // with the remainder appears.
    for (int i = 0; i < 22; ++i)
        site.AddProblem(app, QStringLiteral("Open %1").arg(i), QStringLiteral("<i>schuin"), QString(), saved);
    QVERIFY(site.Run());
    QCOMPARE(site.feedback.warnings, QStringList());
    QCOMPARE(site.feedback.reports.size(), 1);
    const QStringList lines = site.feedback.reports.first().split(QLatin1Char('\n'));
    // 1 + 1 + 22 for the problems, 1 for the application's name, the dead link.
    QCOMPARE(lines.first(), QStringLiteral("Electronische vraagbak QEN: De controle van de getypte HTML vond 26 fouten:"));
    // A heading, 20 findings and the closing line. Of the 26 findings 6 are left over, the number
    // that line gives.
    QCOMPARE(lines.size(), 1 + 20 + 1);
    QCOMPARE(lines.at(1), QStringLiteral("Probleem %1 \"Printer\": de uitwerking sluit de tabel van de pagina met </TD>").arg(bad));
    QCOMPARE(lines.at(2), QStringLiteral("Probleem %1 \"Printer\": de oplossing laat <B> open").arg(bad));
    QCOMPARE(lines.last(), QStringLiteral("... en nog 6; alle fouten staan in het logboek."));
    // The log has no limit of 20. The next two findings are looked for there, because the report
    // need not show them.
    QCOMPARE(site.feedback.logLines.size(), 26);
    QVERIFY(site.feedback.logLines.contains(
        QStringLiteral("Controle HTML: Probleem %1 \"Link\": de uitwerking verwijst naar qen999.html, een pagina die de site niet heeft").arg(link)));
    QVERIFY(site.feedback.logLines.contains(QStringLiteral("Controle HTML: Applicatie %1 \"Kantoor <b>\": de naam laat <B> open").arg(app)));
    // Written as typed.
    QVERIFY(site.Page(QStringLiteral("qen%1.html").arg(bad)).contains("<tr><td>stap 1</td></td></tr>\r\n<tr><td><b>vet</td></tr>"));
    // Findings do not keep the run from recording its date, which is yesterday and not today. The
    // second run below depends on it.
    QCOMPARE(site.Setting(QStringLiteral("Verwerking")).toDate(), QDate::currentDate().addDays(-1));

    // A run that writes no problem page checks only what it writes: titles and names.
    site.feedback.reports.clear();
    QVERIFY(site.Run());
    QCOMPARE(site.feedback.reports.size(), 1);
    // The one fault left is the open <b> in the application's name; the titles hold no markup. It
    // also checks the singular, "1 fout" against "26 fouten".
    QVERIFY(site.feedback.reports.first().contains(QLatin1String("vond 1 fout:")));
}

void TestHtmlCheck::runWithoutFindingsSaysNothing()
{
    SiteFixture site;
    site.AddSettings();
    QVERIFY(StoreWebsiteSettings(*site.db, WebsiteSettings{false, true}).ok());
    const int app = site.AddApplication(QStringLiteral("Kantoor"));
    // The link must point to an existing page, which here is the problem's own. That rests on the
    // first problem in a new fixture getting number 1; with another number this would be a dead
    // link and the test would fail.
    site.AddProblem(app, QStringLiteral("Printer"), QStringLiteral("<b>vet</b>"), QStringLiteral("<a href=\"qen1.html\">zelf</a>"));
    QVERIFY(site.Run());
    // No report at all is expected, which is not the same as one report with an empty text.
    QCOMPARE(site.feedback.reports, QStringList());
    QCOMPARE(site.feedback.warnings, QStringList());
}

void TestHtmlCheck::headlessGenerateReportsOnStandardError()
{
    SiteFixture site;
    site.AddSettings();
    QVERIFY(StoreWebsiteSettings(*site.db, WebsiteSettings{false, true}).ok());
    const int app = site.AddApplication(QStringLiteral("Kantoor"));
    const int id = site.AddProblem(app, QStringLiteral("Printer"), QStringLiteral("<table>"), QString());
    // Lets go of the fixture's own database before the program works on the same folder. What the
    // test still needs, the problem's number, was taken before this.
    site.db.reset();
    const HeadlessOutcome o = RunHeadlessOutcome(site.dir.Path(), {QStringLiteral("--generate")});
    // Findings do not make a generating run fail: its status stays 0, where --check gives 1 for
    // them.
    QCOMPARE(o.status, 0);
    // Every line of the report gets the program's name in front, the heading as well as the
    // finding.
    QCOMPARE(o.err, (QStringList{QStringLiteral("helpqen: De controle van de getypte HTML vond 1 fout:"),
                                 QStringLiteral("helpqen: Probleem %1 \"Printer\": de uitwerking laat <TABLE> open").arg(id)}));
    QVERIFY(ReadFileBytes(site.dir.FilePath(QStringLiteral("helpqen.LOG"))).contains("Controle HTML: Probleem"));
}

// The three calls cover the three exit statuses: 0 for no findings, 1 for findings and 2 for a
// command line that is not understood. The texts are dated 1999, to show that the check does not
// pass over old problems.
void TestHtmlCheck::checkCommandOverTheWholeKnowledgeBase()
{
    SiteFixture site;
    site.AddSettings();  // controle stays off: --check checks all the same
    const int app = site.AddApplication(QStringLiteral("Kantoor"));
    const int clean = site.AddProblem(app, QStringLiteral("Goed"), QStringLiteral("<b>x</b>"), QString(), QDate(1999, 1, 1));
    HeadlessOutcome o = RunHeadlessOutcome(site.dir.Path(), {QStringLiteral("--check")});
    QCOMPARE(o.status, 0);
    QCOMPARE(o.out, QStringList());
    QCOMPARE(o.err, QStringList());

    // The first text links to an existing problem and gives nothing. In the second the comment
    // never closes, so the link behind it is no link, and the only finding is the open comment.
    const int bad = site.AddProblem(app, QStringLiteral("Fout"), QStringLiteral("<a href=\"qen%1.html\">ok</a>").arg(clean),
                                    QStringLiteral("<!-- open <a href=appl77.html>x</a>"), QDate(1999, 1, 1));
    // The same link as in the problem before, now outside a comment, is reported. The pair shows
    // that the comment made the difference.
    const int dead = site.AddProblem(app, QStringLiteral("Dood"), QStringLiteral("<a href=appl77.html>x</a>"), QString(),
                                     QDate(1999, 1, 1));
    o = RunHeadlessOutcome(site.dir.Path(), {QStringLiteral("--check")});
    QCOMPARE(o.status, 1);
    // Here the findings go to standard output, without heading or prefix, whereas --generate
    // writes its report to standard error.
    QCOMPARE(o.out, (QStringList{
                        QStringLiteral("Probleem %1 \"Fout\": de oplossing opent een commentaar (<!--) dat niet met --> sluit").arg(bad),
                        QStringLiteral("Probleem %1 \"Dood\": de uitwerking verwijst naar appl77.html, een pagina die de site niet heeft").arg(dead),
                    }));
    // Nothing written.
    QVERIFY(QDir(site.HtmlDir()).entryList(QDir::Files).isEmpty());

    // The knowledge base still has its two faults, so status 2 shows that the unknown option is
    // judged first and is not mistaken for findings.
    o = RunHeadlessOutcome(site.dir.Path(), {QStringLiteral("--check"), QStringLiteral("--frobnicate")});
    QCOMPARE(o.status, 2);
}

// One image is stored and two are referred to, so exactly one finding may come out. It shows that
// the check looks at the numbers in the table and not just at the form of the tag.
void TestHtmlCheck::checkReportsAnImageTheTableLacks()
{
    SiteFixture site;
    site.AddSettings();
    const int app = site.AddApplication(QStringLiteral("Kantoor"));
    const Result<kb::ImageData> image = kb::ImageFromBytes(ImageSamples::Gif(), QString());
    site.db->BeginTrans();
    const int stored = kb::StoreImage(*site.db, *image, 0);
    site.db->CommitTrans();
    // The first text uses the tag the program makes for the stored image. The second asks for the
    // next number, which cannot exist since only one image was stored.
    const int id = site.AddProblem(app, QStringLiteral("Scherm"), kb::ImageTag(stored, *image, QStringLiteral("a.gif")),
                                   QStringLiteral("<IMG SRC=\"afb/%1.png\">").arg(stored + 1), QDate(1999, 1, 1));
    site.db.reset();
    const HeadlessOutcome o = RunHeadlessOutcome(site.dir.Path(), {QStringLiteral("--check")});
    QCOMPARE(o.status, 1);
    // The message names the image by number, without the .png that was typed.
    QCOMPARE(o.out, QStringList{QStringLiteral("Probleem %1 \"Scherm\": de oplossing toont afb/%2, een afbeelding die niet "
                                               "in de tabel Afbeelding staat").arg(id).arg(stored + 1)});
}

QTEST_GUILESS_MAIN(TestHtmlCheck)
#include "tst_htmlcheck.moc"

// The pages a generation run writes, compared byte for byte.
#include "platform/clock/DateForms.h"
#include "site/PageDigest.h"
#include "tests/site/SiteFixture.h"

#include <QDir>
#include <QtTest>
#include <algorithm>

namespace {

// The expected date text comes from DateForms instead of being spelled out here, so the tests
// check which date stands where on a page, not the form of the date itself.
QByteArray ShortDate(const QDate &date)
{
    return DateForms::ShortDate(date).toLatin1();
}

// Builds the expected bytes of one problem page. Each string in the list is an item of its own,
// and line breaks fall between items, so the places where the strings are split belong to the
// expectation: for application 7 the item ending in href=" is followed on a new line by
// appl7.html">. The texts go in as given, without HTML escaping.
QByteArray ProblemPage(const QByteArray &title, const QByteArray &uitwerking, const QByteArray &oplossing,
                       int applicatieId, const QByteArray &applicatieNaam)
{
    return Items({kPaginaHeader, "<tr><td><center><strong> * " + title + " * </strong></center></td></tr>",
                  "<tr><td>" + uitwerking + "</td></tr>", "<tr><td>" + oplossing + "</td></tr>",
                  "<tr><td><center>Terug naar <a href=\"", "appl" + QByteArray::number(applicatieId) + ".html\">",
                  applicatieNaam + "</a></center></td></tr>", kPaginaFooter})
           + CreditFooter();
}

// The start of an application page; a test appends one ApplicationRow for each problem, in the
// expected order, and closes with PageEnd.
QByteArray ApplicationHeading(const QByteArray &naam)
{
    return Items({kPaginaHeader, "<tr><td colspan=2><center><strong> * " + naam + " * </strong></center></td></tr>"});
}

// The title is an item of its own, so it stands between two line breaks, while the date shares an
// item with the tags around it. The Dutch order test searches for a title by these breaks.
QByteArray ApplicationRow(int probleemId, const QByteArray &title, const QDate &datum)
{
    return Items({"<tr><td><A HREF=\"", "qen" + QByteArray::number(probleemId) + ".html\">", title,
                  "</A></td><td align=right>" + ShortDate(datum) + "</td></tr>"});
}

// Takes the footer as an argument because application pages end with kPaginaFooter and the index
// with kIndexFooter. ProblemPage does not use it, since its footer belongs to its own list of
// items.
QByteArray PageEnd(const QByteArray &footer)
{
    return Items({footer}) + CreditFooter();
}

// The header is an argument so that a test can pass an empty one: a missing indexheader still
// counts as an item, and its line break stays in the page.
QByteArray IndexStart(const QByteArray &header)
{
    return Items({header, "<TR><TD WIDTH =10%> </TD><TD WIDTH=70%> </TD><TD WIDTH=10%> </TD></TR>"});
}

// Like ApplicationRow, but with an image cell in front and the date of the application instead of
// that of a problem.
QByteArray IndexRow(int applicatieId, const QByteArray &naam, const QDate &datum)
{
    return Items({"<tr><td><IMG SRC=\"/images/lightball.gif\"></td><td><A HREF=\"",
                  "appl" + QByteArray::number(applicatieId) + ".html\">", naam,
                  "</A></td><td>" + ShortDate(datum) + "</td></tr>"});
}

// Lists plain files only; subdirectories are left out. The explicit sort puts the names in plain
// string order, the same order that expected lists get from QStringList::sort, so the two can be
// compared directly.
QStringList PagesOnDisk(const QString &directory)
{
    QStringList names = QDir(directory).entryList(QDir::Files);
    names.sort();
    return names;
}

// Read once when the program starts, so the expectations agree with each other. Comparing it with
// the stamps a run sets relies on the date not changing between the start and the end of the
// tests.
const QDate kToday = QDate::currentDate();

}  // namespace

// Each test fills a new SiteFixture with settings, applications and problems, runs the generation
// and compares files, upload list, status texts and stored dates with expectations built by the
// helpers above. Qt Test calls a slot whose name ends in _data first, to supply the rows for the
// slot of the same name, so the two names must stay in step.
class TestSitePages : public QObject {
    Q_OBJECT
private slots:
    void emptyTablesGiveOnlyTheIndex();
    void wholeSiteByteForByte();
    void cutOffIsStrict_data();
    void cutOffIsStrict();
    void charactersOutsideTheCodePageBecomeReferences();
    void htmlDirectoryWithOrWithoutSeparator_data();
    void htmlDirectoryWithOrWithoutSeparator();
    void secondRunOnTheSameDay();
    void namesAndTitlesInDutchOrder();
    void applicationPagesAlikeFromTheProblemPagesListing();
};

// Without applications or problems a run still succeeds: it writes the index, reports three zero
// counts and moves the cut-off date.
void TestSitePages::emptyTablesGiveOnlyTheIndex()
{
    SiteFixture f;
    f.AddSettings({{QStringLiteral("indexheader"), QVariant()}});  // no value: an empty item
    QVERIFY(f.Run());

    QCOMPARE(f.feedback.warnings, QStringList());
    QCOMPARE(f.feedback.statuses, QStringList({QStringLiteral("Probleem Pagina's aangemaakt: 0"),
                                               QStringLiteral("Gewijzigde Applicatie Problemen: 0"),
                                               QStringLiteral("Applicaties: 0")}));
    // The exact list shows that busy goes on once and off once; a second switch in either
    // direction would fail here.
    QCOMPARE(f.feedback.busyChanges, QList<bool>({true, false}));
    QCOMPARE(f.runValues.astrUploadFiles.toList(), QStringList({QStringLiteral("index.html")}));
    QCOMPARE(PagesOnDisk(f.HtmlDir()), QStringList({QStringLiteral("index.html")}));
    QCOMPARE(f.Page(QStringLiteral("index.html")), IndexStart("") + PageEnd(kIndexFooter));
    // The new cut-off is yesterday, not today. The comparison with it is strict, so a cut-off of
    // today would skip a problem saved later on the same day.
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kToday.addDays(-1));
}

// Three applications cover the cases: one with a new and an old problem, one without problems, and
// one with a single new problem. The whole text of each page is compared, so order, line breaks
// and footers count as well as contents.
void TestSitePages::wholeSiteByteForByte()
{
    SiteFixture f;
    f.AddSettings();
    // The apostrophes and tags in names and texts must survive storage and reach the pages
    // unchanged; the expectations below contain them literally.
    const int office = f.AddApplication(QStringLiteral("O'Reilly <b>Office</b>"));
    // Has no problems, so it gets no application page and no stamp, but it must still appear in
    // the index with this date.
    const int boekhouding = f.AddApplication(QStringLiteral("Boekhouding"), QDate(2001, 2, 3));
    const int citrix = f.AddApplication(QStringLiteral("Citrix 'Farm'"));
    const int printer = f.AddProblem(office, QStringLiteral("Printer's <i>wachtrij</i> blijft vol"),
                                     QStringLiteral("Regel 1\r\nRegel 2\r\n<b>Regel 3</b>"),
                                     QStringLiteral("Herstart de spooler:\r\n<pre>net stop spooler</pre>"), kToday);
    // Saved before the cut-off: no page of its own this run, still listed on its application's page.
    const int traag = f.AddProblem(office, QStringLiteral("Afdrukken duurt lang"), QString(), QVariant(), QDate(1999, 12, 31));
    // The date is long past but newer than the cut-off, so the problem gets a page. Its
    // application is then stamped with today and not with this date, as the index row below
    // expects.
    const int inloggen = f.AddProblem(citrix, QStringLiteral("Inloggen lukt niet"), QStringLiteral("x"),
                                      QStringLiteral("y"), QDate(2020, 5, 6));
    QVERIFY(f.Run());
    QCOMPARE(f.feedback.warnings, QStringList());

    // Problem pages by application id, application pages by name, the index last.
    QCOMPARE(f.runValues.astrUploadFiles.toList(),
             QStringList({QStringLiteral("qen%1.html").arg(printer), QStringLiteral("qen%1.html").arg(inloggen),
                          QStringLiteral("appl%1.html").arg(citrix), QStringLiteral("appl%1.html").arg(office),
                          QStringLiteral("index.html")}));
    // The upload list is in writing order and the directory listing is sorted, so a sorted copy is
    // compared. Equality shows both that each listed page exists and that no unlisted file was
    // written.
    QStringList expectedFiles = f.runValues.astrUploadFiles.toList();
    expectedFiles.sort();
    QCOMPARE(PagesOnDisk(f.HtmlDir()), expectedFiles);
    // The last count is 3 because it includes Boekhouding, which got no page of its own.
    QCOMPARE(f.feedback.statuses, QStringList({QStringLiteral("Probleem Pagina's aangemaakt: 2"),
                                               QStringLiteral("Gewijzigde Applicatie Problemen: 2"),
                                               QStringLiteral("Applicaties: 3")}));

    QCOMPARE(f.Page(QStringLiteral("qen%1.html").arg(printer)),
             ProblemPage("Printer's <i>wachtrij</i> blijft vol", "Regel 1\r\nRegel 2\r\n<b>Regel 3</b>",
                         "Herstart de spooler:\r\n<pre>net stop spooler</pre>", office, "O'Reilly <b>Office</b>"));
    QCOMPARE(f.Page(QStringLiteral("qen%1.html").arg(inloggen)), ProblemPage("Inloggen lukt niet", "x", "y", citrix, "Citrix 'Farm'"));
    // The rows follow the titles: "Afdrukken" comes before "Printer's", although the printer
    // problem was added first and has the lower id.
    QCOMPARE(f.Page(QStringLiteral("appl%1.html").arg(office)),
             ApplicationHeading("O'Reilly <b>Office</b>") + ApplicationRow(traag, "Afdrukken duurt lang", QDate(1999, 12, 31))
                 + ApplicationRow(printer, "Printer's <i>wachtrij</i> blijft vol", kToday) + PageEnd(kPaginaFooter));
    QCOMPARE(f.Page(QStringLiteral("appl%1.html").arg(citrix)),
             ApplicationHeading("Citrix 'Farm'") + ApplicationRow(inloggen, "Inloggen lukt niet", QDate(2020, 5, 6))
                 + PageEnd(kPaginaFooter));
    // The applications with a changed problem carry today's stamp; the other keeps its date.
    QCOMPARE(f.Page(QStringLiteral("index.html")),
             IndexStart(kIndexHeader) + IndexRow(boekhouding, "Boekhouding", QDate(2001, 2, 3))
                 + IndexRow(citrix, "Citrix 'Farm'", kToday) + IndexRow(office, "O'Reilly <b>Office</b>", kToday)
                 + PageEnd(kIndexFooter));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kToday.addDays(-1));
    // A run must not leave a transaction open on the connection, which the caller goes on using.
    QVERIFY(!f.db->InTransaction());
}

// A problem gets a page when its date is later than the cut-off; an equal date is not enough. With
// a cut-off of 10 March 2020, a problem of the 10th is skipped and one of the 11th is written.
void TestSitePages::cutOffIsStrict_data()
{
    QTest::addColumn<QDate>("cutOff");
    QTest::addColumn<QDate>("saved");
    QTest::addColumn<bool>("getsPage");
    QTest::newRow("on the cut-off day") << QDate(2020, 3, 10) << QDate(2020, 3, 10) << false;
    QTest::newRow("the day after") << QDate(2020, 3, 10) << QDate(2020, 3, 11) << true;
    QTest::newRow("the day before") << QDate(2020, 3, 10) << QDate(2020, 3, 9) << false;
    // A two-digit year would read 2031 as 1931 and give every problem a page.
    QTest::newRow("after 2029, before") << QDate(2031, 6, 1) << QDate(2031, 5, 31) << false;
    QTest::newRow("after 2029, after") << QDate(2031, 6, 1) << QDate(2031, 6, 2) << true;
    // Compared by their last two digits alone, 00 would come before 99 and this problem would be
    // missed.
    QTest::newRow("across a century") << QDate(1999, 12, 31) << QDate(2000, 1, 1) << true;
}

// The decision must show in four places at once: the file on disk, the upload list, the first
// status text and the date of the application.
void TestSitePages::cutOffIsStrict()
{
    QFETCH(QDate, cutOff);
    QFETCH(QDate, saved);
    QFETCH(bool, getsPage);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("Verwerking"), cutOff}});
    const int app = f.AddApplication(QStringLiteral("Outlook"));
    const int problem = f.AddProblem(app, QStringLiteral("Map kwijt"), QStringLiteral("u"), QStringLiteral("o"), saved);
    QVERIFY(f.Run());
    const QString page = QStringLiteral("qen%1.html").arg(problem);
    QCOMPARE(QFile::exists(f.PagePath(page)), getsPage);
    QCOMPARE(f.runValues.astrUploadFiles.toList().contains(page), getsPage);
    QCOMPARE(f.feedback.statuses.value(0), QStringLiteral("Probleem Pagina's aangemaakt: %1").arg(getsPage ? 1 : 0));
    // Only a written page stamps its application.
    QCOMPARE(f.ApplicationDate(app).toDate(), getsPage ? kToday : QDate(2001, 2, 3));
}

// The pages are written in Windows-1252. A character with a place there becomes one byte, such as
// the euro sign as 0x80; the others become decimal references, such as U+0141 as &#321;. The test
// puts such characters in names, titles and both text fields, because each passes through the
// conversion.
void TestSitePages::charactersOutsideTheCodePageBecomeReferences()
{
    SiteFixture f;
    f.AddSettings();
    const int app = f.AddApplication(QStringLiteral("Z\u00fcrich \u2030"));
    const int problem = f.AddProblem(app, QStringLiteral("\u0141\u00f3d\u017a caf\u00e9 \u20ac \u201cquoted\u201d \U0001F600"),
                                     QStringLiteral("na\u00efve\r\n\u0152uvre \u2122"), QStringLiteral("\u4e2d\u6587"));
    QVERIFY(f.Run());
    // The literal is split after \xf3 because a hex escape takes in all hex digits that follow,
    // and the d would become part of it. The last character lies outside the 16-bit range and
    // takes two QChars, yet must give one reference, &#128512;, not two.
    const QByteArray title = "&#321;\xf3" "d&#378; caf\xe9 \x80 \x93quoted\x94 &#128512;";
    const QByteArray naam = "Z\xfcrich \x89";
    QCOMPARE(f.Page(QStringLiteral("qen%1.html").arg(problem)),
             ProblemPage(title, "na\xefve\r\n\x8cuvre \x99", "&#20013;&#25991;", app, naam));
    QCOMPARE(f.Page(QStringLiteral("appl%1.html").arg(app)),
             ApplicationHeading(naam) + ApplicationRow(problem, title, kToday) + PageEnd(kPaginaFooter));
    QCOMPARE(f.Page(QStringLiteral("index.html")), IndexStart(kIndexHeader) + IndexRow(app, naam, kToday) + PageEnd(kIndexFooter));
}

// The names are added in an order that is neither the code point order nor the expected one, so a
// page that kept the order of entry would fail too.
void TestSitePages::namesAndTitlesInDutchOrder()
{
    // The engine orders by code point ("Zebra" before "Ézel"); the pages follow the Dutch
    // alphabet, and the application pages the same order within an application.
    SiteFixture f;
    f.AddSettings();
    QList<int> applications;
    for (const QString &name : {QStringLiteral("Zebra"), QStringLiteral("\u00c9zel"), QStringLiteral("Vast"),
                                QStringLiteral("\u00fcrgent"), QStringLiteral("Ezel")}) {
        applications << f.AddApplication(name);
        // Each application needs a problem of its own to get an application page. The same title
        // everywhere gives the later check on one page a known neighbour.
        f.AddProblem(applications.last(), QStringLiteral("Titel"), QString(), QString());
    }
    // The second name in the list, so this is the accented "Ézel" and not "Ezel".
    const int ezel = applications[1];
    const int enorm = f.AddProblem(ezel, QStringLiteral("\u00c9norm"), QString(), QString());
    const int afdruk = f.AddProblem(ezel, QStringLiteral("afdruk"), QString(), QString());
    QVERIFY(f.Run());

    const QByteArray index = f.Page(QStringLiteral("index.html"));
    // Collects the position of each name in the order expected: Ezel, Ézel, ürgent, Vast, Zebra.
    // The accent only decides between names otherwise alike, and ürgent precedes Vast despite its
    // small letter. The search text includes the line breaks around the item, so it matches a
    // whole link text and not part of one.
    QList<qsizetype> places;
    for (const QByteArray &name : {QByteArray("Ezel"), QByteArray("\xc9zel"), QByteArray("\xfcrgent"), QByteArray("Vast"),
                                   QByteArray("Zebra")})
        places << index.indexOf("\">\r\n" + name + "\r\n</A>");
    // Must come before the order check: a missing name gives -1, and a -1 in first place would
    // still count as sorted.
    QVERIFY2(!places.contains(-1), index.constData());
    QVERIFY2(std::is_sorted(places.begin(), places.end()), index.constData());

    const QByteArray page = f.Page(QStringLiteral("appl%1.html").arg(ezel));
    // Two problems are found by their page names and the third by its title, as its id was not
    // kept. By code point the order would be Titel, afdruk, Énorm; expected is afdruk, Énorm,
    // Titel.
    const qsizetype a = page.indexOf(QStringLiteral("qen%1.html").arg(afdruk).toLatin1());
    const qsizetype e = page.indexOf(QStringLiteral("qen%1.html").arg(enorm).toLatin1());
    const qsizetype t = page.indexOf("\r\nTitel\r\n");
    QVERIFY2(a >= 0 && a < e && e < t, page.constData());
}

// The three ways a directory may be stored; all must lead to the same pages in the same place.
void TestSitePages::htmlDirectoryWithOrWithoutSeparator_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("none") << QString();
    QTest::newRow("slash") << QStringLiteral("/");
    QTest::newRow("backslash") << QStringLiteral("\\");
}

// Whatever the ending, the run values must hold the directory with exactly one forward slash
// behind it, because page names are appended to it directly.
void TestSitePages::htmlDirectoryWithOrWithoutSeparator()
{
    QFETCH(QString, ending);
    SiteFixture f;
    f.AddSettings({{QStringLiteral("htmldirectory"), f.HtmlDir() + ending}});
    // The first application and the first problem in new tables get id 1, which is why the names
    // below can be written out.
    f.AddProblem(f.AddApplication(QStringLiteral("Excel")), QStringLiteral("Formule"), QString(), QString());
    QVERIFY(f.Run());
    QCOMPARE(f.runValues.strHtmlDir, f.HtmlDir() + QLatin1Char('/'));
    QCOMPARE(PagesOnDisk(f.HtmlDir()),
             QStringList({QStringLiteral("appl1.html"), QStringLiteral("index.html"), QStringLiteral("qen1.html")}));
    // Nothing lands beside the program but its own knowledge base (when that is a file).
    QCOMPARE(PagesOnDisk(f.dir.Path()), TestEngine() == dao::Engine::Sqlite ? QStringList({QStringLiteral("dezizor.mdb")})
                                                                            : QStringList());
}

// The first run sets the cut-off to yesterday, so a problem dated today is still newer and is
// written again, while the one from 2010 now falls before it.
void TestSitePages::secondRunOnTheSameDay()
{
    SiteFixture f;
    f.AddSettings();
    const int app = f.AddApplication(QStringLiteral("Excel"));
    const int today = f.AddProblem(app, QStringLiteral("Vandaag"), QString(), QString(), kToday);
    const int earlier = f.AddProblem(app, QStringLiteral("Eerder"), QString(), QString(), QDate(2010, 1, 1));
    QVERIFY(f.Run());
    // Two problem pages, one application page and the index.
    QCOMPARE(f.runValues.astrUploadFiles.size(), 4);
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kToday.addDays(-1));

    // As after publishing: the local pages are gone.
    for (const QString &page : f.runValues.astrUploadFiles)
        QVERIFY(QFile::remove(f.PagePath(page)));
    // The feedback collects texts over both runs; without this the check on the first status would
    // read the count of the first run, which was 2.
    f.feedback.statuses.clear();
    QVERIFY(f.Run());
    // Only the problem saved today is written again; nothing of the longer first list stays.
    QCOMPARE(f.runValues.astrUploadFiles.toList(),
             QStringList({QStringLiteral("qen%1.html").arg(today), QStringLiteral("appl%1.html").arg(app),
                          QStringLiteral("index.html")}));
    QVERIFY(!QFile::exists(f.PagePath(QStringLiteral("qen%1.html").arg(earlier))));
    QCOMPARE(f.feedback.statuses.value(0), QStringLiteral("Probleem Pagina's aangemaakt: 1"));
    // The older problem is still listed although its page was not written again: the list on an
    // application page covers all its problems, not just those of this run.
    QCOMPARE(f.Page(QStringLiteral("appl%1.html").arg(app)),
             ApplicationHeading("Excel") + ApplicationRow(earlier, "Eerder", QDate(2010, 1, 1))
                 + ApplicationRow(today, "Vandaag", kToday) + PageEnd(kPaginaFooter));
    QCOMPARE(f.Setting(QStringLiteral("Verwerking")).toDate(), kToday.addDays(-1));
}

void TestSitePages::applicationPagesAlikeFromTheProblemPagesListing()
{
    // A run whose problem pages read every problem lists them on the application pages
    // from what it read; a run that read fewer asks the engine. Both give the same pages,
    // also for titles alike but for letter case or accents, and for equal titles, which
    // come by Datum and then by id.
    SiteFixture f;
    f.AddSettings();
    // This name and "ezel" below differ only in accent and letter case, so the order of the index
    // is put to the same test as that of the titles.
    const int ezel = f.AddApplication(QStringLiteral("\u00c9zel"));
    const int zebra = f.AddApplication(QStringLiteral("Zebra"));
    const int ezelToo = f.AddApplication(QStringLiteral("ezel"));
    const QDate day(2024, 3, 1);
    f.AddProblem(ezel, QStringLiteral("Printer"), QString(), QString(), day.addDays(2));
    f.AddProblem(ezel, QStringLiteral("printer"), QString(), QString(), day);
    f.AddProblem(ezel, QStringLiteral("Printer"), QString(), QString(), day.addDays(1));
    // Same title and same date as the problem before it, so only the id can decide their order.
    f.AddProblem(ezel, QStringLiteral("Printer"), QString(), QString(), day.addDays(1));
    f.AddProblem(ezel, QStringLiteral("\u00c9norm"), QString(), QString(), day.addDays(3));
    f.AddProblem(ezel, QStringLiteral("enorm"), QString(), QString(), day.addDays(3));
    f.AddProblem(zebra, QStringLiteral("Printer"), QString(), QString(), day);
    f.AddProblem(ezelToo, QStringLiteral("\u00e9\u00e9n"), QString(), QString(), day.addDays(5));
    const int old = f.AddProblem(zebra, QStringLiteral("afdruk"), QString(), QString(), QDate(2005, 1, 1));
    QVERIFY(f.Run());  // every problem is newer than the cut-off
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("qen%1.html").arg(old))));

    const QString other = f.dir.FilePath(QStringLiteral("web2"));
    QVERIFY(QDir().mkpath(other));
    // The first run has moved the cut-off to yesterday, which would leave no problem to write, so
    // it is set back to 2010. That leaves out just the problem of 2005. The new directory keeps
    // the pages of the first run for comparison.
    f.db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?, Verwerking = ?"), {other, QDate(2010, 1, 1)});
    QVERIFY(f.Run());
    QVERIFY(!QFile::exists(other + QStringLiteral("/qen%1.html").arg(old)));  // this run read fewer problems

    // Three application pages and the index. Each application has a problem of 2024, so both runs
    // write all of these pages and stamp all three applications.
    const QStringList pages = QDir(f.HtmlDir()).entryList({QStringLiteral("appl*.html"), QStringLiteral("index.html")});
    QCOMPARE(pages.size(), 4);
    for (const QString &name : pages) {
        // "listed" is the page of the first run and "read" that of the second, which is the order
        // in which both are printed on failure.
        const QByteArray listed = ReadFileBytes(f.PagePath(name));
        const QByteArray read = ReadFileBytes(other + QLatin1Char('/') + name);
        QVERIFY2(PageDigest::SamePage(listed, read), qPrintable(name + QLatin1Char('\n') + listed + QLatin1Char('\n') + read));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSitePages)
#include "tst_sitepages.moc"

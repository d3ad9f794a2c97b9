/*
 * Builds one fixed Dutch help desk site for the browser tests. SampleModernSettings makes the
 * website settings, and FillSampleSite writes the settings row, the applications, their problems
 * and those website settings into the fixture's database. It generates no pages: the caller still
 * has to call Run on the fixture.
 */
#include "tests/site/SampleSite.h"

#include <QtTest>

WebsiteSettings SampleModernSettings(bool zoeken)
{
    // The search switch is the caller's choice; the second switch stays off.
    WebsiteSettings website(zoeken, false);
    website.vorm = PageForm::Modern;
    website.titel = QStringLiteral("Helpdesk Zuid");
    website.kop = QStringLiteral("<p>De vraagbak van de helpdesk: bekende problemen en hun oplossing.</p>");
    website.voet = QStringLiteral("<p>Niet gevonden wat u zocht? Bel de helpdesk op toestel 1234.</p>");
    return website;
}

bool FillSampleSite(SiteFixture &site, const WebsiteSettings &website)
{
    site.AddSettings();
    const int kassa = site.AddApplication(QStringLiteral("Kassasysteem"));
    const int mail = site.AddApplication(QStringLiteral("E-mail"));
    const int printer = site.AddApplication(QStringLiteral("Printers & scanners"));
    // Telefonie gets no problems, so the sample also covers an application with nothing to list;
    // its number is not needed.
    site.AddApplication(QStringLiteral("Telefonie"));
    site.AddProblem(kassa, QStringLiteral("Bon wordt niet afgedrukt"),
                    QStringLiteral("Na het afrekenen komt er geen bon uit de printer.\r\nHet scherm toont geen fout."),
                    QStringLiteral("<p>Controleer of de bonprinter aan staat en papier heeft.</p>\r\n"
                                   "<p>Start daarna de kassa opnieuw:</p>\r\n<pre>kassa --herstart</pre>"));
    site.AddProblem(kassa, QStringLiteral("Lade gaat niet open"), QStringLiteral("De kassalade blijft dicht bij contante betaling."),
                    QStringLiteral("<ol><li>Kijk of de kabel van de lade in de printer zit.</li>"
                                   "<li>Open de lade met de sleutel.</li></ol>"));
    site.AddProblem(mail, QStringLiteral("Wachtwoord verlopen"), QStringLiteral("Outlook vraagt steeds opnieuw om het wachtwoord."),
                    QStringLiteral("Wijzig het wachtwoord via <a href=\"https://example.org/wachtwoord\">de wachtwoordpagina</a>."
                                   "\r\nMeld daarna opnieuw aan."));
    // The markup stands in the title itself, where the other problems have it only in their
    // solution.
    site.AddProblem(mail, QStringLiteral("Bijlage te <b>groot</b>"), QStringLiteral("Een bijlage van meer dan 20 MB wordt geweigerd."),
                    QStringLiteral("Zet het bestand op de gedeelde schijf en stuur een koppeling."));
    // This problem alone has a fixed old date. The others take AddProblem's default, the current
    // day, so their dates change with the day of the test.
    site.AddProblem(printer, QStringLiteral("Scanner vindt geen netwerk"), QStringLiteral("De scanner meldt \"geen verbinding\"."),
                    QStringLiteral("Zet de scanner uit en weer aan; kies daarna het netwerk <i>Kantoor</i>."), QDate(2011, 3, 4));
    const Status stored = StoreWebsiteSettings(*site.db, website);
    // QVERIFY2 leaves its function with a plain return, which does not compile in one that returns
    // bool. The lambda takes that return, the failure is still recorded, and the caller learns of
    // it from the value below.
    [&] { QVERIFY2(stored.ok(), qPrintable(stored.message())); }();
    return stored.ok();
}

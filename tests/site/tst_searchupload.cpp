// The search index published to a real FTP server (pyftpdlib): the first run sends every
// index file, a run after one change only the few whose content changed, and the index
// on the server answers queries as the knowledge base stands.
#include "publish/modHelpQEN.h"
#include "settings/WebsiteSettings.h"
#include "tests/publish/PyFtpServer.h"
#include "tests/site/HeadlessChromium.h"
#include "tests/site/SiteFixture.h"
#include "util/ClassAlgemeenCore.h"

#include <QDir>
#include <QUrl>
#include <QtTest>

namespace {

const QString kUser = QStringLiteral("helpdesk");
const QString kPassword = QStringLiteral("geheim42");

QStringList IndexStores(const QStringList &transcript)
{
    QStringList stored;
    for (const QString &line : transcript)
        if (line.startsWith(QLatin1String("STOR zoekindex/")))
            stored << line.mid(5);
    return stored;
}

}  // namespace

class TestSearchUpload : public QObject {
    Q_OBJECT
private slots:
    void incrementalRunSendsOnlyChangedParts();
};

void TestSearchUpload::incrementalRunSendsOnlyChangedParts()
{
    PyFtpServer server(kUser, kPassword);
    QString error;
    QVERIFY2(server.Start(&error), qPrintable(error));
    // The remote directory is there; its index folder the first run makes.
    QVERIFY(QDir(server.Root()).mkpath(QStringLiteral("www")));

    SiteFixture site;
    site.AddSettings({{QStringLiteral("ftp"), true}, {QStringLiteral("host"), server.HostSetting()},
                      {QStringLiteral("usernaam"), kUser}, {QStringLiteral("wachtwoord"), kPassword},
                      {QStringLiteral("ftpdirectory"), QStringLiteral("\\www")}});
    QVERIFY(StoreWebsiteSettings(*site.db, WebsiteSettings{true, false}).ok());
    const int app = site.AddApplication(QStringLiteral("Kantoor"));
    QList<int> ids;
    for (int i = 0; i < 80; ++i)
        ids << site.AddProblem(app, QStringLiteral("Vraag %1 over de printer").arg(i),
                               QStringLiteral("tekst%1 met woorden als netwerk, schijf en map").arg(i),
                               QStringLiteral("Herstart."), QDate(2012, 3, 4));

    ClassAlgemeenCore objAlgemeen(site.dir.Path(), QStringLiteral("helpqen"));
    modHelpQEN publisher(objAlgemeen);
    FtpTimeouts timeouts;
    timeouts.logOnMs = 60000;
    timeouts.fileMs = 20000;
    publisher.SetTimeouts(timeouts);

    QVERIFY2(site.Run(&publisher), qPrintable(site.feedback.warnings.join(' ')));
    const QStringList first = IndexStores(server.Transcript());
    QVERIFY(first.contains(QStringLiteral("zoekindex/delen.js")));
    QVERIFY(first.contains(QStringLiteral("zoekindex/wijzigingen.js")));
    QStringList onServer = QDir(server.Root() + QStringLiteral("/www/zoekindex")).entryList(QDir::Files);
    QCOMPARE(onServer.size(), first.size());
    // The local copies went once the server had them; what the index was made from is in
    // the knowledge base, nothing of it beside the index or on the server.
    QVERIFY(!QFile::exists(site.PagePath(QStringLiteral("zoekindex/delen.js"))));
    QCOMPARE(QDir(site.PagePath(QStringLiteral("zoekindex"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    auto rows = site.db->OpenRecordset(QStringLiteral("SELECT count(*) FROM ZoekSiteProbleem"));
    QCOMPARE(rows->Value(0).toInt(), 80);
    rows->Close();
    QCOMPARE(QDir(server.Root() + QStringLiteral("/www/zoekindex"))
                 .entryList(QDir::Files | QDir::Hidden)
                 .filter(QRegularExpression(QStringLiteral("^\\."))),
             QStringList());

    // One problem gets a new word and a new title.
    server.ClearTranscript();
    site.db->Execute(QStringLiteral("UPDATE Probleem SET Probleem = 'Scanner', Uitwerking = 'vastgelopen', Datum = ? "
                                    "WHERE ProbleemID = ?"),
                     {QDate::currentDate().toString(Qt::ISODate), ids.at(40)});
    QVERIFY2(site.Run(&publisher), qPrintable(site.feedback.warnings.join(' ')));
    const QStringList second = IndexStores(server.Transcript());
    QVERIFY2(!second.contains(QStringLiteral("zoekindex/delen.js")), qPrintable(second.join(' ')));
    QVERIFY2(second.contains(QStringLiteral("zoekindex/wijzigingen.js")), qPrintable(second.join(' ')));
    QVERIFY2(second.contains(QStringLiteral("zoekindex/t-%1.js").arg(ids.at(40) / 32)), qPrintable(second.join(' ')));
    QVERIFY2(second.size() <= 8 && second.size() * 3 < first.size(), qPrintable(second.join(' ')));

    // A run without changes sends no index file.
    server.ClearTranscript();
    QVERIFY(site.Run(&publisher));
    QCOMPARE(IndexStores(server.Transcript()), QStringList());

    // A part deleted on the server by hand is sent again, and only that one.
    const QString titles = QStringLiteral("zoekindex/t-%1.js").arg(ids.at(3) / 32);
    QVERIFY(QFile::remove(server.Root() + QStringLiteral("/www/") + titles));
    server.ClearTranscript();
    QVERIFY2(site.Run(&publisher), qPrintable(site.feedback.warnings.join(' ')));
    QCOMPARE(IndexStores(server.Transcript()), QStringList{titles});

    // The site as the server holds it answers as the knowledge base stands.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed");
    const QString base = QUrl::fromLocalFile(server.Root() + QStringLiteral("/www/")).toString();
    QCOMPARE(ResultIds(DumpDom(base + QStringLiteral("zoeken.html?q=vastgelopen"))), QList<int>{ids.at(40)});
    QCOMPARE(ResultIds(DumpDom(base + QStringLiteral("zoeken.html?q=tekst40"))), QList<int>{});
    QCOMPARE(ResultTexts(DumpDom(base + QStringLiteral("zoeken.html?q=scan"))), QStringList{QStringLiteral("Scanner - Kantoor")});
}

QTEST_GUILESS_MAIN(TestSearchUpload)
#include "tst_searchupload.moc"

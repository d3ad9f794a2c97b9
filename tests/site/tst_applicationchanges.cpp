// A run makes only the application pages whose inputs changed, and its site is still what a
// full rebuild makes: for changes made outside the program (the sqlite3 shell on the file,
// psql on the server), for a page gone from the folder, and for changes of what every page
// is made from. A run that stops keeps the record for the next. With the site's search, the
// index's title files name the problems a full rebuild names, although the run read only
// the changed applications' rows.
#include "settings/WebsiteSettings.h"
#include "site/GenerateWebSite.h"
#include "site/PageDigest.h"
#include "tests/site/SiteFixture.h"
#include "tests/support/KbRows.h"
#include "tests/support/PostgresServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QDate kLongAgo(2001, 2, 3);

// The application pages and the index of a run, as it listed them for publishing.
QStringList MadeListingPages(const RunValues &values)
{
    static const QRegularExpression listing(QStringLiteral("^(appl\\d+|index)\\.html$"));
    QStringList made = values.astrUploadFiles.toList().filter(listing);
    made.sort();
    return made;
}

QStringList ListingPagesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("appl*.html"), QStringLiteral("index.html")}, QDir::Files,
                                  QDir::Name);
}

}  // namespace

class TestApplicationChanges : public QObject {
    Q_OBJECT
private slots:
    void unchangedSiteMakesOnlyTheIndex();
    void siteEqualsAFullRebuild_data();
    void siteEqualsAFullRebuild();
    void stoppedRunKeepsTheRecord();
    void searchIndexEqualsAFullRebuild_data();
    void searchIndexEqualsAFullRebuild();

private:
    void FirstRun(SiteFixture &f);
    // Word 1, 2 and 46, Excel 3, 4, Access 5 to 45 (title blocks 0 and 1), search on.
    void FirstRunWithSearch(SiteFixture &f);
    // Runs statements on the knowledge base through the engine's own shell.
    QString Outside(SiteFixture &f, const QString &sql);
    // What a full rebuild into a new folder makes of the same knowledge base, compared with
    // the listing pages of f's folder, and of the search index's title files.
    void CompareWithFullRebuild(SiteFixture &f);
};

void TestApplicationChanges::FirstRun(SiteFixture &f)
{
    f.AddSettings();
    const int word = f.AddApplication(QStringLiteral("Word"));
    const int excel = f.AddApplication(QStringLiteral("Excel"));
    const int access = f.AddApplication(QStringLiteral("Access"));
    QCOMPARE((QList<int>{word, excel, access}), (QList<int>{1, 2, 3}));
    f.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("e1"), QStringLiteral("o1"), kLongAgo);
    f.AddProblem(word, QStringLiteral("Opslaan"), QStringLiteral("e2"), QStringLiteral("o2"), kLongAgo);
    f.AddProblem(excel, QStringLiteral("Grafiek"), QStringLiteral("e3"), QStringLiteral("o3"), kLongAgo);
    f.AddProblem(excel, QStringLiteral("Formule"), QStringLiteral("e4"), QStringLiteral("o4"), kLongAgo);
    f.AddProblem(access, QStringLiteral("Tabel"), QStringLiteral("e5"), QStringLiteral("o5"), kLongAgo);
    QVERIFY2(f.Run(), qPrintable(f.feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(MadeListingPages(f.runValues),
             (QStringList{"appl1.html", "appl2.html", "appl3.html", "index.html"}));
    QCOMPARE(KbRows::Scalar(*f.db, QStringLiteral("SELECT count(*) FROM ApplicatieGewijzigd")).toInt(), 0);
}

void TestApplicationChanges::FirstRunWithSearch(SiteFixture &f)
{
    f.AddSettings();
    QVERIFY(StoreWebsiteSettings(*f.db, WebsiteSettings{true, false}).ok());
    const int word = f.AddApplication(QStringLiteral("Word"));
    const int excel = f.AddApplication(QStringLiteral("Excel"));
    const int access = f.AddApplication(QStringLiteral("Access"));
    f.db->BeginTrans();
    f.AddProblem(word, QStringLiteral("Afdrukken"), QStringLiteral("e1"), QStringLiteral("o1"), kLongAgo);
    f.AddProblem(word, QStringLiteral("Opslaan"), QStringLiteral("e2"), QStringLiteral("o2"), kLongAgo);
    f.AddProblem(excel, QStringLiteral("Grafiek"), QStringLiteral("e3"), QStringLiteral("o3"), kLongAgo);
    f.AddProblem(excel, QStringLiteral("Formule"), QStringLiteral("e4"), QStringLiteral("o4"), kLongAgo);
    for (int i = 5; i <= 45; ++i)
        f.AddProblem(access, QStringLiteral("Tabel %1").arg(i), QStringLiteral("e"), QStringLiteral("o"), kLongAgo);
    QCOMPARE(f.AddProblem(word, QStringLiteral("Marges"), QStringLiteral("e46"), QStringLiteral("o46"), kLongAgo), 46);
    f.db->CommitTrans();
    QVERIFY2(f.Run(), qPrintable(f.feedback.warnings.join(QLatin1Char('\n'))));
    QVERIFY(QFile::exists(f.PagePath(QStringLiteral("zoekindex/t-1.js"))));
}

QString TestApplicationChanges::Outside(SiteFixture &f, const QString &sql)
{
    QProcess shell;
    if (TestEngine() == dao::Engine::Postgres)
        shell.start(PostgresServer::Shared().BinDir() + QStringLiteral("/psql"),
                    {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                     f.dir.DatabaseUrl(), QStringLiteral("-c"), sql});
    else
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), f.dir.KnowledgeBasePath(), sql});
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(sql, QString::fromUtf8(shell.readAllStandardError()));
    return QString();
}

void TestApplicationChanges::CompareWithFullRebuild(SiteFixture &f)
{
    const QString fresh = f.dir.FilePath(QStringLiteral("fresh"));
    QVERIFY(QDir().mkpath(fresh));
    f.db->Execute(QStringLiteral("UPDATE Instellingen SET htmldirectory = ?"), {fresh});
    RunValues values;
    RecordingFeedback feedback;
    QVERIFY2(GenerateWebSite(*f.db, values, feedback, nullptr), qPrintable(feedback.warnings.join(QLatin1Char('\n'))));
    const QStringList rebuilt = ListingPagesIn(fresh);
    QCOMPARE(MadeListingPages(values), rebuilt);  // a new folder: every page made
    for (const QString &name : rebuilt)
        QVERIFY2(PageDigest::SamePage(ReadFileBytes(fresh + QLatin1Char('/') + name), ReadFileBytes(f.PagePath(name))),
                 qPrintable(name + QStringLiteral(" differs from the full rebuild's")));
    // The titles and the application names; the words may be in change parts instead.
    const QStringList titleFiles = QDir(fresh + QStringLiteral("/zoekindex"))
                                       .entryList({QStringLiteral("t-*.js"), QStringLiteral("applicaties.js")}, QDir::Files);
    for (const QString &name : titleFiles)
        QVERIFY2(ReadFileBytes(fresh + QStringLiteral("/zoekindex/") + name)
                     == ReadFileBytes(f.PagePath(QStringLiteral("zoekindex/") + name)),
                 qPrintable(name + QStringLiteral(" differs from the full rebuild's")));
    // A page the folder holds beyond these (of an application deleted outside the program)
    // a full run over the folder leaves as well; the same index links to it or not.
}

void TestApplicationChanges::unchangedSiteMakesOnlyTheIndex()
{
    SiteFixture f;
    FirstRun(f);
    QVERIFY(f.Run());
    QCOMPARE(MadeListingPages(f.runValues), QStringList{"index.html"});
    // The program's own edit is recorded as any other.
    f.db->Execute(QStringLiteral("UPDATE Probleem SET Probleem = ? WHERE ProbleemID = 5"), {QStringLiteral("Tabellen")});
    QVERIFY(f.Run());
    QCOMPARE(MadeListingPages(f.runValues), (QStringList{"appl3.html", "index.html"}));
    QVERIFY(ReadFileBytes(f.PagePath(QStringLiteral("appl3.html"))).contains("Tabellen"));
    QVERIFY(f.Run());
    QCOMPARE(MadeListingPages(f.runValues), QStringList{"index.html"});
}

void TestApplicationChanges::siteEqualsAFullRebuild_data()
{
    QTest::addColumn<QString>("edit");  // SQL, or "rm NAME" to remove a page from the folder
    QTest::addColumn<QString>("onServer");  // the same on PostgreSQL where it differs
    QTest::addColumn<QStringList>("made");
    const QStringList all{"appl1.html", "appl2.html", "appl3.html", "index.html"};
    QTest::newRow("title edited, Datum kept")
        << R"(UPDATE "Probleem" SET "Probleem" = 'Afdrukken in kleur' WHERE "ProbleemID" = 1)" << QString()
        << QStringList{"appl1.html", "index.html"};
    // The column compares without regard to case; the page shows the case.
    QTest::newRow("only the letter case of a title")
        << R"(UPDATE "Probleem" SET "Probleem" = 'OPSLAAN' WHERE "ProbleemID" = 2)" << QString()
        << QStringList{"appl1.html", "index.html"};
    QTest::newRow("Datum changed") << R"(UPDATE "Probleem" SET "Datum" = '2003-04-05' WHERE "ProbleemID" = 4)"
                                   << QString() << QStringList{"appl2.html", "index.html"};
    QTest::newRow("problem deleted") << R"(DELETE FROM "Probleem" WHERE "ProbleemID" = 3)" << QString()
                                     << QStringList{"appl2.html", "index.html"};
    QTest::newRow("last problem of an application deleted") << R"(DELETE FROM "Probleem" WHERE "ProbleemID" = 5)"
                                                            << QString() << QStringList{"index.html"};
    QTest::newRow("problem moved") << R"(UPDATE "Probleem" SET "ApplicatieID" = 2 WHERE "ProbleemID" = 1)"
                                   << QString() << QStringList{"appl1.html", "appl2.html", "index.html"};
    QTest::newRow("problem added")
        << R"(INSERT INTO "Probleem" ("ApplicatieID", "Probleem", "Uitwerking", "Oplossing", "Datum") VALUES (3, 'Query', 'u', 'o', '2001-02-03'))"
        << QString() << QStringList{"appl3.html", "index.html"};
    QTest::newRow("application renamed")
        << R"(UPDATE "Applicatie" SET "ApplicatieNaam" = 'Writer' WHERE "ApplicatieID" = 1)" << QString()
        << QStringList{"appl1.html", "index.html"};
    QTest::newRow("application deleted with its problems")
        << R"(DELETE FROM "Probleem" WHERE "ApplicatieID" = 2; DELETE FROM "Applicatie" WHERE "ApplicatieID" = 2)"
        << QString() << QStringList{"index.html"};
    QTest::newRow("page header changed")
        << R"(UPDATE "Instellingen" SET "paginaheader" = '<HTML><BODY>Nieuw<table>')" << QString() << all;
    QTest::newRow("page footer changed") << R"(UPDATE "Instellingen" SET "paginafooter" = '</table>Tot ziens')"
                                         << QString() << all;
    // Nothing records the change then: every page is made.
    QTest::newRow("a trigger dropped, then a title edited")
        << R"(DROP TRIGGER "PaginaProbleemGewijzigd"; UPDATE "Probleem" SET "Probleem" = 'Kleur' WHERE "ProbleemID" = 3)"
        << R"(DROP TRIGGER "PaginaProbleemGewijzigd" ON "Probleem"; UPDATE "Probleem" SET "Probleem" = 'Kleur' WHERE "ProbleemID" = 3)"
        << all;
    QTest::newRow("the record's digest deleted") << R"(DELETE FROM "PaginaStand")" << QString() << all;
    QTest::newRow("an application page removed from the folder")
        << "rm appl2.html" << QString() << QStringList{"appl2.html", "index.html"};
}

void TestApplicationChanges::siteEqualsAFullRebuild()
{
    QFETCH(QString, edit);
    QFETCH(QString, onServer);
    QFETCH(QStringList, made);
    SiteFixture f;
    FirstRun(f);
    if (edit.startsWith(QLatin1String("rm "))) {
        QVERIFY(QFile::remove(f.PagePath(edit.mid(3))));
    } else {
        const QString sql = TestEngine() == dao::Engine::Postgres && !onServer.isEmpty() ? onServer : edit;
        const QString failure = Outside(f, sql);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY2(f.Run(), qPrintable(f.feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(MadeListingPages(f.runValues), made);
    CompareWithFullRebuild(f);
}

void TestApplicationChanges::stoppedRunKeepsTheRecord()
{
    SiteFixture f;
    FirstRun(f);
    const QString failure = Outside(f, R"(UPDATE "Probleem" SET "Probleem" = 'Kleur' WHERE "ProbleemID" = 3)");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The index cannot be written: the run stops after Excel's page.
    const QString index = f.PagePath(QStringLiteral("index.html"));
    QVERIFY(QFile::remove(index));
    QVERIFY(QDir().mkdir(index));
    QVERIFY(!f.Run());
    QCOMPARE(MadeListingPages(f.runValues), (QStringList{"appl2.html", "index.html"}));
    QCOMPARE(KbRows::Scalar(*f.db, QStringLiteral("SELECT ApplicatieID FROM ApplicatieGewijzigd")).toInt(), 2);

    // Excel's page is made again by the next run, which then forgets the change.
    QVERIFY(QDir().rmdir(index));
    QVERIFY2(f.Run(), qPrintable(f.feedback.warnings.join(QLatin1Char('\n'))));
    QVERIFY(MadeListingPages(f.runValues).contains(QStringLiteral("appl2.html")));
    QCOMPARE(KbRows::Scalar(*f.db, QStringLiteral("SELECT count(*) FROM ApplicatieGewijzigd")).toInt(), 0);
    CompareWithFullRebuild(f);
}

void TestApplicationChanges::searchIndexEqualsAFullRebuild_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("made");
    QTest::newRow("title edited, Datum kept")
        << R"(UPDATE "Probleem" SET "Probleem" = 'Afdrukken in kleur' WHERE "ProbleemID" = 1)"
        << QStringList{"appl1.html", "index.html"};
    // Word's other problems are in another title file than the one it leaves.
    QTest::newRow("problem deleted") << R"(DELETE FROM "Probleem" WHERE "ProbleemID" = 46)"
                                     << QStringList{"appl1.html", "index.html"};
    QTest::newRow("problem moved") << R"(UPDATE "Probleem" SET "ApplicatieID" = 2 WHERE "ProbleemID" = 46)"
                                   << QStringList{"appl1.html", "appl2.html", "index.html"};
    QTest::newRow("application renamed")
        << R"(UPDATE "Applicatie" SET "ApplicatieNaam" = 'Writer' WHERE "ApplicatieID" = 2)"
        << QStringList{"appl2.html", "index.html"};
    QTest::newRow("nothing changed") << QString() << QStringList{"index.html"};
}

void TestApplicationChanges::searchIndexEqualsAFullRebuild()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, made);
    SiteFixture f;
    FirstRunWithSearch(f);
    if (!edit.isEmpty()) {
        const QString failure = Outside(f, edit);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY2(f.Run(), qPrintable(f.feedback.warnings.join(QLatin1Char('\n'))));
    QCOMPARE(MadeListingPages(f.runValues), made);
    CompareWithFullRebuild(f);
}

QTEST_GUILESS_MAIN(TestApplicationChanges)
#include "tst_applicationchanges.moc"

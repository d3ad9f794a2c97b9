// bench_search [problems [phases]]: fills a knowledge base (fixed seed; 300 applications, one of them
// with 5,000 problems), then prints
//  - the time to build the search index from nothing,
//  - median and slowest of 100 queries through the program's search, beside the same
//    queries as a LIKE '%word%' scan of the same table in the same run,
//  - the extra time of one save with the index kept in step,
//  - helpqen --search as a whole process,
//  - the window's own queries (at most 500 hits) for common words, prefixes of one to three
//    letters and three common words, beside the same with every hit ranked,
//  - choosing the application of 5,000 problems, and typing a search key by key, in the real
//    main window offscreen, until the box and then the list are drawn.
// phases, comma-separated, picks some of: build, queries, save, process, window (for a
// profiler); all by default. keep leaves the knowledge base behind; postgres (not by default)
// runs the window's queries on a PostgreSQL server started here as well.
#include "app/SearchBox.h"
#include "app/frmHelpQEN.h"
#include "bench/search/SearchFiller.h"
#include "kb/KnowledgeBase.h"
#include "kb/KnowledgeBaseCopy.h"
#include "kb/ProblemStore.h"
#include "kb/Schema.h"
#include "kb/SearchIndex.h"
#include "kb/SearchText.h"
#include "platform/dao/DaoError.h"
#include "platform/clock/DateForms.h"
#include "tests/support/PostgresServer.h"
#include "util/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

double Ms(qint64 ns) { return double(ns) / 1e6; }

struct Figures {
    double median = 0;
    double slowest = 0;
};

Figures Summarise(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return Figures{Ms(ns[ns.size() / 2]), Ms(ns.back())};
}

// 100 queries as users type them: whole words of every frequency, two and three words,
// and words still being typed.
QStringList MakeQueries(const QStringList &vocabulary)
{
    std::mt19937 random(7);
    auto rank = [&](int low, int high) { return vocabulary.at(std::uniform_int_distribution<int>(low, high)(random)); };
    QStringList queries;
    for (int i = 0; i < 40; ++i)
        queries << rank(20, 5000);
    for (int i = 0; i < 25; ++i)
        queries << rank(5, 1000) + QLatin1Char(' ') + rank(5, 3000);
    for (int i = 0; i < 10; ++i)
        queries << rank(5, 500) + QLatin1Char(' ') + rank(5, 500) + QLatin1Char(' ') + rank(5, 2000);
    for (int i = 0; i < 25; ++i) {
        const QString word = rank(10, 5000);
        queries << word.left(std::max(3, int(word.size()) - 2));
    }
    return queries;
}

// The baseline: every word somewhere in the title or texts, as LIKE finds it.
int LikeScan(const QSqlDatabase &connection, const QString &query)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList conditions;
    for (int i = 0; i < words.size(); ++i)
        conditions << QStringLiteral("(Probleem LIKE ? OR Uitwerking LIKE ? OR Oplossing LIKE ?)");
    QSqlQuery scan(connection);
    scan.setForwardOnly(true);
    scan.prepare(QStringLiteral("SELECT ProbleemID FROM Probleem WHERE ") + conditions.join(QStringLiteral(" AND ")));
    for (const QString &word : words)
        for (int column = 0; column < 3; ++column)
            scan.addBindValue(QLatin1Char('%') + word + QLatin1Char('%'));
    scan.exec();
    int rows = 0;
    while (scan.next())
        ++rows;
    return rows;
}

void MeasureQueries(dao::Database &db, const QStringList &vocabulary)
{
    const QStringList queries = MakeQueries(vocabulary);
    std::vector<qint64> searchNs;
    std::vector<qint64> scanNs;
    qint64 hits = 0;
    qint64 scanned = 0;
    QElapsedTimer timer;
    for (const QString &query : queries) {
        timer.start();
        hits += kb::SearchProblems(db, query).size();
        searchNs.push_back(timer.nsecsElapsed());
    }
    for (const QString &query : queries) {
        timer.start();
        scanned += LikeScan(db.Connection(), query);
        scanNs.push_back(timer.nsecsElapsed());
    }
    const Figures search = Summarise(searchNs);
    const Figures scan = Summarise(scanNs);
    std::printf("queries (%d)      : search median %7.2f ms, slowest %7.2f ms   (%lld hits in all)\n",
                int(queries.size()), search.median, search.slowest, hits);
    std::printf("  LIKE scan       :        median %7.2f ms, slowest %7.2f ms   (%lld rows in all)\n", scan.median,
                scan.slowest, scanned);
    std::printf("  scan / search   : %7.0f x on the median\n", scan.median / search.median);
}

// What the window asks while someone types: at most its 500 hits, for the queries that hit
// most: the commonest words, their first letters, and three common words together.
void MeasureWindowQueries(dao::Database &db, const QStringList &vocabulary, const char *engine = "window queries")
{
    std::mt19937 random(11);
    auto common = [&] { return vocabulary.at(std::uniform_int_distribution<int>(0, 30)(random)); };
    QStringList words, prefixes, triples;
    for (int i = 0; i < 20; ++i)
        words << vocabulary.at(i);
    for (int i = 0; i < 10; ++i)
        for (int letters = 1; letters <= 3; ++letters)
            prefixes << vocabulary.at(i).left(letters);
    for (int i = 0; i < 20; ++i)
        triples << common() + QLatin1Char(' ') + common() + QLatin1Char(' ') + common();
    const std::pair<const char *, QStringList> sets[] = {
        {"common words", words}, {"prefixes 1-3", prefixes}, {"three words", triples}};
    // Beside each query the same with every hit ranked (ranked 0), alternated in the same run.
    const auto index = kb::OpenSearchIndex(db);
    for (const auto &[name, queries] : sets) {
        std::vector<qint64> ns, wholeNs;
        qint64 slowestNs = 0;
        QString slowest;
        QElapsedTimer timer;
        for (int round = 0; round < 3; ++round)
            for (const QString &query : queries) {
                const QStringList words = kb::SearchText::QueryWords(query);
                timer.start();
                index->Search(words, SearchBox::kListedHits);
                ns.push_back(timer.nsecsElapsed());
                if (ns.back() > slowestNs) {
                    slowestNs = ns.back();
                    slowest = query;
                }
                timer.start();
                index->Search(words, SearchBox::kListedHits, 0);
                wholeNs.push_back(timer.nsecsElapsed());
            }
        const Figures f = Summarise(ns);
        const Figures w = Summarise(wholeNs);
        std::printf("%-18s: %-13s (%2d x 3, at most %d hits) median %7.2f ms, slowest %7.2f ms (\"%s\");"
                    " every hit ranked: median %7.2f ms, slowest %7.2f ms\n",
                    engine, name, int(queries.size()), int(SearchBox::kListedHits), f.median, f.slowest, qPrintable(slowest),
                    w.median, w.slowest);
    }
}

// The save of a shown problem, with the index kept in step and without (triggers gone).
void MeasureSave(dao::Database &db)
{
    constexpr int kRounds = 41;
    QSqlQuery row(db.Connection());
    row.exec(QStringLiteral("SELECT Applicatie.ApplicatieNaam, Probleem.Probleem, Probleem.Uitwerking, "
                            "Probleem.Oplossing FROM Probleem INNER JOIN Applicatie ON "
                            "Applicatie.ApplicatieID = Probleem.ApplicatieID WHERE ProbleemID = 12345"));
    row.next();
    kb::ProblemTexts texts{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                           row.value(3).toString()};
    row.finish();
    auto saves = [&](int round) {
        texts.solution += QStringLiteral(" extra%1").arg(round);
        QElapsedTimer timer;
        timer.start();
        const kb::SaveOutcome outcome = kb::SaveProblem(db, texts, QStringLiteral("12345"));
        const qint64 ns = timer.nsecsElapsed();
        if (!outcome.stored)
            std::fprintf(stderr, "save failed: %s\n", qPrintable(outcome.message));
        return ns;
    };
    std::vector<qint64> with, without;
    const QStringList triggers{QStringLiteral("ZoekNaInvoegen"), QStringLiteral("ZoekNaWijzigen"),
                               QStringLiteral("ZoekNaVerwijderen")};
    for (int round = 0; round < kRounds; ++round) {
        with.push_back(saves(round));
        for (const QString &trigger : triggers)
            db.Execute(QStringLiteral("DROP TRIGGER ") + trigger);
        without.push_back(saves(round));
        kb::EnsureAddition(db, kb::Addition::Zoeken);
    }
    const Figures a = Summarise(with);
    const Figures b = Summarise(without);
    std::printf("save (%d each)    : with index median %6.2f ms, without %6.2f ms: %+.2f ms\n", kRounds, a.median,
                b.median, a.median - b.median);
}

void MeasureProcess(const QString &programDir, const QString &helpqen, const QStringList &vocabulary)
{
    const QString copy = programDir + QStringLiteral("/helpqen");
    QFile::remove(copy);
    QFile::copy(helpqen, copy);
    std::vector<qint64> ns;
    int lines = 0;
    for (int i = 0; i < 11; ++i) {
        QProcess run;
        QElapsedTimer timer;
        timer.start();
        run.start(copy, {QStringLiteral("--search"), vocabulary.at(100 + 37 * i)});
        run.waitForFinished(60000);
        ns.push_back(timer.nsecsElapsed());
        lines += run.readAllStandardOutput().count('\n');
    }
    const Figures f = Summarise(ns);
    std::printf("helpqen --search  : process median %6.1f ms, slowest %6.1f ms   (11 runs, %d lines)\n", f.median,
                f.slowest, lines);
}

// Until the list has its entries and has drawn them.
qint64 UntilDrawn(QListWidget *list, int count, QElapsedTimer &timer)
{
    while (list->count() != count)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // the delayed layout
    list->viewport()->repaint();
    return timer.nsecsElapsed();
}

void MeasureWindow(const QString &programDir, const SearchFill &fill)
{
    frmHelpQEN window(programDir);
    if (!window.Load()) {
        std::fprintf(stderr, "the window did not load\n");
        return;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    QTest::qWait(50);
    auto *list = window.findChild<QListWidget *>(QStringLiteral("List1"));
    auto *lijst = window.findChild<QPushButton *>(QStringLiteral("Command1_0"));
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("txtZoeken"));
    const int applications = list->count();
    std::vector<qint64> listNs;
    for (int round = 0; round < 7; ++round) {
        lijst->click();
        QElapsedTimer unused;
        unused.start();
        UntilDrawn(list, applications, unused);
        const QList<QListWidgetItem *> found = list->findItems(fill.bigApplication, Qt::MatchExactly);
        QElapsedTimer timer;
        timer.start();
        list->setCurrentItem(found.first());
        listNs.push_back(UntilDrawn(list, fill.bigCount, timer));
    }
    const Figures l = Summarise(listNs);
    std::printf("window list       : %d problems listed and drawn, median %6.1f ms, slowest %6.1f ms\n", fill.bigCount,
                l.median, l.slowest);

    // Common words typed letter by letter, each key until the box has drawn it; then the
    // pause in typing (or Enter) searches, until the hits are drawn.
    auto *searchBox = static_cast<SearchBox *>(box);
    std::vector<qint64> keyNs;
    std::vector<qint64> searchNs;
    int hits = 0;
    // The commonest words that keys of a plain keyboard type.
    QStringList typed;
    for (const QString &word : fill.vocabulary)
        if (typed.size() < 15 && std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128; }))
            typed << word;
    const int kWords = int(typed.size());
    for (const QString &word : typed) {
        searchBox->Leave();
        QCoreApplication::processEvents();
        const int found = int(kb::SearchProblems(window.DbHelp(), word).size());
        const int expected = std::min(found, int(SearchBox::kListedHits));
        box->setFocus();
        for (const QChar letter : word) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(box, letter.toLatin1());
            QCoreApplication::processEvents();
            box->repaint();
            keyNs.push_back(timer.nsecsElapsed());
        }
        QElapsedTimer timer;
        timer.start();
        searchBox->SearchNow();
        searchNs.push_back(UntilDrawn(list, expected, timer));
        hits += found;
    }
    // Typed at a person's pace, so that the pause in typing searches between keys: each key
    // from when it was due (the event loop may be busy with a search) until the box is drawn.
    QStringList paced;
    for (int i = 0; i + 2 < int(typed.size()) && paced.size() < 4; i += 3)
        paced << typed.at(i) << typed.at(i) + QLatin1Char(' ') + typed.at(i + 1) + QLatin1Char(' ') + typed.at(i + 2);
    for (const int intervalMs : {160, 220, 280, 400}) {
        std::vector<qint64> pacedNs;
        for (const QString &query : paced) {
            searchBox->Leave();
            box->setFocus();
            QCoreApplication::processEvents();
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < query.size(); ++i) {
                const qint64 due = qint64(i) * intervalMs * 1000000;
                while (clock.nsecsElapsed() < due)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                QTest::keyClick(box, query.at(i).toLatin1());
                box->repaint();
                pacedNs.push_back(clock.nsecsElapsed() - due);
            }
            QTest::qWait(SearchBox::kPauseMs + 50);
            while (searchBox->Pending())
                QCoreApplication::processEvents();
        }
        const Figures p = Summarise(pacedNs);
        std::printf("window paced      : a key every %d ms (%d keys, words and three words), due to drawn box median %6.2f ms, slowest %6.2f ms\n",
                    intervalMs, int(pacedNs.size()), p.median, p.slowest);
    }
    const Figures k = Summarise(keyNs);
    const Figures s = Summarise(searchNs);
    std::printf("window typing     : key to drawn box (%d keys of %d common words), median %6.2f ms, slowest %6.2f ms\n",
                int(keyNs.size()), kWords, k.median, k.slowest);
    std::printf("window search     : pause or Enter to drawn hits (%d found on average, %d listed at most), median %6.1f ms, slowest %6.1f ms\n",
                hits / kWords, int(SearchBox::kListedHits), s.median, s.slowest);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    DateForms::SetLocaleForTesting(QLocale(QStringLiteral("nl_NL")));
    MsgBox::SetAnswering(true);
    const int problems = argc > 1 ? std::atoi(argv[1]) : 32767;
    const QStringList phases = QString::fromLocal8Bit(argc > 2 ? argv[2] : "build,queries,save,process,window")
                                   .split(QLatin1Char(','));

    QTemporaryDir dir;
    const QString programDir = dir.path();
    if (phases.contains(QStringLiteral("keep"))) {
        dir.setAutoRemove(false);
        std::printf("knowledge base in %s\n", qPrintable(programDir));
    }
    kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(programDir));
    SearchFill fill;
    {
        auto db = kb::OpenKnowledgeBase(programDir);
        QElapsedTimer timer;
        timer.start();
        fill = FillForSearch(*db, 300, problems, std::min(5000, problems / 2), 20261222);
        std::printf("knowledge base    : %d problems over 300 applications, %.1f MB of text, filled in %.1f s\n",
                    fill.problems, double(fill.textBytes) / 1e6, double(timer.nsecsElapsed()) / 1e9);

        std::fflush(stdout);
        timer.restart();
        kb::OpenSearchIndex(*db)->Rebuild();
        std::printf("index from nothing: %8.2f s\n", double(timer.nsecsElapsed()) / 1e9);
        std::printf("file              : %.1f MB with the index\n", double(QFileInfo(db->Path()).size()) / 1e6);
        std::fflush(stdout);

        if (phases.contains(QStringLiteral("queries"))) {
            MeasureQueries(*db, fill.vocabulary);
            MeasureWindowQueries(*db, fill.vocabulary);
        }
        if (phases.contains(QStringLiteral("save")))
            MeasureSave(*db);
    }
    // The same window queries on a PostgreSQL server started here, the knowledge base copied.
    if (phases.contains(QStringLiteral("postgres"))) {
        PostgresServer server(true);
        if (!server.IsRunning()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n", qPrintable(server.Error()));
            return 1;
        }
        const QString url = server.CreateDatabase();
        const Result<QString> copied = kb::CopyKnowledgeBase(kb::KnowledgeBasePath(programDir), url);
        if (!copied) {
            std::fprintf(stderr, "%s\n", qPrintable(copied.message()));
            return 1;
        }
        auto pg = kb::OpenKnowledgeBase(QString(), url);
        kb::OpenSearchIndex(*pg)->CatchUp();
        // As the server's autovacuum would have, soon after the copy.
        QSqlQuery(pg->Connection()).exec(QStringLiteral("ANALYZE"));
        try {
            MeasureWindowQueries(*pg, fill.vocabulary, "PostgreSQL queries");
        } catch (const dao::DaoError &error) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error.Message()));
        }
    }
    if (phases.contains(QStringLiteral("process")))
        MeasureProcess(programDir, QStringLiteral(HELPQEN_PROGRAM), fill.vocabulary);
    if (phases.contains(QStringLiteral("window")))
        MeasureWindow(programDir, fill);
    return 0;
}

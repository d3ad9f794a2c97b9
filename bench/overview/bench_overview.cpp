// bench_overview [applications problems-each]: fills a knowledge base (fixed seed; without
// arguments 300 x 100 = 30,000 problems), then opens the real overview window offscreen as
// F2 does and times it until the list is drawn, beside the baseline of the way it was
// filled before: a list widget given every entry, which measures each one before its
// first paint. Each figure is the median of several opens, with the slowest beside it.
#include "bench/generate/KnowledgeBaseFiller.h"
#include "kb/KnowledgeBase.h"
#include "kb/Schema.h"
#include "kb/Statements.h"
#include "overview/frmLijst.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

const int kRepeats = 7;

struct Timing {
    double medianMs = 0;
    double slowestMs = 0;
};

Timing Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Until the window and its list have been painted once.
void Draw(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

// The overview as it was filled before: every entry handed to a list widget.
// The list's place in the program's window, so both lists have the same width.
QRect listGeometry(0, 0, 312, 212);

double OldOverview(dao::Database &db, QWidget *owner, int *entries, int *scrollRange)
{
    QElapsedTimer timer;
    timer.start();
    auto *window = new QWidget(owner, Qt::Window);
    window->resize(312, 212);
    auto *list = new QListWidget(window);
    list->setGeometry(listGeometry);
    auto rs = db.OpenRecordset(kb::kSqlOverview);
    QStringList lines;
    while (!rs->Eof()) {
        lines << rs->Fields(0).Text() + QLatin1Char(' ') + rs->Fields(1).Text() + QStringLiteral("; ")
                     + rs->Fields(2).Text();
        rs->MoveNext();
    }
    rs->Close();
    list->addItems(lines);
    window->show();
    Draw(window);
    const double ms = timer.nsecsElapsed() / 1e6;
    *entries = list->count();
    *scrollRange = list->horizontalScrollBar()->maximum();
    delete window;
    return ms;
}

double NewOverview(dao::Database &db, QWidget *owner, int *entries, int *scrollRange)
{
    QElapsedTimer timer;
    timer.start();
    frmLijst *window = frmLijst::ShowFor(db, owner);
    Draw(window);
    const double ms = timer.nsecsElapsed() / 1e6;
    *entries = window->List1->model()->rowCount();
    *scrollRange = window->List1->horizontalScrollBar()->maximum();
    listGeometry = window->List1->geometry();
    delete window;
    return ms;
}

// Reading the overview's rows alone, the two ways: three columns through the recordset,
// joined here (as the window read them before), and each entry built by the engine.
double ReadThroughRecordset(dao::Database &db)
{
    QElapsedTimer timer;
    timer.start();
    QStringList entries;
    auto rs = db.OpenRecordset(kb::kSqlOverview);
    for (; !rs->Eof(); rs->MoveNext())
        entries << rs->Value(0).toString() + QLatin1Char(' ') + rs->Value(1).toString() + QStringLiteral("; ")
                       + rs->Value(2).toString();
    rs->Close();
    return timer.nsecsElapsed() / 1e6;
}

double ReadBuiltEntries(dao::Database &db)
{
    QElapsedTimer timer;
    timer.start();
    QStringList entries;
    QSqlQuery query(db.Connection());
    query.setForwardOnly(true);
    query.exec(db.Translate(kb::kSqlOverviewEntries));
    while (query.next())
        entries << query.value(1).toString();
    return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int nApplications = argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const int nProblems = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100;

    QTemporaryDir dir;
    kb::CreateEmptyKnowledgeBase(kb::KnowledgeBasePath(dir.path()));
    auto db = kb::OpenKnowledgeBase(dir.path());
    const FillFigures filled = FillKnowledgeBase(*db, dir.path(), nApplications, nProblems, 1);
    std::printf("overview of %d problems over %d applications\n", filled.problems, filled.applications);

    QWidget owner;
    owner.resize(600, 500);
    owner.show();
    Draw(&owner);

    std::vector<double> oldMs, newMs;
    int oldEntries = 0, newEntries = 0, oldRange = 0, newRange = 0;
    // The first open of each pays for font and cache set-up; it is measured but not counted.
    NewOverview(*db, &owner, &newEntries, &newRange);
    OldOverview(*db, &owner, &oldEntries, &oldRange);
    for (int i = 0; i < kRepeats; ++i) {
        oldMs.push_back(OldOverview(*db, &owner, &oldEntries, &oldRange));
        newMs.push_back(NewOverview(*db, &owner, &newEntries, &newRange));
    }
    const Timing before = Summarise(oldMs);
    const Timing now = Summarise(newMs);
    std::printf("%-34s %10s %10s %9s %14s\n", "", "median ms", "slowest ms", "entries", "scroll range");
    std::printf("%-34s %10.1f %10.1f %9d %14d\n", "F2, frmLijst (the program)", now.medianMs, now.slowestMs, newEntries,
                newRange);
    std::printf("%-34s %10.1f %10.1f %9d %14d\n", "baseline: list widget, every entry", before.medianMs,
                before.slowestMs, oldEntries, oldRange);
    std::printf("speed-up: %.1fx; same scroll range (the widest entry fits whole): %s\n",
                before.medianMs / now.medianMs, oldRange == newRange ? "yes" : "NO");

    std::vector<double> recordsetMs, builtMs;
    for (int i = 0; i < kRepeats; ++i) {  // alternated, so both see the same load
        recordsetMs.push_back(ReadThroughRecordset(*db));
        builtMs.push_back(ReadBuiltEntries(*db));
    }
    const Timing recordset = Summarise(recordsetMs);
    const Timing built = Summarise(builtMs);
    std::printf("reading the rows alone: through the recordset, 3 columns %.1f ms (slowest %.1f); entries built by "
                "the engine %.1f ms (slowest %.1f)\n",
                recordset.medianMs, recordset.slowestMs, built.medianMs, built.slowestMs);
    return 0;
}

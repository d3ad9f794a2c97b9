// bench_history [problems] [versions]: what keeping every version costs, on the file beside
// the program (30,000 problems with 10 versions each by default; fixed seed):
//   - the file's growth beside the bytes of the texts the versions hold;
//   - listing the 100 versions of one problem;
//   - the word difference of two 50 KB texts (a few words changed, and wholly different);
//   - the list of removed problems among them;
//   - one save with history at that size, beside the same save without the triggers.
#include "bench/generate/KnowledgeBaseFiller.h"
#include "kb/History.h"
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "kb/Schema.h"
#include "kb/WordDiff.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median of runs of step, in milliseconds.
double MedianMs(int runs, const std::function<void(int)> &step)
{
    // The run number goes to step, so a step can write something different each time. runs must be
    // at least 1, or there is no middle value to return.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // The element at size / 2 is the exact middle for the odd counts used here: 25 runs give index
    // 12, with twelve times on either side. An even count would give the upper of the middle two.
    return times[times.size() / 2];
}

// Reads a single number: the first column of the first row, or 0 when the statement returns no
// row.
qint64 Value(dao::Database &db, const QString &statement)
{
    auto rs = db.OpenRecordset(statement);
    const qint64 value = rs->Eof() ? 0 : rs->Value(0).toLongLong();
    rs->Close();
    return value;
}

// Appends random words until the text holds at least bytes characters. The words are all ASCII, so
// characters and Latin-1 bytes agree, and the last word can overshoot the length slightly. The
// same seed gives the same text.
QString Words(int bytes, unsigned seed)
{
    static const char *const words[] = {"printer", "Outlook", "herstart", "de", "het", "een", "wachtwoord", "map",
                                        "<B>let op</B>", "verbinding", "netwerk", "instellingen", "kies", "daarna"};
    QRandomGenerator random(seed);
    QString text;
    while (text.size() < bytes)
        text += QString::fromLatin1(words[random.bounded(int(std::size(words)))])
                + (random.bounded(12) == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    return text;
}

// The problem is read once and each run appends its number to that same text, so the solution
// changes with every save but does not grow from run to run. The problem must exist, as shown is
// used without a check. A second call starts from what the first stored last, so after 25 runs its
// texts end in 240, 241 and so on.
double SaveMs(dao::Database &db, int problemId, int runs)
{
    const std::optional<kb::ShownProblem> shown = kb::ReadProblem(db, problemId);
    return MedianMs(runs, [&](int i) {
        kb::SaveProblem(db, {shown->applicationName, shown->title, shown->elaboration,
                             shown->solution + QString::number(i)},
                        QString::number(problemId));
    });
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so becomes the minimum. The minimum of 100 keeps
    // at least one application in the fill, which makes problems / 100 applications of 100
    // problems each: 250 asks for 200 problems.
    const int problems = argc > 1 ? std::max(100, QString::fromLatin1(argv[1]).toInt()) : 30000;
    const int versions = argc > 2 ? std::max(1, QString::fromLatin1(argv[2]).toInt()) : 10;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dezizor.mdb"));
    kb::CreateEmptyKnowledgeBase(file);
    auto db = kb::OpenKnowledgeBase(dir.path());
    const FillFigures filled = FillKnowledgeBase(*db, dir.filePath(QStringLiteral("html")), problems / 100, 100, 7);
    // Both file sizes are taken straight after a VACUUM, so free pages left behind by the fill or
    // the updates do not count as growth.
    db->Execute(QStringLiteral("VACUUM"));
    const qint64 before = QFileInfo(file).size();
    std::printf("knowledge base: %d problems, %lld text characters, file %.1f MB\n", filled.problems,
                static_cast<long long>(filled.textCharacters), before / 1e6);

    // Every problem changed versions times, as outside writers or the program change them.
    QElapsedTimer timer;
    timer.start();
    for (int v = 0; v < versions; ++v)
        db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = Oplossing || ' (%1)'").arg(v));
    db->Execute(QStringLiteral("VACUUM"));
    const qint64 after = QFileInfo(file).size();
    // The cast to BLOB makes length count bytes instead of characters. Without coalesce, one NULL
    // column would make the sum of its row NULL and drop the other texts of that row from the
    // total.
    const qint64 textBytes = Value(*db, QStringLiteral(
        "SELECT sum(length(CAST(coalesce(Probleem, '') AS BLOB)) + length(CAST(coalesce(Uitwerking, '') AS BLOB))"
        " + length(CAST(coalesce(Oplossing, '') AS BLOB)) + length(CAST(coalesce(ApplicatieNaam, '') AS BLOB)))"
        " FROM ProbleemVersie"));
    const qint64 rows = Value(*db, QStringLiteral("SELECT count(*) FROM ProbleemVersie"));
    std::printf("%lld versions written in %.1f s; file grew %.1f MB for %.1f MB of version texts: %.2f times the texts\n",
                static_cast<long long>(rows), timer.elapsed() / 1000.0, (after - before) / 1e6, textBytes / 1e6,
                double(after - before) / double(textBytes));

    // One problem with 100 versions.
    for (int v = versions; v < 100; ++v)
        db->Execute(QStringLiteral("UPDATE Probleem SET Oplossing = Oplossing || ' [%1]' WHERE ProbleemID = 1").arg(v));
    // With the default of 10 versions the loop above makes 90 more changes to problem 1; from 100
    // versions on it makes none. The printed count is what VersionsOf returns.
    int listed = 0;
    const double listMs = MedianMs(21, [&](int) { listed = int(kb::VersionsOf(*db, 1).size()); });
    std::printf("listing %d versions of one problem: %.2f ms (median of 21)\n", listed, listMs);

    const QString text = Words(50 * 1024, 1);
    QString edited = text;
    // Each position comes from a generator seeded with the loop number, so the edits repeat from
    // run to run. A position can fall inside a word, which then splits.
    for (int i = 0; i < 40; ++i)
        edited.insert(int(QRandomGenerator(i).bounded(edited.size())), QStringLiteral(" nieuw "));
    const QString other = Words(50 * 1024, 2);
    int pieces = 0;
    const double diffMs = MedianMs(11, [&](int) { pieces = int(kb::WordDiff(text, edited).size()); });
    const double otherMs = MedianMs(5, [&](int) { kb::WordDiff(text, other); });
    std::printf("word difference of two 50 KB texts: %.2f ms with 40 words added (%d pieces), %.2f ms wholly "
                "different (median of 11 and 5)\n",
                diffMs, pieces, otherMs);

    // The removal list among all those versions: 100 problems removed.
    db->Execute(QStringLiteral("DELETE FROM Probleem WHERE ProbleemID BETWEEN 1000 AND 1099"));
    // Counted from the result, because a smaller knowledge base may have fewer problems in the
    // deleted id range.
    int removedListed = 0;
    const double removedMs = MedianMs(11, [&](int) { removedListed = int(kb::RemovedItems(*db).size()); });
    std::printf("listing %d removed problems among %lld versions: %.2f ms (median of 11)\n", removedListed,
                static_cast<long long>(rows), removedMs);

    // The measurement with history has to come first: the triggers are dropped from the file for
    // good, and any later step would run without them.
    const double withHistory = SaveMs(*db, 2, 25);
    for (const char *trigger : {"VersieNaWijzigen", "VersieNaVerwijderen", "VersieNaHernoemen"})
        db->Execute(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(trigger)));
    const double without = SaveMs(*db, 2, 25);
    std::printf("one save at %d problems: %.2f ms with history, %.2f ms without its triggers (median of 25)\n",
                filled.problems, withHistory, without);
    return 0;
}

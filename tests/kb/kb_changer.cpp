// One copy of the program changing one problem's solution, save after save, until it is
// killed; after each stored save it prints the save's number.
//   kb_changer <program directory or database URL> <problem id>
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "platform/dao/DaoError.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("gebruik: kb_changer <map of URL> <probleem>\n", stderr);
        return 2;
    }
    const QString where = args.at(1);
    std::unique_ptr<dao::Database> db;
    try {
        db = where.contains(QLatin1String("://")) ? kb::OpenKnowledgeBase(QString(), where) : kb::OpenKnowledgeBase(where);
    } catch (const dao::DaoError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    const std::optional<kb::ShownProblem> shown = kb::ReadProblem(*db, args.at(2).toInt());
    if (!shown)
        return 1;
    for (int i = 0;; ++i) {
        // Long texts, so that a kill lands inside a write as often as between two.
        const QString solution = QStringLiteral("v%1 ").arg(i) + QString(20000, QLatin1Char('x'));
        const kb::SaveOutcome outcome =
            kb::SaveProblem(*db, {shown->applicationName, shown->title, shown->elaboration, solution}, args.at(2));
        if (!outcome.stored) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
            return 1;
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

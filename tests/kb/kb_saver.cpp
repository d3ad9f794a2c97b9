// One copy of the program saving problems: opens the knowledge base, waits for the
// agreed moment so that every copy starts together, then saves its problems one by one.
//   kb_saver <program directory or database URL> <count> <tag> <start, ms since the epoch>
// Exit 0 when every save was stored; each failure is one line on stderr.
#include "kb/KnowledgeBase.h"
#include "kb/ProblemStore.h"
#include "platform/dao/DaoError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fputs("gebruik: kb_saver <map of URL> <aantal> <merk> <start>\n", stderr);
        return 2;
    }
    const QString where = args.at(1);
    const bool isUrl = where.contains(QLatin1String("://"));
    const int count = args.at(2).toInt();
    const QString tag = args.at(3);
    const qint64 start = args.at(4).toLongLong();
    std::unique_ptr<dao::Database> db;
    try {
        db = isUrl ? kb::OpenKnowledgeBase(QString(), where) : kb::OpenKnowledgeBase(where);
    } catch (const dao::DaoError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    const qint64 wait = start - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // Every third save goes to the application all copies share, the first of which
        // the copies race to make; the others to an application of this copy's own.
        const QString application = i % 3 == 0 ? QStringLiteral("Gedeeld") : QStringLiteral("Eigen ") + tag;
        const kb::ProblemTexts texts{application, tag + QLatin1Char('-') + QString::number(i),
                                     QStringLiteral("Uitwerking van ") + tag, QStringLiteral("Oplossing")};
        const kb::SaveOutcome outcome = kb::SaveProblem(*db, texts, QString());
        if (!outcome.stored || !outcome.message.isEmpty()) {
            std::fprintf(stderr, "%s %d: %s\n", qPrintable(tag), i, qPrintable(outcome.message));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

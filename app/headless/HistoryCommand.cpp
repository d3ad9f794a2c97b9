// helpqen --history ID: one line per version of the problem, newest first:
// VersieID, time, who, what was done and that version's title, separated by TABs. Exit 0,
// 1 when the problem has no history (or never existed), 2 when the knowledge base cannot
// be read.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/History.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"

int RunHistoryCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    QVector<kb::Version> versions;
    try {
        // Listing writes nothing: a knowledge base that may only be read is listed too.
        auto db = kb::OpenKnowledgeBaseToRead(context.programDir, context.line.databaseUrl);
        versions = kb::VersionsOf(*db, int(context.line.historyId));
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 2;
    }
    if (versions.isEmpty()) {
        feedback.Fail(QStringLiteral("Probleem %1 heeft geen geschiedenis.").arg(context.line.historyId));
        return 1;
    }
    for (const kb::Version &v : versions) {
        // A title is one line; a tab in it would break the columns.
        QString title = v.title;
        title.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const QString line = QStringList{QString::number(v.id), v.time, v.by, v.action, title}.join(QLatin1Char('\t'));
        std::fprintf(context.out, "%s\n", line.toLocal8Bit().constData());
    }
    std::fflush(context.out);
    return 0;
}

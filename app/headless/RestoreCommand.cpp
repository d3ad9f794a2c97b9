// helpqen --restore VERSIEID: makes the version's texts the current ones, a removed problem
// back under its old id, as the window's "Terugzetten" does. Exit 0 when restored, 1 when
// the version is not there or the restore was refused, 2 when the knowledge base cannot
// be opened.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "kb/KnowledgeEdits.h"
#include "platform/dao/DaoError.h"

int RunRestoreCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    std::unique_ptr<dao::Database> db;
    try {
        db = kb::OpenKnowledgeBase(context.programDir, context.line.databaseUrl);
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 2;
    }
    const Result<int> restored = kb::RestoreVersion(*db, context.line.historyId);
    if (!restored) {
        feedback.Fail(restored.message());
        return 1;
    }
    feedback.ShowStatus(QStringLiteral("Versie %1 is teruggezet: probleem %2.").arg(context.line.historyId).arg(*restored));
    return 0;
}

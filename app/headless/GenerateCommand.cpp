// helpqen --generate: the web site made and published without a window.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "site/GenerateWebSite.h"
#include "util/ClassAlgemeenCore.h"

// Opens the knowledge base, stops with exit 1 when it may not be written, then generates the site
// and passes the run a publisher, or null when the context has no factory.
int RunGenerateCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    std::unique_ptr<dao::Database> dbHelp;
    try {
        dbHelp = kb::OpenKnowledgeBase(context.programDir, context.line.databaseUrl);
        if (const Status may = kb::MayWrite(*dbHelp); !may) {
            feedback.Fail(may.message());
            return 1;
        }
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 1;
    }
    ClassAlgemeenCore objAlgemeen(context.programDir, QStringLiteral("helpqen"));
    // Set before the publisher is made and the run starts, because WriteLog drops its text while
    // there is no log.
    feedback.SetLog(&objAlgemeen);
    std::unique_ptr<SitePublisher> publisher = context.makePublisher ? context.makePublisher(objAlgemeen) : nullptr;
    RunValues runValues;
    const bool ok = GenerateWebSite(*dbHelp, runValues, feedback, publisher.get());
    // A warning has already put its reason on the error stream, so this general line is only for a
    // run that failed without one.
    if (!ok && !feedback.Warned())
        feedback.Fail(QStringLiteral("de pagina's zijn niet (alle) gepubliceerd; Verwerking is niet gewijzigd."));
    return ok ? 0 : 1;
}

// helpqen --copy-database FROM TO, without a window.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBaseCopy.h"

// Hands copyFrom and copyTo to kb::CopyKnowledgeBase and turns the result into output: its text as
// status with exit 0, or its message as a failure with exit 1.
int RunCopyDatabaseCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    const Result<QString> copied = kb::CopyKnowledgeBase(context.line.copyFrom, context.line.copyTo);
    if (!copied) {
        feedback.Fail(copied.message());
        return 1;
    }
    feedback.ShowStatus(*copied);
    return 0;
}

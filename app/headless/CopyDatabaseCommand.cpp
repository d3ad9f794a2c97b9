// helpqen --copy-database, without a window.
#include "app/headless/HeadlessRun.h"

int RunCopyDatabaseCommand(const HeadlessContext &context)
{
    std::fputs("helpqen: --copy-database is nog niet beschikbaar.\n", context.err);
    std::fflush(context.err);
    return 2;
}

// helpqen --check, without a window.
#include "app/headless/HeadlessRun.h"

int RunCheckCommand(const HeadlessContext &context)
{
    std::fputs("helpqen: --check is nog niet beschikbaar.\n", context.err);
    std::fflush(context.err);
    return 2;
}

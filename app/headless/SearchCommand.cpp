// helpqen --search, without a window.
#include "app/headless/HeadlessRun.h"

int RunSearchCommand(const HeadlessContext &context)
{
    std::fputs("helpqen: --search is nog niet beschikbaar.\n", context.err);
    std::fflush(context.err);
    return 2;
}

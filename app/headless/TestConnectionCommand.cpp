// helpqen --test-connection, without a window.
#include "app/headless/HeadlessRun.h"

int RunTestConnectionCommand(const HeadlessContext &context)
{
    std::fputs("helpqen: --test-connection is nog niet beschikbaar.\n", context.err);
    std::fflush(context.err);
    return 2;
}

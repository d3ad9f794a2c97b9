#include "app/headless/HeadlessRun.h"

#include <cstdio>
#include <cstring>

bool IsHeadlessRequest(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--generate") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

int RunHeadless(int, char **, const PublisherFactory &)
{
    std::fprintf(stderr, "helpqen: de run zonder vensters is nog niet beschikbaar\n");
    return 1;
}

// helpqen's run without windows on its own, for the tests: the same entry the program's
// main calls, without a publisher.
#include "app/headless/HeadlessRun.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return RunHeadless(argc, argv, ParseCommandLine(arguments), PublisherFactory());
}

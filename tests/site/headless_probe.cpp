// helpqen's run without windows on its own, for the tests: the same entry the program's
// main calls, without a publisher.
#include "app/headless/HeadlessRun.h"

int main(int argc, char **argv)
{
    return RunHeadless(argc, argv, PublisherFactory());
}

// Prints the processor time that Pause(2) takes while the program waits, beside a wait of
// the same length that polls the clock and handles pending events in a tight loop.
#include "util/ClassAlgemeenCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figure {
    double wall;
    double cpu;
    int ticks;
};

// A 10 ms timer stands for the socket events that arrive during a real pause.
template <class Wait>
Figure Measure(Wait wait)
{
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    QElapsedTimer clock;
    const double cpuBefore = CpuSeconds();
    clock.start();
    wait();
    return Figure{clock.nsecsElapsed() / 1e9, CpuSeconds() - cpuBefore, ticks};
}

void Print(const char *what, const Figure &f)
{
    std::printf("%-34s wall %.3f s  cpu %.4f s (%.2f %%)  events handled %d\n", what, f.wall, f.cpu,
                100.0 * f.cpu / f.wall, f.ticks);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ClassAlgemeenCore objAlgemeen(QDir::tempPath(), QStringLiteral("bench_pause"));

    const Figure pause = Measure([&] { objAlgemeen.Pause(2.0f); });
    const Figure polling = Measure([] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000)
            QCoreApplication::processEvents();
    });
    Print("Pause(2)", pause);
    Print("baseline: polling wait of 2 s", polling);
    return 0;
}

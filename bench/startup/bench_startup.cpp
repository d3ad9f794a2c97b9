// bench_startup [runs [other helpqen]]: starts helpqen runs times (41 by default) for each of
// --help and --search on an empty knowledge base, and prints median and slowest from start
// to exit. Beside it the same program with Qt's widget and GUI libraries loaded as well
// (LD_PRELOAD), which is what every start cost while the program linked them; and, when
// given, another build of helpqen (an older one) measured the same way, alternated.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Program {
    const char *name;
    QString path;
    QString preload;
    std::vector<qint64> ns[2];
};

qint64 RunOnce(const Program &program, const QStringList &arguments)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    if (!program.preload.isEmpty())
        env.insert(QStringLiteral("LD_PRELOAD"), program.preload);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    run.start(program.path, arguments);
    run.waitForFinished(60000);
    const qint64 ns = timer.nsecsElapsed();
    run.readAllStandardOutput();
    return ns;
}

double Ms(qint64 ns) { return double(ns) / 1e6; }

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    QTemporaryDir dir;
    // Each program in a folder of its own, beside an empty knowledge base.
    const auto place = [&](const QString &from, const QString &name) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QFile::copy(from, folder + QStringLiteral("/helpqen"));
        QFile::copy(QStringLiteral(HELPQEN_TEMPLATE), folder + QStringLiteral("/dezizor.mdb"));
        QFile(folder + QStringLiteral("/dezizor.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return folder + QStringLiteral("/helpqen");
    };
    const QString lib = QStringLiteral("/usr/lib/x86_64-linux-gnu/");
    std::vector<Program> programs;
    programs.push_back({"this build", place(QStringLiteral(HELPQEN_PROGRAM), QStringLiteral("new")), QString(), {}});
    programs.push_back({"+ window libraries", programs.front().path,
                        lib + QStringLiteral("libQt6Widgets.so.6:") + lib + QStringLiteral("libQt6Gui.so.6:") + lib
                            + QStringLiteral("libQt6PrintSupport.so.6"),
                        {}});
    if (argc > 2)
        programs.push_back({"other build", place(QString::fromLocal8Bit(argv[2]), QStringLiteral("other")), QString(), {}});
    const QStringList options[2] = {{QStringLiteral("--help")}, {QStringLiteral("--search"), QStringLiteral("printer")}};
    for (int i = 0; i < runs; ++i)
        for (int o = 0; o < 2; ++o)
            for (Program &program : programs)
                program.ns[o].push_back(RunOnce(program, options[o]));
    for (Program &program : programs)
        for (int o = 0; o < 2; ++o) {
            std::vector<qint64> &ns = program.ns[o];
            std::sort(ns.begin(), ns.end());
            std::printf("helpqen %-16s %-20s: median %6.2f ms, slowest %6.2f ms (%d runs)\n",
                        qPrintable(options[o].join(QLatin1Char(' '))), program.name, Ms(ns[ns.size() / 2]),
                        Ms(ns.back()), runs);
        }
    return 0;
}

// The overview window on a real X server with a real window manager: opens a main window
// and its overview over the knowledge base in the directory given, and reports what a
// test cannot see from outside: the list's place at first open and after a resize, and
// the two windows' ids. Each report is one line on standard output; the probe ends when
// its standard input closes.
#include "kb/KnowledgeBase.h"
#include "overview/frmLijst.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {

void Report(const char *what, const QRect &r)
{
    std::printf("%s %d %d %d %d\n", what, r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    auto db = kb::OpenKnowledgeBase(QString::fromLocal8Bit(argv[1]));
    QWidget main;
    main.setWindowTitle(QStringLiteral("probe main"));
    main.resize(500, 400);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        return 3;
    QTest::qWait(300);
    frmLijst *overview = frmLijst::ShowFor(*db, &main);
    if (!overview || !QTest::qWaitForWindowExposed(overview))
        return 4;
    QTest::qWait(500);  // the window manager's frame report has long arrived
    Report("client", overview->rect());
    Report("first", overview->List1->geometry());
    const QSize size = overview->size();
    overview->resize(size + QSize(60, 40));
    QTest::qWait(300);
    overview->resize(size);
    QTest::qWait(300);
    Report("after", overview->List1->geometry());
    std::printf("main %llu\nlijst %llu\n", static_cast<unsigned long long>(main.winId()),
                static_cast<unsigned long long>(overview->winId()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// helpqen: the electronic question box of the help desk.
#include "app/frmHelpQEN.h"
#include "app/headless/HeadlessRun.h"
#include "publish/modHelpQEN.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const PublisherFactory makePublisher = [](ClassAlgemeenCore &objAlgemeen) -> std::unique_ptr<SitePublisher> {
        return std::make_unique<modHelpQEN>(objAlgemeen);
    };
    if (IsHeadlessRequest(argc, argv))
        return RunHeadless(argc, argv, makePublisher);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    frmHelpQEN window(QCoreApplication::applicationDirPath());
    if (!window.Load())
        return 1;
    window.SetPublisher(makePublisher(window.ObjAlgemeen()));
    window.show();
    return app.exec();
}

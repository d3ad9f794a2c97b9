// helpqen: the electronic question box of the help desk.
#include "app/frmHelpQEN.h"
#include "app/headless/HeadlessRun.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (IsHeadlessRequest(argc, argv))
        return RunHeadless(argc, argv, PublisherFactory());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("helpqen"));
    frmHelpQEN window(QCoreApplication::applicationDirPath());
    if (!window.Load())
        return 1;
    window.show();
    return app.exec();
}

#include "app/cli/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

QString NoDisplayReason(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "-display") == 0)
            return {};
    return QStringLiteral(
        "helpqen: het hoofdvenster heeft een beeldscherm nodig, en er is er geen (DISPLAY en WAYLAND_DISPLAY zijn niet "
        "gezet; over ssh: ssh -X).\n"
        "Elke optie werkt zonder beeldscherm, bijvoorbeeld helpqen --generate of helpqen --search WOORDEN; "
        "helpqen --help toont ze alle.\n");
}

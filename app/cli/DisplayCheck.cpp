/*
 * Decides from environment variables, arguments and installed plugin files whether a window can
 * open, without starting Qt's GUI. The checks go from an X display or a chosen platform to
 * Wayland, which counts only with its plugin; the first that holds gives the empty text.
 */
#include "app/cli/DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>
#include <cstring>

namespace {

// Qt talks Wayland only through its plugin, a package of its own (qt6-wayland); without it
// a Wayland session without XWayland is no display to Qt.
bool QtSpeaksWayland()
{
    // Skipping empty parts matters: an unset variable would otherwise add an empty folder and so
    // search /platforms at the root.
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : folders)
        if (!QDir(folder + QStringLiteral("/platforms")).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return true;
    return false;
}

}  // namespace

QString NoDisplayReason(int argc, char **argv)
{
    // A variable set to the empty text counts as not set.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    // Only the presence of the option counts here; its value is left to Qt.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "-display") == 0)
            return {};
    const QString instead = QStringLiteral(
        "Elke optie werkt zonder beeldscherm, bijvoorbeeld helpqen --generate of helpqen --search WOORDEN; "
        "helpqen --help toont ze alle.\n");
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (QtSpeaksWayland())
            return {};
        return QStringLiteral("helpqen: het hoofdvenster heeft een beeldscherm nodig; er is alleen Wayland "
                              "(WAYLAND_DISPLAY) en de Wayland-ondersteuning van Qt ontbreekt (pakket qt6-wayland), "
                              "of start XWayland (DISPLAY).\n")
               + instead;
    }
    return QStringLiteral("helpqen: het hoofdvenster heeft een beeldscherm nodig, en er is er geen (DISPLAY en "
                          "WAYLAND_DISPLAY zijn niet gezet; over ssh: ssh -X).\n")
           + instead;
}

#include "util/QtDutch.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

Status InstallQtDutch(QCoreApplication &app)
{
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    // qtbase holds the texts of the widgets, the dialogs and their buttons.
    if (!translator->load(QStringLiteral("qtbase_nl"), directory)) {
        delete translator;
        return Failure{QStringLiteral("Qt's Nederlandse vertaling (qtbase_nl.qm) staat niet in %1").arg(directory)};
    }
    QCoreApplication::installTranslator(translator);
    return {};
}

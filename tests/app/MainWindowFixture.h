#pragma once
// The main window as the window tests drive it: opened and shown beside a knowledge base,
// its controls found by name, its list read as the user sees it.
#include "app/frmHelpQEN.h"

#include <QListWidget>
#include <QStringList>
#include <QtTest>
#include <memory>

namespace MainWindowFixture {

// The named control; the test cannot go on without it.
template <typename T>
T *Control(const QWidget &window, const QString &name)
{
    T *control = window.findChild<T *>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

// Loads the window on the knowledge base in programDir, shows it and waits until it is
// active. False when it did not load or never became active.
inline bool Open(std::unique_ptr<frmHelpQEN> &window, const QString &programDir)
{
    window = std::make_unique<frmHelpQEN>(programDir);
    if (!window->Load())
        return false;
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

// The entries of List1, top to bottom.
inline QStringList Entries(const QWidget &window)
{
    QStringList entries;
    auto *list = Control<QListWidget>(window, QStringLiteral("List1"));
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

}  // namespace MainWindowFixture

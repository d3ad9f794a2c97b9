/*
 * Brings a window back, clearing only its minimised state so that maximised survives.
 */
#include "util/OwnedWindow.h"

void BringForward(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

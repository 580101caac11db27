#include "uWindowHelpers.h"

void CenterOver(QWidget* window, const QRect& area) {
    window->move(area.center() - window->rect().center());
}

void BringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

/*
 * Handles Escape by closing the window, and Return or keypad Enter by clicking the default button.
 * Other keys return false for the caller to handle.
 */
#include "uWindowKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

bool HandleWindowKey(QWidget* window, QKeyEvent* event, QAbstractButton* defaultButton) {
    switch (event->key()) {
    case Qt::Key_Escape:
        window->close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        defaultButton->click();
        return true;
    default:
        return false;
    }
}

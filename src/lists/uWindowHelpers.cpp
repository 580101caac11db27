#include "uWindowHelpers.h"

void CenterOver(QWidget* window, const QRect& area) {
    window->move(area.center() - window->rect().center());
}

void BringToFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The text never widens the label: it is shortened to the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TElidedLabel::SetFullText(const QString& text) {
    FFullText = text;
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == FFullText ? QString() : FFullText);
}

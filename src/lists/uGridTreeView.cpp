#include "uGridTreeView.h"

#include "uGridView.h"
#include "uVirtualTreeHelper.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TGridTreeView::TGridTreeView(TVirtualTreeAdapter& adapter, QWidget* parent) : QTreeView(parent) {
    AttachGridView(this, &adapter);
}

void TGridTreeView::focusInEvent(QFocusEvent* event) {
    const bool hadFocusedRow = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // The base view has just made the first row current; gaining the focus chooses no row.
    if (!hadFocusedRow && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
    viewport()->update();
}

void TGridTreeView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void TGridTreeView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // The list that has the keyboard shows it, with a focused row or without one.
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight).darker(160), 1, Qt::DotLine));
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void TGridTreeView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_End:
        // The base view goes to the first row when none is current; End goes to the last.
        if (!currentIndex().isValid() && model()->rowCount() > 0) {
            const QModelIndex first = moveCursor(MoveHome, Qt::NoModifier);
            setCurrentIndex(first.siblingAtRow(model()->rowCount() - 1));
            return;
        }
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentIndex().isValid() && event->modifiers() == Qt::NoModifier) {
            emit EditRequested();
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Scrolls a page without choosing a row; with Ctrl the key goes on to the page control.
        if (event->modifiers() == Qt::NoModifier) {
            verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp ? QAbstractSlider::SliderPageStepSub
                                                                              : QAbstractSlider::SliderPageStepAdd);
            return;
        }
        break;
    default:
        break;
    }
    // Letters (search), Space, Ctrl+Tab and the rest go to the parent: the page control switches tabs on Ctrl+Tab.
    event->ignore();
}

QModelIndex TGridTreeView::RowIndexAt(QPoint pos) const {
    const int columnsEnd = header()->length() - header()->offset();
    if (pos.x() >= columnsEnd && columnsEnd > 0)
        pos.setX(columnsEnd - 1);
    return indexAt(pos);
}

void TGridTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    // Right of the last column the row is marked under the pointer all the same: a click there chooses it.
    if (const QModelIndex row = RowIndexAt(event->position().toPoint());
        row.isValid() && !indexAt(event->position().toPoint()).isValid())
        setCurrentIndex(row);
}

void TGridTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The press before it has focused the row under the pointer, or none below the rows.
    const bool onRow = RowIndexAt(event->position().toPoint()).isValid();
    QTreeView::mouseDoubleClickEvent(event);
    if (onRow)
        emit EditRequested();
    else
        emit AddRequested();
}

void TGridTreeView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with a button held does not carry the focused row along; a click chooses the row pressed.
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
    else
        event->accept();
}

QItemSelectionModel::SelectionFlags TGridTreeView::selectionCommand(const QModelIndex&, const QEvent*) const {
    // The view never selects by itself: the adapter selects exactly the focused row, so the highlight always marks
    // the row a command acts on (a Ctrl+click or a drag cannot separate the two).
    return QItemSelectionModel::NoUpdate;
}

/*
 * Small builders for context menus. MenuIcon maps an index to a standard icon of the style. Item
 * adds a named action whose handler runs through RunGuarded. PopupOn opens a menu on right-click.
 * GreyWithoutRows enables or disables actions each time the menu is about to show, based on
 * whether the list has a focused row or any rows.
 */
#include "uMenuHelper.h"

#include "uMessages.h"
#include "uVirtualTreeHelper.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

QIcon MenuIcon(const QStyle* style, int index) {
    // The index must be 0 to 7.
    static const QStyle::StandardPixmap kPictures[] = {
        QStyle::SP_MediaVolume,   QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_TrashIcon,     QStyle::SP_DialogApplyButton,   QStyle::SP_DialogCancelButton,
        QStyle::SP_BrowserReload, QStyle::SP_ComputerIcon};
    return style->standardIcon(kPictures[index]);
}

QAction* Item(QMenu* menu, const QString& name, const QString& caption, int icon, std::function<void()> handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (icon >= 0)
        action->setIcon(MenuIcon(menu->style(), icon));
    // The handler is moved into the lambda. The connection has the menu as context, so it ends
    // with the menu.
    QObject::connect(action, &QAction::triggered, menu, [handler = std::move(handler)] { RunGuarded(handler); });
    return action;
}

void PopupOn(QWidget* owner, QWidget* area, QMenu* menu) {
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point is mapped to screen coordinates through area, which is where the menu appears.
    QObject::connect(owner, &QWidget::customContextMenuRequested, menu,
                     [area, menu](const QPoint& pos) { menu->popup(area->mapToGlobal(pos)); });
}

void GreyWithoutRows(QMenu* menu, TVirtualTreeAdapter& list, const QList<QAction*>& oneRow,
                     const QList<QAction*>& anyRow) {
    // The list is captured by reference, so it must outlive the menu. The check is repeated each
    // time the menu shows, so it follows the current rows.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&list, oneRow, anyRow] {
        for (QAction* action : oneRow)
            action->setEnabled(list.FocusedRow() >= 0);
        for (QAction* action : anyRow)
            action->setEnabled(list.RowCount() > 0);
    });
}

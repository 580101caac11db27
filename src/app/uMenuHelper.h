#pragma once

#include <QIcon>
#include <QString>

#include <QList>

#include <functional>

class QAction;
class QMenu;
class QStyle;
class QWidget;
class TVirtualTreeAdapter;

// The menu image list: 0 test listening, 1 add, 2 change, 3 delete, 4 enable, 5 disable, 7 settings.
QIcon MenuIcon(const QStyle* style, int index);
// A menu item whose handler runs inside the error guard; icon -1 for none.
QAction* Item(QMenu* menu, const QString& name, const QString& caption, int icon, std::function<void()> handler);
// A right-click on owner (at a point of area) opens menu.
void PopupOn(QWidget* owner, QWidget* area, QMenu* menu);
// Each time menu opens, the entries of `oneRow` are greyed while list has no focused row (they would act on
// none), and those of `anyRow` while it has no rows at all.
void GreyWithoutRows(QMenu* menu, TVirtualTreeAdapter& list, const QList<QAction*>& oneRow,
                     const QList<QAction*>& anyRow = {});

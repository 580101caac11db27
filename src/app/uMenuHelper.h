#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QStyle;
class QWidget;

// The menu image list: 0 test listening, 1 add, 2 change, 3 delete, 4 enable, 5 disable, 7 settings.
QIcon MenuIcon(const QStyle* style, int index);
// A menu item whose handler runs inside the error guard; icon -1 for none.
QAction* Item(QMenu* menu, const QString& name, const QString& caption, int icon, std::function<void()> handler);
// A right-click on owner (at a point of area) opens menu.
void PopupOn(QWidget* owner, QWidget* area, QMenu* menu);

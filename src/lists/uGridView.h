#pragma once

#include "uGridModel.h"

#include <QColor>

class QTreeView;
class TVirtualTreeAdapter;

// Shows the adapter's rows in the view with the common look of every list: 25-pixel header with movable,
// resizable, clickable columns and a hand pointer, 22-pixel rows with grid lines, no frame, one full row
// selected at a time and framed, tooltips, a faintly tinted row under the mouse, and a right click that never moves the
// focused row.
void AttachGridView(QTreeView* view, TVirtualTreeAdapter* adapter);

// The background of the row under the pointer: a faint warm tint that never looks like the (blue, framed)
// focused row.
inline const QColor kHotRowColour{247, 234, 188};
// The text colour of a cell state; invalid for Plain (the list's own colour).
QColor CellStateColour(TCellState state);

#pragma once

class QTreeView;
class TVirtualTreeAdapter;

// Shows the adapter's rows in the view with the common look of every list: 25-pixel header with movable,
// resizable, clickable columns and a hand pointer, 22-pixel rows with grid lines, no frame, one full row
// selected at a time, tooltips, a light-green row under the mouse, and a right click that never moves the
// focused row.
void AttachGridView(QTreeView* view, TVirtualTreeAdapter* adapter);

#pragma once

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The keys of the small editing windows: Esc closes the window, Enter presses its default button (a focused
// button presses itself). True when the key was taken.
bool HandleWindowKey(QWidget* window, QKeyEvent* event, QAbstractButton* defaultButton);

#pragma once

#include "uWindowHelpers.h"

#include <QDate>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <type_traits>

class QDateEdit;

// A fixed-size top-level window over mainWindow with only a close button; closing only hides it.
void SetupEditorWindow(QWidget* window, QWidget* mainWindow, const QString& name, const QString& caption, int width,
                       int height);
// Shows the window centred over its main window, or brings it to the front when it is already open.
void ShowEditorWindow(QWidget* window);

// A date box showing "yyyy-MM-dd" with a drop-down calendar.
QDateEdit* MakeDateBox(QWidget* parent, const QString& name, int left, int top, QDate date);
// The bold hint line.
QLabel* MakeHintLine(QWidget* parent, int left, int top, int width);

// A stored "yyyy-MM-dd" text as a date; an unreadable text is reported with ShowError and gives nothing.
std::optional<QDate> ReadStoredDate(const QString& text);
// A stored ID as its canonical decimal text, or an empty text when it is not a number: IDs go into
// statements unquoted.
QString StoredIdText(const QString& id);

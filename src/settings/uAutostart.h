#pragma once

#include <QString>

// Starting with the user's session, the XDG way: an autostart entry "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset, empty or relative).

// The name of the program's autostart entry.
inline const QString kAutostartName = QStringLiteral("veltoTimingPlayMusic");

// The full path of the running program's file; what the entry starts.
QString ProgramFilePath();

QString AutostartFolder();
QString AutostartFilePath(const QString& name);

// Writes the entry so that log-on starts programPath, creating the autostart folder when needed.
// False when the entry cannot be written.
bool WriteAutostart(const QString& name, const QString& programPath);

// Removes the entry; true when none is left.
bool DeleteAutostart(const QString& name);

// programPath as one argument of an Exec line: double-quoted, with the escapes a desktop entry asks for.
QString DesktopExecArgument(const QString& programPath);

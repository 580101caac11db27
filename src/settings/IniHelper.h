#pragma once

#include <QString>
#include <QTime>

// The program's settings file. Given exactly this name, the Ini functions look beside the program
// (AppFile), whatever the current folder is; any other name is used as it stands.
inline const QString kConfigFile = QStringLiteral("Data\\Config.ini");

// Each call opens the file, does one read or write and lets it go; nothing is cached.
// Section and key names match in any letter case. A missing file reads as the defaults;
// "on error" below means a file that exists but cannot be read.

// The key's value, or defaultValue when the key is missing; an empty text on error.
QString IniReadString(const QString& section, const QString& ident, const QString& defaultValue,
                      const QString& fileName);

// The value read as an integer (decimal, or hex with 0x or $), true when non-zero;
// defaultValue when the key is missing or not an integer; false on error.
bool IniReadBool(const QString& section, const QString& ident, bool defaultValue, const QString& fileName);

// The value read as a 24-hour time of day, H:m:s with one or two digits each ("8:30:00" reads);
// defaultValue when the key is missing or not such a time; 00:00:00 on error.
QTime IniReadTime(const QString& section, const QString& ident, const QTime& defaultValue, const QString& fileName);

// Writes key=value into the section, creating the file, section or key as needed and keeping every
// other line as it was (line endings too). The file is replaced in one step, never left half written.
// False on any failure: missing or read-only folder, read-only or unreadable file.
bool IniWriteString(const QString& section, const QString& ident, const QString& value, const QString& fileName);

// The path the Ini functions use for fileName.
QString IniFilePath(const QString& fileName);

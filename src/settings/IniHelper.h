#pragma once

#include <QString>
#include <QTime>

#include <memory>
#include <optional>

// The program's settings file. Given exactly this name, the Ini functions look beside the program
// (AppFile), whatever the current folder is; any other name is used as it stands.
inline const QString kConfigFile = QStringLiteral("Data\\Config.ini");

// Section and key names match in any letter case. A missing file reads as the defaults;
// "on error" below means a file that exists but cannot be read.

// One reading of a settings file: read and indexed once, then asked for as many keys as needed; changes are made
// in memory and written back together by Save, in one step.
class TIniFile {
public:
    // Reads the file now (IniFilePath(fileName)).
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;

    // The file exists but could not be read.
    bool Failed() const;

    // The key's value, or defaultValue when the key is missing; an empty text on error.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // The value read as an integer (decimal, or hex with 0x or $), true when non-zero;
    // defaultValue when the key is missing or not an integer; false on error.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    // The value read with IniTime; defaultValue when the key is missing or not such a time; 00:00:00 on error.
    QTime ReadTime(const QString& section, const QString& ident, const QTime& defaultValue) const;

    // Sets key=value in memory, adding the section or key as needed and keeping every other line as it was (line
    // endings too).
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Writes the file in one step, never half written; a file made now is 0600. False on any failure: the file
    // could not be read, missing or read-only folder, read-only file.
    bool Save();

private:
    struct TData;
    std::unique_ptr<TData> FData;
};

// The one reading of a time of day in the settings file: 24-hour H:m:s with one or two digits each ("7:00:00"
// reads as 07:00:00); nullopt for anything else.
std::optional<QTime> IniTime(const QString& text);

// One-key shorthands: each reads (or reads and writes) the whole file for the one key.
QString IniReadString(const QString& section, const QString& ident, const QString& defaultValue,
                      const QString& fileName);
bool IniReadBool(const QString& section, const QString& ident, bool defaultValue, const QString& fileName);
QTime IniReadTime(const QString& section, const QString& ident, const QTime& defaultValue, const QString& fileName);
bool IniWriteString(const QString& section, const QString& ident, const QString& value, const QString& fileName);

// The path the Ini functions use for fileName.
QString IniFilePath(const QString& fileName);

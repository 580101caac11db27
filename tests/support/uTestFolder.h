#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary program folder with a fresh encrypted Data/Data.dll; AppFile points at it while it lives.
class TTestFolder {
public:
    explicit TTestFolder(bool withDatabase = true);
    ~TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    QString Path() const { return FDir.path(); }
    QString DataFile() const { return FDir.path() + QStringLiteral("/Data/Data.dll"); }

    // Runs one statement directly (no message boxes); fails the test on error.
    void Exec(const QString& sql) const;
    // The first column of every row, joined by "|" between rows and "," between columns.
    QString Dump(const QString& sql) const;
    // Everything the database holds: the schema version, the schema, and every row of every table (sequences
    // included), so that "nothing changed" can be compared.
    QString Snapshot() const;

private:
    QTemporaryDir FDir;
};

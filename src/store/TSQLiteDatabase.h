#pragma once

#include "TSQLiteTable.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
class TStatement;

// One connection for one statement: opened and keyed by the constructor, closed by the destructor.
class TSQLiteDatabase {
public:
    // Throws ESQLiteException when the file cannot be opened or the key cannot be applied.
    TSQLiteDatabase(const QString& fileName, const QByteArray& key);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    // Runs the first statement of sql, which returns no rows.
    void ExecSQL(const QString& sql);
    // Runs the first statement of sql and reads its whole result.
    std::unique_ptr<TSQLiteTable> GetTable(const QString& sql);

private:
    std::unique_ptr<TStatement> Prepare(const QString& sql) const;
    [[noreturn]] void RaiseError(const QString& message, const QString& sql) const;

    sqlite3* FDB = nullptr;
};

// The text of an engine result code, as shown in the composed error texts.
QString SQLiteErrorStr(int code);

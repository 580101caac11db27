#pragma once

#include "TSQLiteTable.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3;
class TStatement;

// The values bound to a statement's "?" placeholders, in order: a QString as text, a whole number as an
// integer, an invalid QVariant as null. Values are never pasted into the statement's text.
using TSqlParams = QVariantList;

// One row of a streamed result, read in place; valid only during the callback that receives it.
class TSQLiteRow {
public:
    int ColumnCount() const;
    // The position of the named column (letter case ignored); throws ESQLiteException when there is none.
    int FieldIndex(const QString& fieldName) const;
    // The value as text, by the rules of TSQLiteTable::FieldValByIndexAsString.
    QString FieldValByIndexAsString(int column) const;

private:
    friend class TSQLiteDatabase;
    TSQLiteRow(const TStatement& stmt, const std::vector<TSQLiteTable::TColumnKind>& kinds)
        : FStmt(stmt), FKinds(kinds) {}
    const TStatement& FStmt;
    const std::vector<TSQLiteTable::TColumnKind>& FKinds;
};

// One connection for one statement: opened and keyed by the constructor, closed by the destructor.
class TSQLiteDatabase {
public:
    // Throws ESQLiteException when the file cannot be opened or the key cannot be applied.
    TSQLiteDatabase(const QString& fileName, const QByteArray& key);
    ~TSQLiteDatabase();
    TSQLiteDatabase(const TSQLiteDatabase&) = delete;
    TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

    // Runs the first statement of sql, which returns no rows, with params bound.
    void ExecSQL(const QString& sql, const TSqlParams& params = {});
    // Runs the first statement of sql with params bound and reads its whole result.
    std::unique_ptr<TSQLiteTable> GetTable(const QString& sql, const TSqlParams& params = {});
    // Runs the first statement of sql with params bound and hands each row to onRow as it is read, so that
    // nothing but the row at hand is held.
    void ForEachRow(const QString& sql, const TSqlParams& params, const std::function<void(const TSQLiteRow&)>& onRow);
    // The rows changed by the last insert, update or delete.
    int Changes() const;
    // The schema version kept in the file's header (PRAGMA user_version); 0 for a file that never set one.
    int UserVersion();
    // Sets the schema version; inside a transaction it is undone with the rest when that rolls back.
    void SetUserVersion(int version);

private:
    std::unique_ptr<TStatement> Prepare(const QString& sql, const TSqlParams& params) const;
    // Steps through the result: onFirst once the first row is there (column kinds known), onRow for each row.
    void Step(const TStatement& stmt, const QString& sql, std::vector<TSQLiteTable::TColumnKind>& kinds,
              const std::function<void()>& onFirst, const std::function<void()>& onRow) const;
    [[noreturn]] void RaiseError(const QString& message, const QString& sql) const;

    sqlite3* FDB = nullptr;
};

// A transaction on one connection: "begin immediate" at construction (so a lock is waited for before the first
// write, not half-way), rolled back by the destructor unless Commit ran. Writes of many rows go in one, so that
// they land all or not at all.
class TSQLiteTransaction {
public:
    explicit TSQLiteTransaction(TSQLiteDatabase& db);
    ~TSQLiteTransaction();
    TSQLiteTransaction(const TSQLiteTransaction&) = delete;
    TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;
    void Commit();

private:
    TSQLiteDatabase& FDB;
    bool FOpen = true;
};

// Connections opened on this thread while it lives wait at most ms for another program's lock (instead of the
// usual few seconds), so that work the window's thread retries on its own (loading at start-up, log rows kept
// back) does not stall the clock while a backup holds the file.
class TBusyWait {
public:
    explicit TBusyWait(int ms);
    ~TBusyWait();
    TBusyWait(const TBusyWait&) = delete;
    TBusyWait& operator=(const TBusyWait&) = delete;

private:
    int FOld;
};

class ESQLiteException;
// The error came from a lock another connection held past the busy wait: trying again later may succeed.
bool IsLockError(const ESQLiteException& e);

// The text of an engine result code, as shown in the composed error texts.
QString SQLiteErrorStr(int code);

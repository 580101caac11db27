/*
 * Every call here opens its own keyed connection to the program's database, runs one statement or
 * one unit of work on it, and lets the connection close when it returns. The query calls let every
 * error propagate. The statement calls catch the engine's errors, show them in the plain message
 * box and give false.
 */
#include "SqliteHelper.h"

#include "ESQLiteException.h"
#include "uMessages.h"

#include <QtGlobal>

QByteArray DatabaseKey() {
    // An empty key would leave the file unencrypted: an empty variable counts as unset.
    const QByteArray key = qgetenv("VELTO_DB_KEY");
    return key.isEmpty() ? QByteArrayLiteral("tor&bex") : key;
}

// The whole table is copied into the result before the connection closes, so the result outlives
// the connection that read it.
std::unique_ptr<TSQLiteTable> OpenQuery(const QString& sql, const TSqlParams& params) {
    TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
    return db.GetTable(sql, params);
}

void ForEachRow(const QString& sql, const TSqlParams& params, const std::function<void(const TSQLiteRow&)>& onRow) {
    TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
    db.ForEachRow(sql, params, onRow);
}

// Reads every matching row only to count them; zero rows gives false.
bool RecordExists(const QString& sql, const TSqlParams& params) {
    return OpenQuery(sql, params)->Count() > 0;
}

bool ExecSql(const QString& sql, const TSqlParams& params) {
    TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
    try {
        db.ExecSQL(sql, params);
        return true;
    } catch (const ESQLiteException& e) {
        Messages().ShowPlain(e.Message());
        return false;
    }
}

// Insert, update and delete differ only by name: each runs its sql through ExecSql unchanged.
bool InsertRecord(const QString& sql, const TSqlParams& params) {
    return ExecSql(sql, params);
}

bool UpdateRecord(const QString& sql, const TSqlParams& params) {
    return ExecSql(sql, params);
}

bool DeleteRecord(const QString& sql, const TSqlParams& params) {
    return ExecSql(sql, params);
}

bool ExecRows(const QString& sql, const TSqlParams& params) {
    return ExecInTransaction([&](TSQLiteDatabase& db) { db.ExecSQL(sql, params); });
}

bool ExecInTransaction(const std::function<void(TSQLiteDatabase&)>& work) {
    const QString error = RunInTransaction(work);
    if (error.isEmpty())
        return true;
    Messages().ShowPlain(error);
    return false;
}

QString RunInTransaction(const std::function<void(TSQLiteDatabase&)>& work) {
    TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
    // The transaction is declared after db, so on a throw it is destroyed first and rolls back
    // while the connection is still open. An exception of another type from work also rolls back,
    // but it propagates.
    try {
        TSQLiteTransaction transaction(db);
        work(db);
        transaction.Commit();
        return {};
    } catch (const ESQLiteException& e) {
        return e.Message();
    }
}

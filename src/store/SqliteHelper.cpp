#include "SqliteHelper.h"

#include "ESQLiteException.h"
#include "TSQLiteDatabase.h"
#include "uMessages.h"

#include <QtGlobal>

QByteArray DatabaseKey() {
    // An empty key would leave the file unencrypted: an empty variable counts as unset.
    const QByteArray key = qgetenv("VELTO_DB_KEY");
    return key.isEmpty() ? QByteArrayLiteral("tor&bex") : key;
}

std::unique_ptr<TSQLiteTable> OpenQuery(const QString& sql, const QString& dbFile) {
    TSQLiteDatabase db(AppFile(dbFile), DatabaseKey());
    return db.GetTable(sql);
}

bool RecordExists(const QString& sql, const QString& dbFile) {
    return OpenQuery(sql, dbFile)->Count() > 0;
}

bool ExecSql(const QString& sql, const QString& dbFile) {
    TSQLiteDatabase db(AppFile(dbFile), DatabaseKey());
    try {
        db.ExecSQL(sql);
        return true;
    } catch (const ESQLiteException& e) {
        Messages().ShowPlain(e.Message());
        return false;
    }
}

bool InsertRecord(const QString& sql, const QString& dbFile) {
    return ExecSql(sql, dbFile);
}

bool UpdateRecord(const QString& sql, const QString& dbFile) {
    return ExecSql(sql, dbFile);
}

bool DeleteRecord(const QString& sql, const QString& dbFile) {
    return ExecSql(sql, dbFile);
}

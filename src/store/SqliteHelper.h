#pragma once

#include "TSQLiteDatabase.h"
#include "TSQLiteTable.h"
#include "uAppFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The database file every caller uses, relative to the program's folder.
inline const QString kDataDll = QStringLiteral("Data\\Data.dll");

// The database key: the environment variable VELTO_DB_KEY, or the built-in default when it is unset or empty.
QByteArray DatabaseKey();

// Every call opens its own keyed connection to the program's database and binds params to the statement's "?"
// placeholders in order.

// Runs sql as a query; every failure propagates as ESQLiteException.
std::unique_ptr<TSQLiteTable> OpenQuery(const QString& sql, const TSqlParams& params = {});
// Runs sql as a query and hands each row to onRow as it is read: the memory a long list costs is what the
// caller keeps of it. Every failure propagates.
void ForEachRow(const QString& sql, const TSqlParams& params, const std::function<void(const TSQLiteRow&)>& onRow);
bool RecordExists(const QString& sql, const TSqlParams& params = {});
// Runs a statement without rows. A failing statement is shown in the plain box and gives false;
// a failure to open the database propagates.
bool ExecSql(const QString& sql, const TSqlParams& params = {});
bool InsertRecord(const QString& sql, const TSqlParams& params = {});
bool UpdateRecord(const QString& sql, const TSqlParams& params = {});
bool DeleteRecord(const QString& sql, const TSqlParams& params = {});
// Runs one statement that may change many rows (delete all, enable all) in a transaction of its own, so that
// all of its rows change or none, as ExecInTransaction reports it.
bool ExecRows(const QString& sql, const TSqlParams& params = {});
// Runs work on one connection inside one transaction: committed when work returns, rolled back whole when it
// throws. A failing statement is shown in the plain box and gives false (nothing was written); a failure to open
// the database propagates.
bool ExecInTransaction(const std::function<void(TSQLiteDatabase&)>& work);
// As ExecInTransaction, but shows nothing: gives the failing statement's error text, or nothing when work was
// committed. For callers that tell the user themselves what was not done.
QString RunInTransaction(const std::function<void(TSQLiteDatabase&)>& work);

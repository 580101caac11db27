#pragma once

#include "TSQLiteTable.h"
#include "uAppFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The database file every caller uses, relative to the program's folder.
inline const QString kDataDll = QStringLiteral("Data\\Data.dll");

// The database key: the environment variable VELTO_DB_KEY, or the built-in default when it is unset or empty.
QByteArray DatabaseKey();

// Runs sql as a query on the keyed database; every failure propagates as ESQLiteException.
std::unique_ptr<TSQLiteTable> OpenQuery(const QString& sql, const QString& dbFile = kDataDll);
bool RecordExists(const QString& sql, const QString& dbFile = kDataDll);
// Runs a statement without rows. A failing statement is shown in the plain box and gives false;
// a failure to open the database propagates.
bool ExecSql(const QString& sql, const QString& dbFile = kDataDll);
bool InsertRecord(const QString& sql, const QString& dbFile = kDataDll);
bool UpdateRecord(const QString& sql, const QString& dbFile = kDataDll);
bool DeleteRecord(const QString& sql, const QString& dbFile = kDataDll);

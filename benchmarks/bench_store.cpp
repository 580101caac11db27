// One store statement (open, key, run, close) against plain SQLite open, select, close, in the same run.
#include "SqliteHelper.h"
#include "uAppFile.h"
#include "uBenchUtil.h"
#include "uCreateDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The database goes to Data/Data.dll under the temporary folder, the same path the store
    // helpers are given through SetAppFolder.
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const QString dbFile = dir.path() + QStringLiteral("/Data/Data.dll");
    CreateDatabase(dbFile, DatabaseKey());
    SetAppFolder(dir.path());
    // One row, so both selects return the same amount of data.
    ExecSql(QStringLiteral("insert into tb_Plan (PlanName) values ('x')"));

    const QString plainFile = dir.path() + QStringLiteral("/plain.db");
    {
        // A plain SQLite file with no key and one row, as the reference.
        sqlite3* db = nullptr;
        sqlite3_open(plainFile.toUtf8().constData(), &db);
        sqlite3_exec(db, "create table t (a text); insert into t values ('x')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    constexpr int kRuns = 200;
    // Each sample includes the helper's whole open, key, run and close.
    const TSamples store = Measure(kRuns, [] { OpenQuery(QStringLiteral("select * from tb_Plan")); });
    // The reference also opens and closes on every run, so both sides pay for connecting.
    const TSamples plain = Measure(kRuns, [&] {
        sqlite3* db = nullptr;
        sqlite3_open(plainFile.toUtf8().constData(), &db);
        sqlite3_exec(db, "select * from t", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    // The goal is a store median of at most 5 ms.
    Report(QStringLiteral("store statement (open, key, select, close)"), store, plain, 5.0);
    return 0;
}

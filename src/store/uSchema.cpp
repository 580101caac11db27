#include "uSchema.h"

#include "ESQLiteException.h"
#include "TSQLiteTable.h"
#include "uSchemeStore.h"
#include "uWorkdayStore.h"

const std::vector<TMigration>& Migrations() {
    static const std::vector<TMigration> migrations = {
        {1, [](TSQLiteDatabase& db) { db.ExecSQL(kCreateWorkdayTable); }},
        {2,
         [](TSQLiteDatabase& db) {
             // A file that has the column already (made by a copy that knew it) keeps it as it is.
             for (auto columns = db.GetTable(QStringLiteral("PRAGMA table_info(tb_Log)")); !columns->Eof();
                  columns->Next())
                 if (columns->FieldValByIndexAsString(1) == QLatin1String("Reason"))
                     return;
             db.ExecSQL(QStringLiteral("ALTER TABLE tb_Log ADD COLUMN Reason TEXT"));
         }},
        {3, AddSchemes},
    };
    return migrations;
}

TUpgradeResult UpgradeDatabase(TSQLiteDatabase& db, const std::vector<TMigration>& migrations) {
    const int latest = migrations.empty() ? 0 : migrations.back().Version;
    int version = 0;
    try {
        version = db.UserVersion();
    } catch (const ESQLiteException& e) {
        return {TUpgradeOutcome::Unreadable, e.Message()};
    }
    // Read before any transaction is begun: a newer file is not so much as locked for writing.
    if (version > latest)
        return {TUpgradeOutcome::Refused,
                QStringLiteral("数据库由更新版本的软件创建（版本 %1），本版本只支持到版本 %2，未做任何修改。")
                    .arg(version)
                    .arg(latest)};
    for (const TMigration& migration : migrations) {
        if (migration.Version <= version)
            continue;
        try {
            TSQLiteTransaction transaction(db);
            // Another copy may have taken this step while this one waited for the lock.
            version = db.UserVersion();
            if (migration.Version <= version)
                continue;
            migration.Apply(db);
            db.SetUserVersion(migration.Version);
            transaction.Commit();
            version = migration.Version;
        } catch (const ESQLiteException& e) {
            // A lock held by another program is no reason to refuse the file: a later try goes through.
            if (IsLockError(e))
                return {TUpgradeOutcome::Unreadable, e.Message()};
            return {TUpgradeOutcome::Refused, QStringLiteral("数据库无法升级到版本 %1（仍为版本 %2）：\r%3")
                                                  .arg(migration.Version)
                                                  .arg(version)
                                                  .arg(e.Message())};
        }
    }
    return {};
}

TUpgradeResult UpgradeDatabase(const QString& path, const QByteArray& key) {
    try {
        TSQLiteDatabase db(path, key);
        return UpgradeDatabase(db);
    } catch (const ESQLiteException& e) {
        return {TUpgradeOutcome::Unreadable, e.Message()};
    }
}

#include "uSchema.h"

#include "ESQLiteException.h"
#include "TSQLiteTable.h"
#include "uSchemeStore.h"
#include "uWorkdayStore.h"

namespace {

// Adds the columns (name, then its type and default) that the table lacks; a file that has one already (made by a
// copy that knew it) keeps it as it is.
void AddMissingColumns(TSQLiteDatabase& db, const QString& table,
                       const std::vector<std::pair<QString, QString>>& columns) {
    QStringList present;
    for (auto info = db.GetTable(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")")); !info->Eof();
         info->Next())
        present << info->FieldValByIndexAsString(1);
    for (const auto& [name, definition] : columns)
        if (!present.contains(name, Qt::CaseInsensitive))
            db.ExecSQL(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + name +
                       QLatin1Char(' ') + definition);
}

} // namespace

const std::vector<TMigration>& Migrations() {
    static const std::vector<TMigration> migrations = {
        {1, [](TSQLiteDatabase& db) { db.ExecSQL(kCreateWorkdayTable); }},
        {2,
         [](TSQLiteDatabase& db) {
             AddMissingColumns(db, QStringLiteral("tb_Log"), {{QStringLiteral("Reason"), QStringLiteral("TEXT")}});
         }},
        {3, AddSchemes},
        {4,
         [](TSQLiteDatabase& db) {
             // The defaults are how plans sounded before: rows written by an older copy read as such. Text, as
             // every column of the tables: a value that is no number reads as the default, never as 0 (silence).
             AddMissingColumns(db, QStringLiteral("tb_Plan"),
                               {{QStringLiteral("FadeIn"), QStringLiteral("TEXT DEFAULT '0'")},
                                {QStringLiteral("FadeOut"), QStringLiteral("TEXT DEFAULT '0'")},
                                {QStringLiteral("Volume"), QStringLiteral("TEXT DEFAULT '100'")},
                                {QStringLiteral("Priority"), QStringLiteral("TEXT DEFAULT '0'")},
                                {QStringLiteral("Content"), QStringLiteral("TEXT DEFAULT '0'")},
                                {QStringLiteral("SpeechText"), QStringLiteral("TEXT DEFAULT ''")}});
         }},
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

#include "uCreateDatabase.h"

#include "ESQLiteException.h"
#include "TSQLiteDatabase.h"
#include "uErrorLog.h"
#include "uMessages.h"
#include "uSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The tables of schema version 0; the migrations (uSchema.h) bring them to the latest version, as they bring an
// old file. Every column but ID is text: dates kept in DATE or DATETIME columns would read back empty.
const char* const kSchema[] = {
    "CREATE TABLE tb_Plan (ID INTEGER PRIMARY KEY AUTOINCREMENT, PlanType TEXT, Status TEXT, PlanName TEXT, "
    "PlayDate TEXT, BeginTime TEXT, EndTime TEXT, MusicUrl TEXT, LimitBeginDate TEXT, LimitEndDate TEXT)",
    "CREATE TABLE tb_Holiday (ID INTEGER PRIMARY KEY AUTOINCREMENT, Status TEXT, HolidayName TEXT, "
    "BeginDate TEXT, EndDate TEXT)",
    "CREATE TABLE tb_Log (ID INTEGER PRIMARY KEY AUTOINCREMENT, CreateTime TEXT, PlanType TEXT, Status TEXT, "
    "PlanName TEXT, PlayDate TEXT, BeginTime TEXT, EndTime TEXT, MusicUrl TEXT, LimitBeginDate TEXT, "
    "LimitEndDate TEXT)",
    "CREATE INDEX ix_Plan_Type ON tb_Plan (PlanType, BeginTime)",
    "CREATE INDEX ix_Log_CreateTime ON tb_Log (CreateTime)",
};
} // namespace

namespace {
// An empty file holds nothing to keep: a program started before the database was made leaves one.
bool HoldsData(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !(info.isFile() && info.size() == 0);
}
} // namespace

QString CreateDatabase(const QString& path, const QByteArray& key) {
    if (HoldsData(path))
        return QStringLiteral("%1 already exists and is not empty; it is left as it is.").arg(path);
    // The database is built under a temporary name beside the target and renamed into place when complete, so a
    // failure at any step leaves no file behind (the temporary file removes itself).
    QTemporaryFile building(path + QStringLiteral(".XXXXXX"));
    if (!building.open())
        return QStringLiteral("Cannot create a file beside %1: %2").arg(path, building.errorString());
    building.close();
    try {
        TSQLiteDatabase db(building.fileName(), key);
        for (const char* statement : kSchema)
            db.ExecSQL(QString::fromLatin1(statement));
        if (const TUpgradeResult upgrade = UpgradeDatabase(db); upgrade.Outcome != TUpgradeOutcome::Ready)
            return upgrade.Message;
    } catch (const ESQLiteException& e) {
        return e.Message();
    }
    if (HoldsData(path))
        return QStringLiteral("%1 appeared while the database was made; it is left as it is.").arg(path);
    // rename() replaces an empty file in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(building.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return QStringLiteral("Cannot rename %1 to %2: %3")
            .arg(building.fileName(), path, QString::fromLocal8Bit(std::strerror(errno)));
    building.setAutoRemove(false);
    return {};
}

QString EnsureDatabase(const QString& path, const QByteArray& key) {
    if (HoldsData(path))
        return {};
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the folder %1").arg(folder);
    const QString problem = CreateDatabase(path, key);
    // Another copy may have made it meanwhile; then it is there, which is all that was asked.
    return problem.isEmpty() || HoldsData(path) ? QString() : problem;
}

bool PrepareDatabaseAtStart(const QString& path, const QByteArray& key) {
    // Said at start-up, when nobody may be watching: the error log keeps it too.
    const auto report = [](const QString& error) {
        LogError(kStartUpSource, error);
        Messages().ShowError(error);
    };
    if (const QString problem = EnsureDatabase(path, key); !problem.isEmpty()) {
        report(QStringLiteral("无法创建数据库 %1：\r%2").arg(QDir::toNativeSeparators(path), problem));
        return true;
    }
    // A lock held by another program (a backup at boot) is not waited out here: the window comes up, and it
    // loads the plans once the lock has gone.
    const TBusyWait wait(250);
    const TUpgradeResult upgrade = UpgradeDatabase(path, key);
    if (upgrade.Outcome != TUpgradeOutcome::Refused)
        return true;
    report(upgrade.Message);
    return false;
}

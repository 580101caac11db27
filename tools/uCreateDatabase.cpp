#include "uCreateDatabase.h"

#include "ESQLiteException.h"
#include "TSQLiteDatabase.h"

#include <QFileInfo>

namespace {
// Every column but ID is text: dates kept in DATE or DATETIME columns would read back empty.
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

QString CreateDatabase(const QString& path, const QByteArray& key) {
    if (QFileInfo::exists(path))
        return QStringLiteral("%1 already exists; it is left as it is.").arg(path);
    try {
        TSQLiteDatabase db(path, key);
        for (const char* statement : kSchema)
            db.ExecSQL(QString::fromLatin1(statement));
    } catch (const ESQLiteException& e) {
        return e.Message();
    }
    return {};
}

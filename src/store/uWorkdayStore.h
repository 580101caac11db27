#pragma once

#include <QString>

#include <array>

// The make-up workday table: migration 1 (uSchema.h). Databases made before it existed lack it, and some made
// before schema versions were kept have it already.
inline const QString kCreateWorkdayTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS tb_Workday (ID INTEGER PRIMARY KEY AUTOINCREMENT, Status TEXT, "
                   "WorkdayName TEXT, WorkDate TEXT, AsWeekDay TEXT)");

// Brings the program's database to kSchemaVersion (UpgradeDatabase), which makes tb_Workday where it is missing.
// The main window still calls it by this name at start-up; main() has run the same upgrade before, so here it
// only reads the version. A failure is shown in the plain box and gives false; a failure to open the database
// propagates.
bool EnsureWorkdayTable();

// The weekday names of the 按星期几 list, Monday first.
inline const std::array<QString, 7> kWeekDayNames = {
    QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
    QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};

// 1 (Monday) to 7 (Sunday) for a weekday name, 0 for any other text.
int WeekDayOfName(const QString& name);

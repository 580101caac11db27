#pragma once

#include <QString>

#include <array>

// The make-up workday table. Databases made before it existed lack it; the program adds it at start-up and
// touches no other table.
inline const QString kCreateWorkdayTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS tb_Workday (ID INTEGER PRIMARY KEY AUTOINCREMENT, Status TEXT, "
                   "WorkdayName TEXT, WorkDate TEXT, AsWeekDay TEXT)");

// Creates tb_Workday when it is missing. A failing statement is shown in the plain box and gives false; a
// failure to open the database propagates.
bool EnsureWorkdayTable();

// The weekday names of the 按星期几 list, Monday first.
inline const std::array<QString, 7> kWeekDayNames = {
    QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"), QStringLiteral("星期四"),
    QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期日")};

// 1 (Monday) to 7 (Sunday) for a weekday name, 0 for any other text.
int WeekDayOfName(const QString& name);

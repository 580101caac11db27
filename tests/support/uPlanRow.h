#pragma once

#include <QList>
#include <QString>

// One stored plan as the tests write it, in the column order of tb_Plan; what a test leaves out is an
// enabled daily plan from 08:00:00 to 08:45:00 without a date range, in 默认方案 (ID 1 in a fresh database). Positional
// and designated initialisers both work: TPlanRow{"每天定时播放", "已启用", "上课"} or TPlanRow{.PlanName = "上课"}.
struct TPlanRow {
    QString PlanType = QStringLiteral("每天定时播放");
    QString Status = QStringLiteral("已启用");
    QString PlanName = QStringLiteral("计划");
    QString PlayDate = QStringLiteral("每天");
    QString BeginTime = QStringLiteral("08:00:00");
    QString EndTime = QStringLiteral("08:45:00");
    QString MusicUrl = QStringLiteral("/m.mp3");
    QString LimitBeginDate = QStringLiteral("不限制");
    QString LimitEndDate = QStringLiteral("不限制");
    QString SchemeID = QStringLiteral("1");
};

// One INSERT statement for all the rows, every text quoted.
QString InsertPlansSql(const QList<TPlanRow>& rows);

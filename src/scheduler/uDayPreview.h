#pragma once

#include "uDueRules.h"
#include "uRecords.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

// One plan and what the due rules say of it on the day looked at.
struct TPreviewEntry {
    TPlanRecord Plan;
    TDayVerdict Verdict;
};

// What rings on a day: the plans that fall due, in the order the plan check queues them (begin time, then
// one-time, daily, weekly, monthly, then list order), and the enabled plans that do not, with the reason.
struct TDayPreview {
    std::vector<TPreviewEntry> Due;
    std::vector<TPreviewEntry> NotDue;
};

// plans in the order the plan check scans them: the one-time, daily, weekly and monthly lists, each in list order.
TDayPreview PreviewDay(const std::vector<TPlanRecord>& plans, const QDate& date, const TCalendar& calendar);

// "节假日: 国庆节", "调休上班日 (按星期一)", "限制日期", "不是这一天"; empty for a due plan.
QString ReasonText(const TDayVerdict& verdict);

// The next begin second after now at which a plan falls due, looking at today and the following kMaxDays days.
struct TNextBell {
    QDate Date;
    TPlanRecord Plan;
};
inline constexpr int kNextBellDays = 366;
std::optional<TNextBell> NextBell(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                  const QDateTime& now);
// "下一次播放: 今天 08:00:00 上课铃", "下一次播放: 明天 …", "下一次播放: 2016-04-01 …" or "下一次播放: 无".
QString NextBellText(const std::optional<TNextBell>& bell, const QDate& today);

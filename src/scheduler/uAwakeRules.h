#pragma once

#include "uDayPreview.h"
#include "uDueRules.h"
#include "uRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What the machine around the bells must do, read from the same due rules as the plan check: stay awake while
// bells remain today, and wake up again before the next one. Qt Core only; the desktop's services act on it.

// How long before the day's first bell the machine is kept from sleeping. From then on it stays awake until the
// last run of the day has ended; at night, and before this on the next day, it may sleep (its wake alarm brings
// it back).
inline constexpr int kInhibitAheadMinutes = 60;

// The reason shown by the desktop while the machine is to be kept from sleeping, or nullopt when it may sleep:
// "定时播放：今天还有 N 个计划" while N bells remain today (due today, their begin second not passed: the second itself
// still counts, as the plan check may not have come by yet) and the first of the day is kInhibitAheadMinutes away
// at most (or has passed), "定时播放：正在播放" while only queued runs (waiting or playing) remain.
std::optional<QString> InhibitReason(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                     const QDateTime& now, bool runsQueued);

// The wake alarm never lies closer to now than this: the system needs time to go down before it can wake.
inline constexpr int kMinWakeAheadSeconds = 60;

// When the machine is to wake up: leadMinutes before the next bell that will be due after now (holidays, make-up
// workdays and date ranges counted), but never sooner than kMinWakeAheadSeconds from now; nullopt when no bell
// comes within NextBell's reach.
struct TWakePlan {
    QDateTime WakeAt;
    TNextBell Bell;
};
std::optional<TWakePlan> WakeTime(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                  const QDateTime& now, int leadMinutes);

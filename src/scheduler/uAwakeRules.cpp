/*
 * Turns the due rules into power advice: InhibitReason counts today's remaining due bells from
 * PreviewDay to decide whether sleep must be held off, and WakeTime sets a wake alarm ahead of
 * NextBell's bell.
 */
#include "uAwakeRules.h"

#include <algorithm>

std::optional<QString> InhibitReason(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                     const QDateTime& now, bool runsQueued) {
    const QString second = now.time().toString(kTimeFormat);
    // Today's due plans in begin-time order, as the plan check queues them.
    const std::vector<TPreviewEntry> due = PreviewDay(plans, now.date(), calendar).Due;
    int left = 0;
    QTime first;
    for (const TPreviewEntry& entry : due) {
        const QTime begin = QTime::fromString(entry.Plan.BeginTime, kTimeFormat);
        if (!begin.isValid())
            continue;
        if (!first.isValid())
            first = begin;
        // Text order of "HH:mm:ss" is time order, and a bell at exactly the current second still
        // counts as left.
        if (entry.Plan.BeginTime >= second)
            ++left;
    }
    // The first bell is near, or the day's bells have begun: awake until the last has rung.
    const bool near = first.isValid() && now.time().secsTo(first) <= kInhibitAheadMinutes * 60;
    if (left > 0 && near)
        return QStringLiteral("定时播放：今天还有 %1 个计划").arg(left);
    if (runsQueued)
        return QStringLiteral("定时播放：正在播放");
    return std::nullopt;
}

std::optional<TWakePlan> WakeTime(const std::vector<TPlanRecord>& plans, const TCalendar& calendar,
                                  const QDateTime& now, int leadMinutes) {
    const std::optional<TNextBell> bell = NextBell(plans, calendar, now);
    if (!bell)
        return std::nullopt;
    const QDateTime begin(bell->Date, QTime::fromString(bell->Plan.BeginTime, kTimeFormat));
    const QDateTime soonest = now.addSecs(kMinWakeAheadSeconds);
    // Example: a bell at 08:00 with leadMinutes 10 wakes at 07:50, unless now is after 07:49, when
    // now plus 60 seconds wins.
    return TWakePlan{std::max(begin.addSecs(-60 * qint64{leadMinutes}), soonest), *bell};
}

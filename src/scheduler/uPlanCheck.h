#pragma once

#include "uDueRules.h"
#include "uRecords.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <optional>
#include <vector>

class TClock;
class TSchedule;

// Finds the plans whose begin second has come and queues them. Works on the schedule's typed plans, never on
// what a list shows; the only write is the status of a one-time plan that falls due.
//
// Each check examines every second since the one the previous check examined, so a check that comes late
// (a busy machine, a stalled event loop) still queues the plans whose second it passed, late, in begin-time
// order, as long as their end time has not come. A gap longer than kCatchUpSeconds (sleep, the clock set
// forward) is caught up on only with the catch-up setting on. Each occurrence (kind, name, begin second) is
// queued at most once a day, whatever becomes of its entry or of the clock. Within one second plans are queued
// by kind (one-time, daily, weekly, monthly), then in the order they were loaded.
class TPlanChecker {
public:
    static constexpr int kCatchUpSeconds = 60;

    TPlanChecker(TSchedule& schedule, const TClock& clock) : FSchedule(schedule), FClock(clock) {}

    // tmrCheckPlanTimer: one-time plans, then (unless a holiday holds them back) daily, weekly, monthly.
    void Tick();
    // 补播: catch up on begin seconds missed however long ago today (also before the program started).
    void SetCatchUp(bool on) { FCatchUp = on; }
    bool CatchUp() const { return FCatchUp; }
    // The next check examines every second from `first` on, however long ago (today): for plans that could not
    // be read when their second came.
    void ExamineFrom(const QDateTime& first) {
        FLastExamined = first.addSecs(-1);
        FExamineAll = true;
    }
    // Remembers the runs logged today as queued, so that a restart never plays an occurrence again.
    void RememberLoggedRuns();
    // The plan that the checks will queue first among those beginning within the next `seconds` seconds of
    // today, as the plans stand now.
    std::optional<TPlanRecord> Upcoming(int seconds) const;
    // An enabled holiday covers the day of the last check.
    bool IsHolidayToday() const;

private:
    // Reads the clock once for the whole check and works out which seconds it examines.
    void TakeTime();
    // The begin time lies in the seconds this check examines, and a plan found late has not ended yet.
    bool BeginsInWindow(const TPlanRecord& plan) const;
    // Collects into `out` the enabled plans of a kind that begin from `first` to `last` and fall due on `day`;
    // `accept` has the last word on each.
    template <typename TAccept>
    void ScanPlans(TPlanKind kind, const QString& first, const QString& last, const QDate& day,
                   std::vector<TPlanRecord>& out, TAccept accept) const;
    // Queues what the scans collected, in begin-time order.
    void QueueDue(std::vector<TPlanRecord>& due);

    static QString OccurrenceKey(const QString& planType, const QString& planName, const QString& beginTime);

    TSchedule& FSchedule;
    const TClock& FClock;
    QDate FTodayDate;
    // The seconds this check examines, first to last ("HH:mm:ss").
    QString FFirstTime;
    QString FLastTime;
    QDateTime FScanSecond;
    std::optional<QDateTime> FLastExamined;
    bool FCatchUp = false;
    bool FExamineAll = false;
    // Occurrences queued on FMemoryDate.
    QDate FMemoryDate;
    QSet<QString> FQueued;
};

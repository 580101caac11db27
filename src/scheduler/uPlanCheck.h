#pragma once

#include "uDueRules.h"
#include "uRecords.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <optional>
#include <vector>

class TClock;
class TSchedulerState;
class TVirtualTreeAdapter;

// Writes status into the stored plan with that ID and, when that worked, reloads the kind's list.
void SetPlanStatusByID(const QString& planType, TVirtualTreeAdapter& adapter, const QString& id, const QString& status);

// Finds the plans whose begin second has come and queues them in the playing list. Works on the loaded lists;
// the only write is the status of a one-time plan that falls due.
//
// Each check examines every second since the one the previous check examined, so a check that comes late
// (a busy machine, a stalled event loop) still queues the plans whose second it passed, late, in begin-time
// order, as long as their end time has not come. A gap longer than kCatchUpSeconds (sleep, the clock set
// forward) is caught up on only with the catch-up setting on. Each occurrence (kind, name, begin second) is
// queued at most once a day, whatever becomes of its entry or of the clock.
class TPlanChecker {
public:
    static constexpr int kCatchUpSeconds = 60;

    TPlanChecker(TSchedulerState& state, const TClock& clock) : FState(state), FClock(clock) {}

    // tmrCheckPlanTimer: one-time plans, then (unless a holiday holds them back) daily, weekly, monthly.
    void Tick();
    // 补播: catch up on begin seconds missed however long ago today (also before the program started).
    void SetCatchUp(bool on) { FCatchUp = on; }
    bool CatchUp() const { return FCatchUp; }
    // Remembers the runs logged today as queued, so that a restart never plays an occurrence again.
    void RememberLoggedRuns();
    // The plan that the checks will queue first among those beginning within the next `seconds` seconds of
    // today, as the lists stand now.
    std::optional<TPlanRecord> Upcoming(int seconds);

    // The scans of one check: each collects the due plans of its list; Tick then queues them.
    void CheckOncePlans();
    // An enabled holiday covers the day of the last check.
    bool IsHolidayToday();
    void CheckDayPlans();
    void CheckWeekPlans();
    void CheckMonthPlans();
    // An entry of the plan's kind and name waits or plays.
    bool InPlayingList(const TPlanRecord& plan);
    // Appends FCurrentPlan unless an entry of the same kind and name is in the playing list.
    void AddToPlaying();

private:
    // Reads the clock once for the whole check and works out which seconds it examines.
    void TakeTime();
    // The begin time lies in the seconds this check examines, and a plan found late has not ended yet.
    bool BeginsInWindow(const TPlanRecord& plan) const;
    // Collects the rows of a list that begin in the window and fall due today.
    void Scan(const TVirtualTreeAdapter& list);
    // Collects into `out` the enabled rows of a list that begin from `first` to `last` and fall due on `day`;
    // `accept` has the last word on each.
    template <typename TAccept>
    void ScanRows(const TVirtualTreeAdapter& list, const QString& first, const QString& last, const QDate& day,
                  std::vector<TPlanRecord>& out, TAccept accept);
    // The holidays as the list holds them, read once per check.
    const TCalendar& Calendar();
    // Queues what the scans collected, in begin-time order.
    void QueueDue();

    static QString OccurrenceKey(const QString& planType, const QString& planName, const QString& beginTime);

    TSchedulerState& FState;
    const TClock& FClock;
    QDate FTodayDate;
    // The first second this check examines ("HH:mm:ss"); FState.FNowTime is the last.
    QString FFirstTime;
    QDateTime FScanSecond;
    std::optional<QDateTime> FLastExamined;
    bool FCatchUp = false;
    std::vector<TPlanRecord> FDue;
    std::optional<TCalendar> FCalendar;
    // Occurrences queued on FMemoryDate.
    QDate FMemoryDate;
    QSet<QString> FQueued;
};

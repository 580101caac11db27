#pragma once

#include "uRecords.h"

#include <QDate>

class TClock;
class TSchedulerState;
class TVirtualTreeAdapter;

// Writes status into the stored plan with that ID and, when that worked, reloads the kind's list.
void SetPlanStatusByID(const QString& planType, TVirtualTreeAdapter& adapter, const QString& id, const QString& status);

// Finds the plans due in the current second and queues them in the playing list. Works on the loaded lists;
// the only write is the status of a one-time plan that falls due.
class TPlanChecker {
public:
    TPlanChecker(TSchedulerState& state, const TClock& clock) : FState(state), FClock(clock) {}

    // tmrCheckPlanTimer: one-time plans, then (unless a holiday holds them back) daily, weekly, monthly.
    void Tick();

    void CheckOncePlans();
    bool IsHolidayToday();
    void CheckDayPlans();
    void CheckWeekPlans();
    void CheckMonthPlans();
    // Appends FCurrentPlan unless an entry of the same kind and name is in the playing list.
    void AddToPlaying();

private:
    void TakeTime();
    bool LimitPasses(const PlanRecord& plan) const;
    // Queues the enabled rows of a recurring list whose begin time is now and whose day test passes.
    template <typename DayTest> void CheckRecurring(TVirtualTreeAdapter& adapter, DayTest dayTest);

    TSchedulerState& FState;
    const TClock& FClock;
    QDate FTodayDate;
};

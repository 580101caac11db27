/*
 * Sets up the window's list adapters and holds the player buttons' and music timer's state;
 * changes reach the window through Changed and MusicTimerEnabledChanged, and plan lists are found
 * by kind or by stored kind text.
 */
#include "uSchedulerState.h"

#include "uListViews.h"
#include "uWorkdayList.h"

TSchedulerState::TSchedulerState(QObject* parent) : QObject(parent) {
    // The playing list shares the plan lists' columns but takes the playing list's colours below,
    // as the log does.
    for (auto* a : {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter, &FPlayingAdapter})
        SetupPlanColumns(*a);
    SetupHolidayColumns(FHolidayAdapter);
    SetupLogColumns(FLogAdapter);
    for (auto* a : {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter, &FHolidayAdapter})
        UsePlanListColours(*a);
    SetupWorkdayColumns(FWorkdayAdapter);
    UsePlanListColours(FWorkdayAdapter);
    UsePlayingListColours(FPlayingAdapter);
    UsePlayingListColours(FLogAdapter);
}

void TSchedulerState::SetButtons(bool play, bool pause, bool stop) {
    PlayEnabled = play;
    PauseEnabled = pause;
    StopEnabled = stop;
    emit Changed();
}

void TSchedulerState::SetMusicTimerEnabled(bool enabled) {
    // Emits only on a real change, unlike SetButtons, which emits Changed on every call.
    if (FMusicTimerEnabled == enabled)
        return;
    FMusicTimerEnabled = enabled;
    emit MusicTimerEnabledChanged(enabled);
}

TVirtualTreeAdapter& TSchedulerState::PlanAdapter(TPlanKind kind) {
    const std::array<TVirtualTreeAdapter*, 4> lists = {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter};
    return *lists[static_cast<size_t>(kind)];
}

TVirtualTreeAdapter& TSchedulerState::PlanAdapter(const QString& planType) {
    return PlanAdapter(PlanKindOf(planType).value_or(TPlanKind::Once));
}

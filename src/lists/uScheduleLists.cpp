/*
 * Keeps the window's lists of the four plan kinds, the playing queue, holidays, workdays and the
 * run log in step with a scheduler. The constructor gives each list its columns and colours.
 * Attach binds the lists to the schedule's signals and reload hooks. Attach must come before
 * anything that rebuilds a plan list or the queue, because those use FScheduler without checking
 * it. The scheme filter and the finished once-plans switch are applied each time a plan list is
 * rebuilt.
 */
#include "uScheduleLists.h"

#include "uListViews.h"
#include "uPlanStore.h"
#include "uWorkdayList.h"

TScheduleLists::TScheduleLists(QObject* parent) : QObject(parent) {
    // The playing list shares the plan columns, so WritePlanRow and ReadPlanRow also work on its
    // rows.
    for (auto* a : {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter, &FPlayingAdapter})
        SetupPlanColumns(*a);
    SetupHolidayColumns(FHolidayAdapter);
    SetupLogColumns(FLogAdapter);
    // The four plan lists keep this rule only until Attach, which replaces it with one that also
    // marks music that cannot play.
    for (auto* a : {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter, &FHolidayAdapter})
        UsePlanListColours(*a);
    SetupWorkdayColumns(FWorkdayAdapter);
    UsePlanListColours(FWorkdayAdapter);
    UsePlayingListColours(FPlayingAdapter);
    UsePlayingListColours(FLogAdapter);
}

// The lambdas hold scheduler, its schedule and runLog by reference, so these must outlive this
// object's connections.
void TScheduleLists::Attach(TScheduler& scheduler, TRunLog& runLog) {
    FScheduler = &scheduler;
    TSchedule& schedule = scheduler.Schedule();
    connect(&schedule, &TSchedule::PlansChanged, this, &TScheduleLists::ShowPlanList);
    // Names in the 方案 column, and a filter on a scheme that is gone.
    connect(&schedule, &TSchedule::SchemesChanged, this, [this, &schedule] {
        const auto& schemes = schedule.Calendar().Schemes;
        // A filter on a scheme that is no longer listed is dropped before every plan list and the
        // queue are rebuilt with the new names.
        if (!FSchemeFilter.isEmpty() && SchemeNameOf(schemes, FSchemeFilter).isEmpty())
            FSchemeFilter.clear();
        for (TPlanKind kind : kPlanKinds)
            ShowPlanList(kind);
        ShowQueue();
    });
    connect(&schedule, &TSchedule::CalendarChanged, this, [this, &schedule] {
        ShowHolidays(FHolidayAdapter, schedule.Calendar().Holidays);
        ShowWorkdays(FWorkdayAdapter, schedule.Calendar().Workdays);
    });
    connect(&schedule, &TSchedule::QueueChanged, this, &TScheduleLists::ShowQueue);
    // Music that cannot play shows red in the plan lists, with why in its tooltip.
    for (TPlanKind kind : kPlanKinds) {
        TGridModel* model = PlanAdapter(kind).Model();
        // Every cell's text is checked, so the cell that holds a music key listed in MusicProblems
        // turns red, while the status texts keep their own colours.
        model->SetCellStateRule([&schedule](const QString& text) {
            if (text == kStatusEnabled)
                return TCellState::Enabled;
            if (text == kStatusDisabled)
                return TCellState::Disabled;
            return schedule.MusicProblems().contains(text) ? TCellState::Failed : TCellState::Plain;
        });
        model->SetToolTipRule([&schedule](const QString& text) {
            const QString why = schedule.MusicProblems().value(text);
            return why.isEmpty() ? QString() : QStringLiteral("音乐无法播放（%1）：%2").arg(why, text);
        });
    }
    // The problem set changes while the rows' text stays the same, so the models re-apply their
    // rules instead of the lists being refilled.
    connect(&schedule, &TSchedule::MusicProblemsChanged, this, [this] {
        for (TPlanKind kind : kPlanKinds)
            PlanAdapter(kind).Model()->RulesChanged();
    });
    connect(&schedule, &TSchedule::LogChanged, this, [&runLog] { runLog.ShowLog(true); });
    for (TPlanKind kind : kPlanKinds)
        PlanAdapter(kind).SetReload([&scheduler, kind] { scheduler.LoadPlans(kind); });
    FHolidayAdapter.SetReload([&scheduler] { scheduler.LoadHolidays(); });
    FWorkdayAdapter.SetReload([&scheduler] { scheduler.LoadWorkdays(); });
}

TVirtualTreeAdapter& TScheduleLists::PlanAdapter(TPlanKind kind) {
    // The array is indexed by the kind's value, so the kinds must run Once, Day, Week and Month in
    // this order.
    const std::array<TVirtualTreeAdapter*, 4> lists = {&FOnceAdapter, &FDayAdapter, &FWeekAdapter, &FMonthAdapter};
    return *lists[static_cast<size_t>(kind)];
}

TVirtualTreeAdapter& TScheduleLists::PlanAdapter(const QString& planType) {
    return PlanAdapter(PlanKindOf(planType).value_or(TPlanKind::Once));
}

// Before Attach the setting is only stored.
void TScheduleLists::SetShowFinishedOnce(bool on) {
    if (on == FShowFinishedOnce)
        return;
    FShowFinishedOnce = on;
    if (FScheduler)
        ShowPlanList(TPlanKind::Once);
}

void TScheduleLists::SetSchemeFilter(const QString& schemeId) {
    if (schemeId == FSchemeFilter)
        return;
    FSchemeFilter = schemeId;
    if (FScheduler)
        for (TPlanKind kind : kPlanKinds)
            ShowPlanList(kind);
}

// The list is rebuilt whole from the schedule on each call. The scheme filter also applies to the
// finished once-plans, and an empty filter keeps every plan.
void TScheduleLists::ShowPlanList(TPlanKind kind) {
    const TSchedule& schedule = FScheduler->Schedule();
    std::vector<TPlanRecord> shown;
    const auto add = [&](const std::vector<TPlanRecord>& plans) {
        for (const TPlanRecord& plan : plans)
            if (FSchemeFilter.isEmpty() || plan.SchemeID == FSchemeFilter)
                shown.push_back(plan);
    };
    add(schedule.Plans(kind));
    // The plans that have rung follow those still to ring; the schedule never sees them.
    if (kind == TPlanKind::Once && FShowFinishedOnce)
        add(ReadFinishedOncePlans());
    ShowPlans(PlanAdapter(kind), shown, schedule.Calendar().Schemes);
}

// No focused row, no scheduler, an unknown plan type or a run that is no longer queued all give
// nullopt.
std::optional<quint64> TScheduleLists::FocusedRun() const {
    const int row = FPlayingAdapter.FocusedRow();
    if (row < 0 || !FScheduler)
        return std::nullopt;
    const std::optional<TPlanKind> kind = PlanKindOf(FPlayingAdapter.GetCell(TPlanCell::PlanType, row));
    // Kind and name name one queued run: a plan is not queued twice.
    const TRun* run =
        kind ? FScheduler->Schedule().RunNamed(*kind, FPlayingAdapter.GetCell(TPlanCell::PlanName, row)) : nullptr;
    if (!run)
        return std::nullopt;
    return run->Seq;
}

void TScheduleLists::ShowQueue() {
    // The focus is read before Clear. The run's Seq still holds after the refill, but its row may
    // not.
    const std::optional<quint64> focused = FocusedRun();
    const std::vector<TRun>& queue = FScheduler->Schedule().Queue();
    TVirtualTreeAdapter& playing = FPlayingAdapter;
    playing.BeginUpdate();
    playing.Clear();
    playing.AddRows(static_cast<int>(queue.size()));
    for (int row = 0; row < playing.RowCount(); ++row) {
        const TRun& run = queue[static_cast<size_t>(row)];
        // Cell 0 shows the run's own number, not the row's position.
        playing.SetCell(TPlanCell::No, row, QString::number(run.No));
        WritePlanRow(playing, row, run.Plan,
                     SchemeNameOf(FScheduler->Schedule().Calendar().Schemes, run.Plan.SchemeID));
        playing.SetCell(TPlanCell::Status, row, run.Status == TRunStatus::Playing ? kStatusPlaying : kStatusWaiting);
    }
    // The user's sort is applied again, so the rows need not follow queue order; the search below
    // therefore matches by name and type.
    playing.SortAgain();
    playing.EndUpdate();
    // For example, if the run with Seq 7 was focused and sorts to row 3 after the refill, row 3 is
    // focused again; a run that has left the queue focuses nothing.
    const TRun* run = focused ? FScheduler->Schedule().Run(*focused) : nullptr;
    if (!run)
        return;
    for (int row = 0; row < playing.RowCount(); ++row) {
        if (playing.GetCell(TPlanCell::PlanName, row) == run->Plan.PlanName &&
            playing.GetCell(TPlanCell::PlanType, row) == run->Plan.PlanType) {
            playing.SetFocusedRow(row);
            return;
        }
    }
}

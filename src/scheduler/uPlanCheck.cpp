#include "uPlanCheck.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uListViews.h"
#include "uSchedulerState.h"

#include <vector>

namespace {
// Plan row cells.
constexpr int kStatusCell = 3;
constexpr int kPlayDateCell = 5;
constexpr int kBeginTimeCell = 6;
} // namespace

void SetPlanStatusByID(const QString& planType, TVirtualTreeAdapter& adapter, const QString& id,
                       const QString& status) {
    if (UpdateRecord(JoinSql({
            QStringLiteral(" update tb_Plan set "),
            QStringLiteral(" Status=") + QuotedStr(status),
            QStringLiteral(" where ID =") + id,
        })))
        LoadPlanList(adapter, planType);
}

void TPlanChecker::TakeTime() {
    const QDateTime now = FClock.Now();
    FTodayDate = now.date();
    FState.FToday = FTodayDate.toString(kDateFormat);
    FState.FNowTime = now.time().toString(kTimeFormat);
    FState.FDayOfMonth = QString::number(FTodayDate.day());
}

void TPlanChecker::Tick() {
    CheckOncePlans();
    if (IsHolidayToday())
        return;
    CheckDayPlans();
    CheckWeekPlans();
    CheckMonthPlans();
}

void TPlanChecker::CheckOncePlans() {
    TakeTime();
    TVirtualTreeAdapter& list = FState.FOnceAdapter;
    // Collect first: each status change reloads the list, and no plan may be passed over because of it.
    std::vector<PlanRecord> due;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.GetCell(kBeginTimeCell, row) == FState.FNowTime && list.GetCell(kStatusCell, row) == kStatusEnabled &&
            list.GetCell(kPlayDateCell, row) == FState.FToday)
            due.push_back(ReadPlanRow(list, row));
    }
    for (const PlanRecord& plan : due) {
        FState.FCurrentPlan = plan;
        SetPlanStatusByID(kPlanTypeOnce, list, plan.ID, kStatusWaiting);
        AddToPlaying();
        LoadPlanList(list, kPlanTypeOnce);
    }
}

bool TPlanChecker::IsHolidayToday() {
    TakeTime();
    const TVirtualTreeAdapter& list = FState.FHolidayAdapter;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.GetCell(2, row) != kStatusEnabled)
            continue;
        const QDate begin = QDate::fromString(list.GetCell(4, row), kDateFormat);
        const QDate end = QDate::fromString(list.GetCell(5, row), kDateFormat);
        if (begin.isValid() && end.isValid() && begin <= FTodayDate && FTodayDate <= end)
            return true;
    }
    return false;
}

bool TPlanChecker::LimitPasses(const PlanRecord& plan) const {
    if (plan.LimitBeginDate == kNoLimit)
        return true;
    const QDate begin = QDate::fromString(plan.LimitBeginDate, kDateFormat);
    const QDate end = QDate::fromString(plan.LimitEndDate, kDateFormat);
    if (!begin.isValid() || !end.isValid())
        return true; // an unreadable range holds nothing back
    // The range holds the plan back; before and after it the plan plays as usual.
    return FTodayDate < begin || FTodayDate > end;
}

template <typename DayTest> void TPlanChecker::CheckRecurring(TVirtualTreeAdapter& list, DayTest dayTest) {
    TakeTime();
    for (int row = 0; row < list.RowCount(); ++row) {
        // The begin time is the cheapest and rarest match, so it is tested first; the outcome is the same.
        if (list.GetCell(kBeginTimeCell, row) != FState.FNowTime || list.GetCell(kStatusCell, row) != kStatusEnabled)
            continue;
        PlanRecord plan = ReadPlanRow(list, row);
        if (!LimitPasses(plan) || !dayTest(plan))
            continue;
        FState.FCurrentPlan = std::move(plan);
        AddToPlaying();
    }
}

void TPlanChecker::CheckDayPlans() {
    CheckRecurring(FState.FDayAdapter, [](const PlanRecord&) { return true; });
}

void TPlanChecker::CheckWeekPlans() {
    CheckRecurring(FState.FWeekAdapter, [this](const PlanRecord& plan) {
        return plan.PlayDate.contains(kWeekDayMarks[static_cast<size_t>(FTodayDate.dayOfWeek() - 1)]);
    });
}

void TPlanChecker::CheckMonthPlans() {
    CheckRecurring(FState.FMonthAdapter,
                   [this](const PlanRecord& plan) { return ReadMonthPlayDate(plan.PlayDate) == FState.FDayOfMonth; });
}

void TPlanChecker::AddToPlaying() {
    TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    const PlanRecord& plan = FState.FCurrentPlan;
    for (int row = 0; row < playing.RowCount(); ++row) {
        FState.FPlayingType = playing.GetCell(2, row);
        FState.FPlayingName = playing.GetCell(4, row);
        if (FState.FPlayingType == plan.PlanType && FState.FPlayingName == plan.PlanName)
            return;
    }
    playing.BeginUpdate();
    playing.AddRows(1);
    const int row = playing.RowCount() - 1;
    FState.FPlayingNo = QString::number(playing.RowCount());
    playing.SetCell(0, row, FState.FPlayingNo);
    WritePlanRow(playing, row, plan);
    playing.SetCell(kStatusCell, row, kStatusWaiting);
    playing.EndUpdate();
}

#include "uPlanCheck.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uDayPreview.h"
#include "uDueRules.h"
#include "uListViews.h"
#include "uSchedulerState.h"

#include <algorithm>

void SetPlanStatusByID(const QString& planType, TVirtualTreeAdapter& adapter, const QString& id,
                       const QString& status) {
    if (UpdateRecord(JoinSql({
            QStringLiteral(" update tb_Plan set "),
            QStringLiteral(" Status=") + QuotedStr(status),
            QStringLiteral(" where ID =") + id,
        })))
        LoadPlanList(adapter, planType);
}

QString TPlanChecker::OccurrenceKey(const QString& planType, const QString& planName, const QString& beginTime) {
    return planType + QChar(0x1F) + planName + QChar(0x1F) + beginTime;
}

void TPlanChecker::RememberLoggedRuns() {
    FMemoryDate = FClock.Now().date();
    FQueued.clear();
    const auto table = OpenQuery(JoinSql({
        // One row per plan run, not per log row: a school's log of the day may hold many thousands of rows.
        QStringLiteral(" select distinct PlanType, PlanName, BeginTime "),
        QStringLiteral(" from tb_Log "),
        QStringLiteral(" where CreateTime like ") + QuotedStr(FMemoryDate.toString(kDateFormat) + QStringLiteral("%")),
    }));
    for (; !table->Eof(); table->Next())
        FQueued.insert(OccurrenceKey(table->FieldValByIndexAsString(0), table->FieldValByIndexAsString(1),
                                     table->FieldValByIndexAsString(2)));
}

void TPlanChecker::TakeTime() {
    const QDateTime now = FClock.Now();
    FTodayDate = now.date();
    const QDateTime second(FTodayDate, QTime(now.time().hour(), now.time().minute(), now.time().second()));
    FState.FToday = FTodayDate.toString(kDateFormat);
    FState.FNowTime = second.time().toString(kTimeFormat);
    FState.FDayOfMonth = QString::number(FTodayDate.day());
    if (FMemoryDate != FTodayDate) {
        FMemoryDate = FTodayDate;
        FQueued.clear();
    }

    QDateTime first = second;
    if (!FLastExamined) {
        if (FCatchUp)
            first = QDateTime(FTodayDate, QTime(0, 0));
    } else if (*FLastExamined < second) {
        if (FLastExamined->secsTo(second) <= kCatchUpSeconds || FCatchUp)
            first = FLastExamined->addSecs(1);
    }
    // A clock set back examines the current second only; what it passes again is remembered. Seconds of an
    // earlier day are never due any more: every end time of that day has come.
    if (first.date() != FTodayDate)
        first = QDateTime(FTodayDate, QTime(0, 0));
    FFirstTime = first.time().toString(kTimeFormat);
    FScanSecond = second;
}

bool TPlanChecker::BeginsInWindow(const TPlanRecord& plan) const {
    if (plan.BeginTime < FFirstTime || plan.BeginTime > FState.FNowTime)
        return false;
    if (plan.BeginTime == FState.FNowTime)
        return true;
    // Found late: the text must still be a time (text order is time order only for "HH:mm:ss"), and the
    // plan's end time must not have come.
    return QTime::fromString(plan.BeginTime, kTimeFormat).isValid() && FState.FNowTime < plan.EndTime;
}

void TPlanChecker::Tick() {
    TakeTime();
    FDue.clear();
    FCalendar.reset();
    // One-time plans first, then daily, weekly and monthly ones: within a second they are queued in this order.
    CheckOncePlans();
    CheckDayPlans();
    CheckWeekPlans();
    CheckMonthPlans();
    QueueDue();
    // Only a check that ran to its end moves on; one that failed is examined again by the next.
    FLastExamined = FScanSecond;
}

const TCalendar& TPlanChecker::Calendar() {
    // The same reading of the lists as the day preview and the next-bell line use.
    if (!FCalendar)
        FCalendar.emplace(LoadedCalendar(FState));
    return *FCalendar;
}

bool TPlanChecker::IsHolidayToday() {
    FCalendar.reset();
    // A make-up workday inside a holiday is worked: the holiday holds nothing back that day.
    return HolidayOn(FTodayDate, Calendar()) != nullptr && WorkdayOn(FTodayDate, Calendar()) == nullptr;
}

template <typename TAccept>
void TPlanChecker::ScanRows(const TVirtualTreeAdapter& list, const QString& first, const QString& last,
                            const QDate& day, std::vector<TPlanRecord>& out, TAccept accept) {
    for (int row = 0; row < list.RowCount(); ++row) {
        // The begin time is the cheapest and rarest match, so it is tested first; the outcome is the same.
        const QStringView begin = list.CellView(static_cast<int>(TPlanCell::BeginTime), row);
        if (begin < first || begin > last || list.CellView(static_cast<int>(TPlanCell::Status), row) != kStatusEnabled)
            continue;
        TPlanRecord plan = ReadPlanRow(list, row);
        if (accept(plan) && DayVerdict(plan, day, Calendar()).Due())
            out.push_back(std::move(plan));
    }
}

void TPlanChecker::Scan(const TVirtualTreeAdapter& list) {
    ScanRows(list, FFirstTime, FState.FNowTime, FTodayDate, FDue,
             [this](const TPlanRecord& plan) { return BeginsInWindow(plan); });
}

std::optional<TPlanRecord> TPlanChecker::Upcoming(int seconds) {
    const QDateTime now = FClock.Now();
    const QDate day = now.date();
    const QTime second(now.time().hour(), now.time().minute(), now.time().second());
    const QTime first = second.addSecs(1);
    // Tomorrow's plans are left to tomorrow's checks.
    if (first < second || seconds <= 0)
        return std::nullopt;
    const QTime last = first.addSecs(seconds - 1) < first ? QTime(23, 59, 59) : first.addSecs(seconds - 1);
    FCalendar.reset();
    std::vector<TPlanRecord> due;
    const bool sameDay = FMemoryDate == day;
    const auto notQueued = [&](const TPlanRecord& plan) {
        return !sameDay || !FQueued.contains(OccurrenceKey(plan.PlanType, plan.PlanName, plan.BeginTime));
    };
    for (const TVirtualTreeAdapter* list :
         {&FState.FOnceAdapter, &FState.FDayAdapter, &FState.FWeekAdapter, &FState.FMonthAdapter})
        ScanRows(*list, first.toString(kTimeFormat), last.toString(kTimeFormat), day, due, notQueued);
    // Queued in begin-time order, and within a second in the order of the lists.
    const auto next = std::min_element(
        due.begin(), due.end(), [](const TPlanRecord& a, const TPlanRecord& b) { return a.BeginTime < b.BeginTime; });
    if (next == due.end())
        return std::nullopt;
    return *next;
}

void TPlanChecker::CheckOncePlans() {
    Scan(FState.FOnceAdapter);
}

void TPlanChecker::CheckDayPlans() {
    Scan(FState.FDayAdapter);
}

void TPlanChecker::CheckWeekPlans() {
    Scan(FState.FWeekAdapter);
}

void TPlanChecker::CheckMonthPlans() {
    Scan(FState.FMonthAdapter);
}

void TPlanChecker::QueueDue() {
    // Scans collect kind by kind; the queue follows the begin seconds, and within one second the kinds.
    std::stable_sort(FDue.begin(), FDue.end(),
                     [](const TPlanRecord& a, const TPlanRecord& b) { return a.BeginTime < b.BeginTime; });
    bool onceMoved = false;
    for (const TPlanRecord& plan : FDue) {
        const QString key = OccurrenceKey(plan.PlanType, plan.PlanName, plan.BeginTime);
        if (FQueued.contains(key)) {
            // Found again still enabled while its entry is queued: its status update failed, so try again.
            if (plan.PlanType == kPlanTypeOnce && InPlayingList(plan)) {
                SetPlanStatusByID(kPlanTypeOnce, FState.FOnceAdapter, plan.ID, kStatusWaiting);
                onceMoved = true;
            }
            continue;
        }
        FState.FCurrentPlan = plan;
        if (plan.PlanType == kPlanTypeOnce) {
            // Its list leaves out plans that are waiting, so the list is reloaded once all have moved.
            SetPlanStatusByID(kPlanTypeOnce, FState.FOnceAdapter, plan.ID, kStatusWaiting);
            onceMoved = true;
        }
        AddToPlaying();
        FQueued.insert(key);
    }
    FDue.clear();
    if (onceMoved)
        LoadPlanList(FState.FOnceAdapter, kPlanTypeOnce);
}

bool TPlanChecker::InPlayingList(const TPlanRecord& plan) {
    const TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    for (int row = 0; row < playing.RowCount(); ++row) {
        FState.FPlayingType = playing.GetCell(TPlanCell::PlanType, row);
        FState.FPlayingName = playing.GetCell(TPlanCell::PlanName, row);
        if (FState.FPlayingType == plan.PlanType && FState.FPlayingName == plan.PlanName)
            return true;
    }
    return false;
}

void TPlanChecker::AddToPlaying() {
    TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    const TPlanRecord& plan = FState.FCurrentPlan;
    if (InPlayingList(plan))
        return;
    playing.BeginUpdate();
    playing.AddRows(1);
    const int row = playing.RowCount() - 1;
    FState.FPlayingNo = QString::number(playing.RowCount());
    playing.SetCell(TPlanCell::No, row, FState.FPlayingNo);
    WritePlanRow(playing, row, plan);
    playing.SetCell(TPlanCell::Status, row, kStatusWaiting);
    playing.EndUpdate();
}

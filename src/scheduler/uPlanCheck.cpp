#include "uPlanCheck.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uPlanStore.h"
#include "uSchedule.h"

#include <algorithm>

QString TPlanChecker::OccurrenceKey(const QString& planType, const QString& planName, const QString& beginTime) {
    return planType + QChar(0x1F) + planName + QChar(0x1F) + beginTime;
}

void TPlanChecker::RememberLoggedRuns() {
    FMemoryDate = FClock.Now().date();
    FQueued.clear();
    // One row per plan run, not per log row: a school's log of the day may hold many thousands of rows.
    ForEachRow(QStringLiteral("select distinct PlanType, PlanName, BeginTime from tb_Log where CreateTime like ?"),
               {QVariant(FMemoryDate.toString(kDateFormat) + QStringLiteral("%"))}, [this](const TSQLiteRow& row) {
                   FQueued.insert(OccurrenceKey(row.FieldValByIndexAsString(0), row.FieldValByIndexAsString(1),
                                                row.FieldValByIndexAsString(2)));
               });
}

void TPlanChecker::TakeTime() {
    const QDateTime now = FClock.Now();
    FTodayDate = now.date();
    const QDateTime second(FTodayDate, QTime(now.time().hour(), now.time().minute(), now.time().second()));
    FLastTime = second.time().toString(kTimeFormat);
    if (FMemoryDate != FTodayDate) {
        FMemoryDate = FTodayDate;
        FQueued.clear();
    }

    QDateTime first = second;
    if (!FLastExamined) {
        if (FCatchUp)
            first = QDateTime(FTodayDate, QTime(0, 0));
    } else if (*FLastExamined < second) {
        if (FLastExamined->secsTo(second) <= kCatchUpSeconds || FCatchUp || FExamineAll)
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
    if (plan.BeginTime < FFirstTime || plan.BeginTime > FLastTime)
        return false;
    if (plan.BeginTime == FLastTime)
        return true;
    // Found late: the text must still be a time (text order is time order only for "HH:mm:ss"), and the
    // plan's end time must not have come.
    return QTime::fromString(plan.BeginTime, kTimeFormat).isValid() && FLastTime < plan.EndTime;
}

void TPlanChecker::Tick() {
    TakeTime();
    std::vector<TPlanRecord> due;
    // One-time plans first, then daily, weekly and monthly ones: within a second they are queued in this order.
    for (TPlanKind kind : kPlanKinds)
        ScanPlans(kind, FFirstTime, FLastTime, FTodayDate, due,
                  [this](const TPlanRecord& plan) { return BeginsInWindow(plan); });
    QueueDue(due);
    // Only a check that ran to its end moves on; one that failed is examined again by the next.
    FLastExamined = FScanSecond;
    FExamineAll = false;
}

bool TPlanChecker::IsHolidayToday() const {
    const TCalendar& calendar = FSchedule.Calendar();
    // A make-up workday inside a holiday is worked: the holiday holds nothing back that day.
    return HolidayOn(FTodayDate, calendar) != nullptr && WorkdayOn(FTodayDate, calendar) == nullptr;
}

template <typename TAccept>
void TPlanChecker::ScanPlans(TPlanKind kind, const QString& first, const QString& last, const QDate& day,
                             std::vector<TPlanRecord>& out, TAccept accept) const {
    for (const TPlanRecord& plan : FSchedule.Plans(kind)) {
        // The begin time is the cheapest and rarest match, so it is tested first; the outcome is the same.
        if (plan.BeginTime < first || plan.BeginTime > last || plan.Status != kStatusEnabled)
            continue;
        if (accept(plan) && DayVerdict(plan, day, FSchedule.Calendar()).Due())
            out.push_back(plan);
    }
}

std::optional<TPlanRecord> TPlanChecker::Upcoming(int seconds) const {
    const QDateTime now = FClock.Now();
    const QDate day = now.date();
    const QTime second(now.time().hour(), now.time().minute(), now.time().second());
    const QTime first = second.addSecs(1);
    // Tomorrow's plans are left to tomorrow's checks.
    if (first < second || seconds <= 0)
        return std::nullopt;
    const QTime last = first.addSecs(seconds - 1) < first ? QTime(23, 59, 59) : first.addSecs(seconds - 1);
    std::vector<TPlanRecord> due;
    const bool sameDay = FMemoryDate == day;
    const auto notQueued = [&](const TPlanRecord& plan) {
        return !sameDay || !FQueued.contains(OccurrenceKey(plan.PlanType, plan.PlanName, plan.BeginTime));
    };
    for (TPlanKind kind : kPlanKinds)
        ScanPlans(kind, first.toString(kTimeFormat), last.toString(kTimeFormat), day, due, notQueued);
    // Queued in begin-time order, and within a second in the order of the scan.
    const auto next = std::min_element(
        due.begin(), due.end(), [](const TPlanRecord& a, const TPlanRecord& b) { return a.BeginTime < b.BeginTime; });
    if (next == due.end())
        return std::nullopt;
    return *next;
}

void TPlanChecker::QueueDue(std::vector<TPlanRecord>& due) {
    // Scans collect kind by kind; the queue follows the begin seconds, and within one second the kinds.
    std::stable_sort(due.begin(), due.end(),
                     [](const TPlanRecord& a, const TPlanRecord& b) { return a.BeginTime < b.BeginTime; });
    bool onceMoved = false;
    for (const TPlanRecord& plan : due) {
        const QString key = OccurrenceKey(plan.PlanType, plan.PlanName, plan.BeginTime);
        const bool once = plan.PlanType == kPlanTypeOnce;
        if (FQueued.contains(key)) {
            // Found again still enabled while its entry is queued: its status update failed, so try again.
            if (once && FSchedule.Queued(TPlanKind::Once, plan.PlanName))
                onceMoved = StorePlanStatus(plan.ID, kStatusWaiting) || onceMoved;
            continue;
        }
        // Its list leaves out plans that are waiting, so the list is reloaded once all have moved.
        if (once)
            onceMoved = StorePlanStatus(plan.ID, kStatusWaiting) || onceMoved;
        FSchedule.Enqueue(plan, FTodayDate);
        FQueued.insert(key);
    }
    if (onceMoved)
        FSchedule.PlanStored(TPlanKind::Once);
}

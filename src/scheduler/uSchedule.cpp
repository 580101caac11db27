/*
 * Holds the plans of each kind, the music problems, the calendar and the queue of runs, and emits
 * a signal when they change. Runs are looked up by their sequence number, and the queue holds at
 * most one run per kind and plan name. The button and music timer state that the playback sets is
 * kept here too, for the displays.
 */
#include "uSchedule.h"

#include <algorithm>

void TSchedule::SetPlans(TPlanKind kind, std::vector<TPlanRecord> plans) {
    // A kind's whole list is replaced; the kind's value is the slot index.
    FPlans[static_cast<size_t>(kind)] = std::move(plans);
    emit PlansChanged(kind);
}

std::vector<TPlanRecord> TSchedule::AllPlans() const {
    std::vector<TPlanRecord> all;
    for (const auto& plans : FPlans)
        all.insert(all.end(), plans.begin(), plans.end());
    return all;
}

void TSchedule::SetMusicProblems(QHash<QString, QString> problems) {
    // An unchanged map emits nothing, so listeners are not woken again for the same problems.
    if (problems == FMusicProblems)
        return;
    FMusicProblems = std::move(problems);
    emit MusicProblemsChanged();
}

void TSchedule::SetHolidays(std::vector<THolidayRecord> holidays) {
    FCalendar.Holidays = std::move(holidays);
    emit CalendarChanged();
}

void TSchedule::SetWorkdays(std::vector<TWorkdayRecord> workdays) {
    FCalendar.Workdays = std::move(workdays);
    emit CalendarChanged();
}

void TSchedule::SetSchemes(std::vector<TSchemeRecord> schemes) {
    FCalendar.Schemes = std::move(schemes);
    emit SchemesChanged();
    // Schemes are part of the calendar as well, so both signals go out.
    emit CalendarChanged();
}

bool TSchedule::Queued(TPlanKind kind, const QString& planName) const {
    return RunNamed(kind, planName) != nullptr;
}

const TRun* TSchedule::RunNamed(TPlanKind kind, const QString& planName) const {
    const auto it = std::find_if(FQueue.begin(), FQueue.end(),
                                 [&](const TRun& run) { return run.Kind == kind && run.Plan.PlanName == planName; });
    return it == FQueue.end() ? nullptr : &*it;
}

void TSchedule::Enqueue(const TPlanRecord& plan, const QDate& day) {
    // A plan type that reads as no kind is queued as one-time.
    const TPlanKind kind = PlanKindOf(plan.PlanType).value_or(TPlanKind::Once);
    // A second plan of the same kind and name is dropped while the first is queued, whatever its
    // day.
    if (Queued(kind, plan.PlanName))
        return;
    TRun run;
    // Seq only grows, so a removed run's number never names a later run. No is the position at
    // enqueue: a third run gets 3 and keeps it after the first is removed.
    run.Seq = FNextSeq++;
    run.No = static_cast<int>(FQueue.size()) + 1;
    run.Kind = kind;
    run.Day = day;
    run.Plan = plan;
    run.Begin = QTime::fromString(plan.BeginTime, kTimeFormat);
    run.End = QTime::fromString(plan.EndTime, kTimeFormat);
    FQueue.push_back(std::move(run));
    emit QueueChanged();
}

const TRun* TSchedule::Run(quint64 seq) const {
    const auto it = std::find_if(FQueue.begin(), FQueue.end(), [seq](const TRun& run) { return run.Seq == seq; });
    return it == FQueue.end() ? nullptr : &*it;
}

TRun* TSchedule::FindRun(quint64 seq) {
    const auto it = std::find_if(FQueue.begin(), FQueue.end(), [seq](const TRun& run) { return run.Seq == seq; });
    return it == FQueue.end() ? nullptr : &*it;
}

void TSchedule::SetRunStatus(quint64 seq, TRunStatus status) {
    if (TRun* run = FindRun(seq); run && run->Status != status) {
        run->Status = status;
        emit QueueChanged();
    }
}

void TSchedule::SetRunPaused(quint64 seq, bool paused) {
    // The paused flag changes without a signal.
    if (TRun* run = FindRun(seq))
        run->Paused = paused;
}

void TSchedule::RemoveRun(quint64 seq) {
    const auto it = std::find_if(FQueue.begin(), FQueue.end(), [seq](const TRun& run) { return run.Seq == seq; });
    if (it == FQueue.end())
        return;
    FQueue.erase(it);
    emit QueueChanged();
}

void TSchedule::RestoreQueue(const std::vector<TPlanRecord>& plans) {
    FQueue.clear();
    for (const TPlanRecord& plan : plans)
        Enqueue(plan, QDate::fromString(plan.PlayDate, kDateFormat));
    emit QueueChanged();
}

void TSchedule::SetButtons(bool play, bool pause, bool stop) {
    PlayEnabled = play;
    PauseEnabled = pause;
    StopEnabled = stop;
    emit Changed();
}

void TSchedule::SetMusicTimerEnabled(bool enabled) {
    // The signal goes out only on a real change.
    if (FMusicTimerEnabled == enabled)
        return;
    FMusicTimerEnabled = enabled;
    emit MusicTimerEnabledChanged(enabled);
}

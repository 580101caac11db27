#include "uScheduler.h"

#include "uMessages.h"
#include "uPlanStore.h"

namespace {
// Where the error log says an error of a tick came from.
const QString kPlanCheckSource = QStringLiteral("计划检查");
const QString kPlaybackSource = QStringLiteral("播放");
} // namespace

TScheduler::TScheduler(const TClock& clock, TMediaPlayer& player, TRunLog& runLog, QObject* parent)
    : QObject(parent), FChecker(FSchedule, clock), FPlayback(FSchedule, clock, player, runLog) {
    // A status the checks or the playback stored changes what the kind's list holds.
    connect(&FSchedule, &TSchedule::PlanStatusStored, this, &TScheduler::LoadPlans);
}

void TScheduler::LoadPlans(TPlanKind kind) {
    FSchedule.SetPlans(kind, ReadPlans(PlanKindText(kind)));
}

void TScheduler::LoadAllPlans() {
    for (TPlanKind kind : kPlanKinds)
        LoadPlans(kind);
}

void TScheduler::LoadHolidays() {
    FSchedule.SetHolidays(ReadHolidays());
}

void TScheduler::LoadWorkdays() {
    FSchedule.SetWorkdays(ReadWorkdays());
}

void TScheduler::LoadAll() {
    LoadAllPlans();
    LoadHolidays();
    // Guarded on its own: a database whose workday table cannot be read still restores the queue and the rest.
    RunUnattended(kStartUpSource, [this] { LoadWorkdays(); });
    FSchedule.RestoreQueue(ReadQueuedOncePlans());
    FChecker.RememberLoggedRuns();
}

void TScheduler::CheckTick() {
    PlanCheck();
    PlayingCheck();
    PrepareNext();
}

void TScheduler::PlanCheck() {
    RunTick(kPlanCheckSource, [this] { FChecker.Tick(); });
}

void TScheduler::PlayingCheck() {
    RunTick(kPlaybackSource, [this] { FPlayback.CheckPlaying(); });
}

void TScheduler::PrepareNext() {
    RunTick(kPlaybackSource, [this] { FPlayback.Prepare(FChecker.Upcoming(FPlayback.PrepareSeconds())); });
}

void TScheduler::MusicTick() {
    RunTick(kPlaybackSource, [this] { FPlayback.MusicTick(); });
}

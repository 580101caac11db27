#include "uPlayback.h"

#include "SqliteHelper.h"
#include "TMediaPlayer.h"
#include "uClock.h"
#include "uListViews.h"
#include "uMessages.h"
#include "uPlanCheck.h"
#include "uRunLog.h"
#include "uSchedulerState.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {
// How long PlayMusic waits for the player to measure the music; well inside what the window may stall.
constexpr qint64 kLengthWaitMs = 15;
// Seconds of an "H:mm:ss" countdown text; texts that do not read as one count as 0.
qint64 CountdownSeconds(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    bool ok[3];
    const qint64 seconds =
        parts[0].toLongLong(&ok[0]) * 3600 + parts[1].toLongLong(&ok[1]) * 60 + parts[2].toLongLong(&ok[2]);
    return ok[0] && ok[1] && ok[2] && seconds > 0 ? seconds : 0;
}
} // namespace

void TPlayback::CheckPlaying() {
    ShowLength();
    TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    TPlanRecord& current = FState.FCurrentPlan;
    current.ID = playing.GetCell(TPlanCell::ID, 0);
    current.Status = playing.GetCell(TPlanCell::Status, 0);
    current.BeginTime = playing.GetCell(TPlanCell::BeginTime, 0);
    current.EndTime = playing.GetCell(TPlanCell::EndTime, 0);
    current.MusicUrl = playing.GetCell(TPlanCell::MusicUrl, 0);
    if (current.Status != kStatusWaiting)
        return;
    playing.SetCell(TPlanCell::Status, 0, kStatusPlaying);
    FState.RemainingPlan = current.EndTime;
    FState.DisplaysChanged();
    const bool prepared = !FPrepared.isEmpty() && FPrepared == PreparedKey(current);
    FPrepared.clear();
    FPrepareFailed.clear();
    // Closing first replaces a paused test listening instead of resuming it.
    if (!prepared)
        FPlayer.Close();
    try {
        StartMusic(prepared);
        // The end is placed by the player as well, so the sound stops on the second, not at the next tick.
        const QTime end = QTime::fromString(current.EndTime, kTimeFormat);
        const QTime now = FClock.Now().time();
        if (end.isValid() && end > now)
            FPlayer.StopIn(now.msecsTo(end) - FOutputDelayMs);
    } catch (const EMediaError& e) {
        // A run whose music cannot be opened ends at once as failed, so the entries behind it are not held
        // up while nobody answers the box.
        FinishFirst(kStatusPlayFailed);
        Messages().ShowError(e.Text());
    }
}

void TPlayback::PlayMusic() {
    // Whatever else is played replaces a prepared music.
    FPrepared.clear();
    StartMusic(false);
}

void TPlayback::StartMusic(bool prepared) {
    FState.SetMusicTimerEnabled(true);
    if (!prepared)
        FPlayer.SetFileName(FState.FCurrentPlan.MusicUrl);
    if (FPlayer.Mode() == TMPModes::Paused && !prepared) {
        FPlayer.Resume();
        FPlayer.Play();
    } else {
        if (!prepared)
            FPlayer.Open();
        // A prepared music is already under way, and this leaves it so; one paused meanwhile (with a 暂停 still
        // enabled from a test listening) goes on.
        FPlayer.Play();
        FLengthPending = true;
        FPendingTicks = 0;
        FState.AllTime = FState.RemainingTime = TSchedulerState::kZeroTime;
        // Music of a few minutes is measured in a few milliseconds: waiting that long fills the displays at
        // once. A longer one is shown by the playing check as soon as it is known.
        QElapsedTimer waited;
        waited.start();
        while (FPlayer.Length() == kLengthPending && waited.elapsed() < kLengthWaitMs)
            QThread::usleep(500);
        ShowLength();
    }
    FState.SetButtons(false, true, true);
}

void TPlayback::ShowLength() {
    if (!FLengthPending)
        return;
    const qint32 length = FPlayer.Length();
    if (length == kLengthPending)
        return;
    FLengthPending = false;
    FState.AllTime = MsToTimeText(length);
    // Seconds counted while the length was being measured still count.
    FState.RemainingTime = MsToTimeText(std::max<qint64>(0, qint64{length} - qint64{FPendingTicks} * 1000));
    FState.DisplaysChanged();
}

QString TPlayback::PreparedKey(const TPlanRecord& plan) {
    return plan.ID + QChar(0x1F) + plan.BeginTime + QChar(0x1F) + plan.MusicUrl;
}

void TPlayback::Prepare(const std::optional<TPlanRecord>& next) {
    const QString key = next ? PreparedKey(*next) : QString();
    if (!FPrepared.isEmpty() && FPrepared != key) {
        // Disabled, deleted, held back by a holiday or changed since: its silence is all that was heard.
        FPrepared.clear();
        FPlayer.Close();
    }
    const TMPModes mode = FPlayer.Mode();
    if (!next || !FPrepared.isEmpty() || key == FPrepareFailed || FState.FPlayingAdapter.RowCount() > 0 ||
        (mode != TMPModes::NotReady && mode != TMPModes::Stopped))
        return;
    const QDateTime now = FClock.Now();
    const QDateTime begin(now.date(), QTime::fromString(next->BeginTime, kTimeFormat));
    FPlayer.SetFileName(next->MusicUrl);
    try {
        FPlayer.Open();
        FPlayer.PlayIn(static_cast<qint32>(now.msecsTo(begin)) - FOutputDelayMs);
        FPrepared = key;
    } catch (const EMediaError&) {
        // Said once, by the run at its begin second, as for any music that cannot be opened.
        FPlayer.Close();
        FPrepareFailed = key;
    }
}

void TPlayback::StopMusic() {
    FState.SetMusicTimerEnabled(false);
    FPrepared.clear();
    FPlayer.Close();
    FLengthPending = false;
    FState.RemainingPlan = FState.AllTime = FState.RemainingTime = TSchedulerState::kZeroTime;
    FState.SetButtons(false, false, false);
}

void TPlayback::PauseMusic() {
    FState.SetMusicTimerEnabled(false);
    FPlayer.Pause();
    FState.SetButtons(true, false, false);
}

void TPlayback::MusicTick() {
    const QString failure = FPlayer.Failure();
    if (!failure.isEmpty()) {
        // The sound stopped under the run (the sound server went away): it ends now, as failed, once.
        if (FState.FPlayingAdapter.RowCount() > 0)
            FinishFirst(kStatusPlayFailed);
        else
            StopMusic();
        Messages().ShowError(failure);
        return;
    }
    ShowLength();
    const QTime planEnd = QTime::fromString(FState.RemainingPlan, kTimeFormat);
    const bool playedOut = !FLengthPending && FState.RemainingTime == TSchedulerState::kZeroTime;
    if (playedOut || !planEnd.isValid() || FClock.Now().time() >= planEnd) {
        if (FState.FPlayingAdapter.RowCount() > 0)
            FinishFirst(kStatusDone);
        return;
    }
    if (FLengthPending) {
        ++FPendingTicks;
        return;
    }
    FState.RemainingTime = MsToTimeText((CountdownSeconds(FState.RemainingTime) - 1) * 1000);
    FState.DisplaysChanged();
}

void TPlayback::FinishFirst(const QString& outcome) {
    TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    if (playing.RowCount() == 0)
        return;
    FState.FCurrentPlan = ReadPlanRow(playing, 0);
    const TPlanRecord plan = FState.FCurrentPlan;
    FRunLog.AddLog(plan, outcome);
    FRunLog.ShowLog(true);
    if (plan.PlanType == kPlanTypeOnce)
        SetPlanStatusByID(kPlanTypeOnce, FState.FOnceAdapter, plan.ID, outcome);
    playing.DeleteRow(0);
    StopMusic();
}

void TPlayback::StopThisPlan() {
    TVirtualTreeAdapter& playing = FState.FPlayingAdapter;
    const int row = playing.FocusedRow();
    if (row < 0)
        return;
    FState.FCurrentPlan = ReadPlanRow(playing, row);
    const TPlanRecord plan = FState.FCurrentPlan;
    FRunLog.AddLog(plan, kStatusUserStopped);
    FRunLog.ShowLog(true);
    playing.DeleteRow(row);
    if (plan.PlanType == kPlanTypeOnce)
        SetPlanStatusByID(kPlanTypeOnce, FState.FOnceAdapter, plan.ID, kStatusUserStopped);
    if (plan.Status == kStatusPlaying)
        StopMusic();
}

void TPlayback::TestListen(TVirtualTreeAdapter& list) {
    const int row = list.FocusedRow();
    if (row < 0)
        return;
    FState.FCurrentPlan.MusicUrl = list.GetCell(TPlanCell::MusicUrl, row);
    PlayMusic();
}

void TPlayback::LoadPlayingList() {
    const auto table = OpenQuery(JoinSql({
        QStringLiteral(" select * "),
        QStringLiteral(" from tb_Plan "),
        QStringLiteral(" where PlanType =") + QuotedStr(kPlanTypeOnce),
        QStringLiteral(" and Status in") + QuotedList({kStatusWaiting, kStatusPlaying}),
        QStringLiteral(" order by BeginTime asc "),
    }));
    FillRows(FState.FPlayingAdapter, *table, kPlanColumns);
}

void TVolumeControl::ReadPositions(int& left, int& right) {
    const quint32 volume = FDevice.GetVolume();
    left = static_cast<int>((volume & 0xFFFFu) >> 8);
    right = static_cast<int>((volume >> 16) >> 8);
}

// A slider set to the position the device already shows writes nothing: at start-up the sliders are set from
// the device, and writing back would lower a level between two positions, or one boosted above the top.
void TVolumeControl::LeftChanged(int position) {
    const quint32 volume = FDevice.GetVolume();
    if (static_cast<int>((volume & 0xFFFFu) >> 8) == position)
        return;
    FDevice.SetVolume((volume & 0xFFFF0000u) | (static_cast<quint32>(position) << 8));
}

void TVolumeControl::RightChanged(int position) {
    const quint32 volume = FDevice.GetVolume();
    if (static_cast<int>((volume >> 16) >> 8) == position)
        return;
    FDevice.SetVolume((volume & 0x0000FFFFu) | (static_cast<quint32>(position) << 24));
}

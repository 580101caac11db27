#include "uPlayback.h"

#include "TMediaPlayer.h"
#include "uClock.h"
#include "uMessages.h"
#include "uPlanStore.h"
#include "uRunLog.h"
#include "uSchedule.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {
// How long a start waits for the player to measure the music; well inside what the window may stall.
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

TSoundShape ShapeOf(const TPlanSound& sound) {
    const TMusicSource source = sound.Content == TPlanContent::FolderByName     ? TMusicSource::FolderByName
                                : sound.Content == TPlanContent::FolderShuffled ? TMusicSource::FolderShuffled
                                                                                : TMusicSource::File;
    return {sound.VolumePercent, sound.FadeInSeconds * 1000, sound.FadeOutSeconds * 1000, source};
}

bool TPlayback::Ended(const TRun& run) const {
    const QDateTime now = FClock.Now();
    // Its day is over too when it was left queued by the program on an earlier day, or plays or waits at midnight.
    return !run.End.isValid() || run.Day != now.date() || now.time() >= run.End;
}

void TPlayback::CheckPlaying() {
    ShowLength();
    if (FRunSeq) {
        // A run paused by the user ends at its end time all the same, so the runs behind it are not held up.
        const TRun* run = FSchedule.Run(*FRunSeq);
        if (run && run->Paused && Ended(*run))
            FinishRun(run->Seq, kStatusUserStopped);
        else if (run && !FHeldSeq)
            InterruptFor(*run);
        return;
    }
    if (FHeldSeq) {
        GoOnAfterPriority();
        return;
    }
    if (FSchedule.QueueEmpty())
        return;
    const TRun run = FSchedule.Queue().front();
    if (Ended(run)) {
        // Its time went by while it waited: it did not sound, and says so.
        FinishRun(run.Seq, kStatusPlayFailed, NotSoundedReason(run));
        return;
    }
    StartRun(run);
}

void TPlayback::StartRun(const TRun& run) {
    FSchedule.SetRunStatus(run.Seq, TRunStatus::Playing);
    FSchedule.RemainingPlan = run.Plan.EndTime;
    FSchedule.DisplaysChanged();
    const QString key = PreparedKey(run.Plan);
    const bool prepared = !FPrepared.isEmpty() && FPrepared == key;
    // Music that failed while it was prepared (missing, or its share hung) is not opened again: the run fails at
    // its second with what was found, and a hung share does not hold it up a second time.
    const QString preparedFailure = FPrepareFailed == key ? FPrepareFailure : QString();
    FPrepared.clear();
    FPrepareFailed.clear();
    FPrepareFailure.clear();
    // Closing first replaces a paused test listening instead of resuming it.
    if (!prepared)
        FPlayer.Close();
    FRunSeq = run.Seq;
    if (!preparedFailure.isEmpty()) {
        MusicFailed(preparedFailure);
        return;
    }
    try {
        StartMusic(run.Plan.MusicUrl, prepared, ShapeOf(run.Plan.Sound));
        // The end is placed by the player as well, so the sound stops on the second, not at the next tick.
        const QTime now = FClock.Now().time();
        if (run.End.isValid() && run.End > now)
            FPlayer.StopIn(now.msecsTo(run.End) - FOutputDelayMs);
    } catch (const EMediaError& e) {
        MusicFailed(e.Text());
        return;
    }
    // A file found missing while the start waited for the length fails the run now; later problems are caught by
    // the countdown's ticks.
    if (const QString failure = FPlayer.Failure(); !failure.isEmpty())
        MusicFailed(failure);
}

const TRun* TPlayback::WaitingPriorityRun() const {
    for (const TRun& run : FSchedule.Queue())
        if (run.Status == TRunStatus::Waiting && run.Plan.Sound.Priority && !Ended(run))
            return &run;
    return nullptr;
}

void TPlayback::InterruptFor(const TRun& playing) {
    // Two 优先 runs at once queue behind each other as any runs do.
    if (playing.Plan.Sound.Priority)
        return;
    const TRun* bell = WaitingPriorityRun();
    if (!bell)
        return;
    const TRun next = *bell;
    FPlayer.Hold();
    FHeldSeq = playing.Seq;
    FHeld = {FSchedule.AllTime, FSchedule.RemainingTime, FLastMusic, FLastShape, FLengthPending, FPendingTicks};
    FInterruptedBy[playing.Seq] << next.Plan.PlanName;
    FRunSeq.reset();
    StartRun(next);
}

void TPlayback::GoOnAfterPriority() {
    if (const TRun* bell = WaitingPriorityRun()) {
        const TRun next = *bell;
        StartRun(next);
        return;
    }
    const quint64 seq = *FHeldSeq;
    FHeldSeq.reset();
    const TRun* run = FSchedule.Run(seq);
    if (!run) {
        FPlayer.CloseHeld();
        return;
    }
    FPlayer.TakeBack();
    FRunSeq = seq;
    FLastMusic = FHeld.LastMusic;
    FLastShape = FHeld.LastShape;
    FLengthPending = FHeld.LengthPending;
    FPendingTicks = FHeld.PendingTicks;
    FSchedule.RemainingPlan = run->Plan.EndTime;
    FSchedule.AllTime = FHeld.AllTime;
    FSchedule.RemainingTime = FHeld.RemainingTime;
    if (Ended(*run)) {
        // Its end time came while the 优先 runs played: it sounded until then but for them.
        FinishRun(seq, run->Paused ? kStatusUserStopped : kStatusDone);
        return;
    }
    if (run->Paused) {
        FSchedule.SetButtons(true, false, false);
        return;
    }
    // Its countdown was held with it, and its end is still placed in the player.
    FPlayer.Resume();
    FSchedule.SetMusicTimerEnabled(true);
    FSchedule.SetButtons(false, true, true);
}

void TPlayback::StopAll() {
    if (FHeldSeq)
        FinishRun(*FHeldSeq, kStatusUserStopped);
    StopMusic();
}

void TPlayback::MusicFailed(const QString& text) {
    // A run whose music cannot be played ends at once as failed, so the runs behind it are not held up while
    // nobody answers the box.
    if (FRunSeq)
        FinishRun(*FRunSeq, kStatusPlayFailed, text);
    else
        CloseMusic();
    Messages().ShowError(text);
}

void TPlayback::PlayMusic() {
    if (FPlayer.Mode() == TMPModes::Paused) {
        // A run paused past its end time has ended (the playing check may not have come by yet): it is not
        // taken up again.
        if (const TRun* run = FRunSeq ? FSchedule.Run(*FRunSeq) : nullptr; run && Ended(*run)) {
            FinishRun(run->Seq, kStatusUserStopped);
            return;
        }
        FPlayer.Resume();
        if (FRunSeq)
            FSchedule.SetRunPaused(*FRunSeq, false);
        FSchedule.SetMusicTimerEnabled(true);
        FSchedule.SetButtons(false, true, true);
        return;
    }
    // Whatever else is played replaces a prepared music.
    FPrepared.clear();
    StartMusic(FLastMusic, false, FLastShape);
}

void TPlayback::StartMusic(const QString& musicUrl, bool prepared, const TSoundShape& shape) {
    FLastMusic = musicUrl;
    FLastShape = shape;
    FCountedTest.clear();
    FSchedule.SetMusicTimerEnabled(true);
    if (!prepared) {
        FPlayer.SetFileName(musicUrl);
        FPlayer.SetShape(shape);
        FPlayer.Open();
    }
    // A prepared music is already under way, and this leaves it so; one paused meanwhile (with a 暂停 still
    // enabled from a test listening) goes on.
    FPlayer.Play();
    FLengthPending = true;
    FPendingTicks = 0;
    FSchedule.AllTime = FSchedule.RemainingTime = TSchedule::kZeroTime;
    // Music of a few minutes is measured in a few milliseconds: waiting that long fills the displays at
    // once. A longer one is shown by the playing check as soon as it is known.
    QElapsedTimer waited;
    waited.start();
    while (FPlayer.Length() == kLengthPending && FPlayer.Failure().isEmpty() && waited.elapsed() < kLengthWaitMs)
        QThread::usleep(500);
    ShowLength();
    FSchedule.SetButtons(false, true, true);
}

void TPlayback::ShowLength() {
    if (!FLengthPending)
        return;
    const qint32 length = FPlayer.Length();
    if (length == kLengthPending)
        return;
    FLengthPending = false;
    FSchedule.AllTime = MsToTimeText(length);
    // Seconds counted while the length was being measured still count.
    FSchedule.RemainingTime = MsToTimeText(std::max<qint64>(0, qint64{length} - qint64{FPendingTicks} * 1000));
    FSchedule.DisplaysChanged();
}

QString TPlayback::PreparedKey(const TPlanRecord& plan) {
    // A changed volume or fade is a changed sound: music prepared with the old one is dropped.
    return QStringList{plan.ID, plan.BeginTime, plan.MusicUrl, PlanSoundTexts(plan.Sound).join(QLatin1Char(' '))}.join(
        QChar(0x1F));
}

void TPlayback::Prepare(const std::optional<TPlanRecord>& next) {
    const QString key = next ? PreparedKey(*next) : QString();
    if (!FPrepared.isEmpty() && FPrepared == key) {
        if (const QString failure = FPlayer.Failure(); !failure.isEmpty()) {
            // Found before its second: the prepared music is dropped, and the run says why at its second.
            FPrepareFailed = key;
            FPrepareFailure = failure;
            FPrepared.clear();
            FPlayer.Close();
        }
    }
    if (!FPrepared.isEmpty() && FPrepared != key) {
        // Disabled, deleted, held back by a holiday or changed since: its silence is all that was heard.
        FPrepared.clear();
        FPlayer.Close();
    }
    const TMPModes mode = FPlayer.Mode();
    if (!next || !FPrepared.isEmpty() || key == FPrepareFailed || !FSchedule.QueueEmpty() ||
        (mode != TMPModes::NotReady && mode != TMPModes::Stopped))
        return;
    const QDateTime now = FClock.Now();
    const QDateTime begin(now.date(), QTime::fromString(next->BeginTime, kTimeFormat));
    FPlayer.SetFileName(next->MusicUrl);
    FPlayer.SetShape(ShapeOf(next->Sound));
    try {
        FPlayer.Open();
        FPlayer.PlayIn(static_cast<qint32>(now.msecsTo(begin)) - FOutputDelayMs);
        FPrepared = key;
    } catch (const EMediaError&) {
        // No sound server: said once, by the run at its begin second, which tries again (the server may be back).
        FPlayer.Close();
        FPrepareFailed = key;
    }
}

void TPlayback::StopMusic() {
    if (FRunSeq)
        FinishRun(*FRunSeq, kStatusUserStopped);
    else
        CloseMusic();
}

void TPlayback::CloseMusic() {
    FSchedule.SetMusicTimerEnabled(false);
    FPrepared.clear();
    FCountedTest.clear();
    FPlayer.Close();
    FLengthPending = false;
    FSchedule.RemainingPlan = FSchedule.AllTime = FSchedule.RemainingTime = TSchedule::kZeroTime;
    FSchedule.SetButtons(false, false, false);
}

void TPlayback::PauseMusic() {
    FSchedule.SetMusicTimerEnabled(false);
    FPlayer.Pause();
    if (FRunSeq)
        FSchedule.SetRunPaused(*FRunSeq, true);
    FSchedule.SetButtons(true, false, false);
}

void TPlayback::MusicTick() {
    const QString failure = FPlayer.Failure();
    // A prepared music's failure is the prepare step's to take up (a test listening's countdown may still tick).
    if (!failure.isEmpty() && (FRunSeq || FPrepared.isEmpty())) {
        // The music failed under the run (its file, or the sound server): it ends now, as failed, once.
        MusicFailed(failure);
        return;
    }
    ShowLength();
    // A run ends with its music or its end time; a counted test listening with its music.
    const TRun* run = FRunSeq ? FSchedule.Run(*FRunSeq) : nullptr;
    if (!run) {
        if (FCountedTest.isEmpty() || FLengthPending)
            return;
        if (FSchedule.RemainingTime == TSchedule::kZeroTime)
            CloseMusic();
        else
            CountDown();
        return;
    }
    const bool playedOut = !FLengthPending && FSchedule.RemainingTime == TSchedule::kZeroTime;
    if (playedOut || Ended(*run)) {
        FinishRun(run->Seq, kStatusDone);
        return;
    }
    if (FLengthPending) {
        ++FPendingTicks;
        return;
    }
    CountDown();
}

void TPlayback::CountDown() {
    FSchedule.RemainingTime = MsToTimeText((CountdownSeconds(FSchedule.RemainingTime) - 1) * 1000);
    FSchedule.DisplaysChanged();
}

QString TPlayback::NotSoundedReason(const TRun& run) const {
    if (!run.End.isValid())
        return QStringLiteral("结束时间无效，未播放");
    if (run.Day != FClock.Now().date())
        return QStringLiteral("%1 的计划未能在当天播放").arg(run.Day.toString(kDateFormat));
    return QStringLiteral("等待播放时已过结束时间，未播放");
}

void TPlayback::FinishRun(quint64 seq, const QString& outcome, const QString& reason) {
    const TRun* queued = FSchedule.Run(seq);
    if (!queued)
        return;
    const TRun run = *queued;
    const bool playing = FRunSeq == seq;
    // A folder's run names the files it played.
    const QStringList played =
        playing && run.Plan.Sound.Content != TPlanContent::File ? FPlayer.PlayedFiles() : QStringList();
    if (playing) {
        FRunSeq.reset();
        CloseMusic();
    }
    if (FHeldSeq == seq) {
        FHeldSeq.reset();
        FPlayer.CloseHeld();
    }
    FSchedule.RemoveRun(seq);
    QString why = reason;
    if (!played.isEmpty()) {
        QStringList names;
        for (const QString& file : played)
            names << file.section(QLatin1Char('/'), -1);
        const QString files =
            QStringLiteral("播放了 %1 个文件：%2").arg(played.size()).arg(names.join(QStringLiteral("、")));
        why = why.isEmpty() ? files : why + QStringLiteral("；") + files;
    }
    if (const QStringList bells = FInterruptedBy.take(seq); !bells.isEmpty()) {
        const QString interrupted = QStringLiteral("播放中被优先计划“%1”打断").arg(bells.join(QStringLiteral("”“")));
        why = why.isEmpty() ? interrupted : why + QStringLiteral("；") + interrupted;
    }
    FRunLog.LogRun(run.Plan, outcome, run.Kind == TPlanKind::Once, why);
    FSchedule.RunLogged();
}

void TPlayback::StopRun(quint64 seq) {
    FinishRun(seq, kStatusUserStopped);
}

void TPlayback::TestListen(const QString& musicUrl, bool counted) {
    // The run whose music this replaces did not sound to its end, nor one set aside for a 优先 run.
    if (FRunSeq)
        FinishRun(*FRunSeq, kStatusUserStopped);
    if (FHeldSeq)
        FinishRun(*FHeldSeq, kStatusUserStopped);
    FPrepared.clear();
    // The file as it is: a test listening is about the music, not a plan's level.
    StartMusic(musicUrl, false, TSoundShape{});
    if (counted)
        FCountedTest = musicUrl;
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

#pragma once

#include "TMediaPlayer.h"
#include "uRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class TClock;
class TRunLog;
class TSchedule;
struct TRun;

// Plays the queue one run at a time, counts the music down, ends and logs each run, and carries the player
// controls and test listening. Which run plays and what is logged follow the schedule's queue alone.
//
// A run is logged 成功完成 only when its music sounded from its start until the music or the run's end time
// ended it. A run the user stopped (■, 停止所选计划, a test listening in its place) or that was still paused at
// its end time is logged 用户终止播放; one whose music could not be played, whose sound failed, or whose end time
// had come before it could start is logged 播放失败. Either way the queue goes on.
class TPlayback {
public:
    TPlayback(TSchedule& schedule, const TClock& clock, TMediaPlayer& player, TRunLog& runLog)
        : FSchedule(schedule), FClock(clock), FPlayer(player), FRunLog(runLog) {}

    // tmrCheckPlayingTimer: starts the first run when it is waiting; ends a paused run at its end time.
    void CheckPlaying();
    // tmrMusicPlayTimeTimer: counts down and ends the playing run at the end of its music or of the run.
    void MusicTick();
    // 停止所选计划: ends the queued run with this number, playing or waiting.
    void StopRun(quint64 seq);
    // ▶: goes on with paused music.
    void PlayMusic();
    // ■: ends the playing run (the queue goes on), or stops a test listening.
    void StopMusic();
    // ⏸
    void PauseMusic();
    // 试听: plays this music at once, in place of whatever plays. A counted one (an editor's) counts its music
    // down like a run and closes at 00:00:00; the list menus' plays on uncounted until stopped or replaced.
    void TestListen(const QString& musicUrl, bool counted = false);
    // The music of the counted test listening while it plays, else empty.
    const QString& CountedTestMusic() const { return FCountedTest; }
    // The run whose music the player holds, if any: the one that plays, else one set aside for a 优先 run.
    std::optional<quint64> PlayingRun() const { return FRunSeq ? FRunSeq : FHeldSeq; }
    // The program ends: the run that plays and one set aside for a 优先 run are ended and logged.
    void StopAll();

    // 输出延迟补偿: runs start and end this much earlier at this machine's output, so that an output that
    // hears it later (a Snapcast room) hears them on the second.
    void SetOutputDelay(int ms) { FOutputDelayMs = ms; }
    // The output lead: from this many seconds before a bell its stream is open and playing silence, so that an
    // output that sleeps when idle (suspend-on-idle, HDMI, USB) is awake for its first frame.
    void SetOutputLead(int seconds) { FOutputLeadSeconds = seconds; }
    // How far ahead Prepare is to be given the next plan: the output lead, and the delay compensation on top.
    int PrepareSeconds() const { return FOutputLeadSeconds + (FOutputDelayMs + 999) / 1000; }
    // Opens the music of `next` ahead of its begin second and starts it timed, behind silence, so that its
    // first sound is heard at that second and the output is awake and running meanwhile; the run itself still
    // starts at the second. Only when nothing plays or waits. A prepared music that `next` no longer names is
    // dropped unheard.
    void Prepare(const std::optional<TPlanRecord>& next);

private:
    // The occurrence a prepared music belongs to.
    static QString PreparedKey(const TPlanRecord& plan);
    // The run's time is over: its end time has come (or is no time), or its day is over.
    bool Ended(const TRun& run) const;
    void StartRun(const TRun& run);
    // Opens and plays music shaped so, or takes over the prepared one.
    void StartMusic(const QString& musicUrl, bool prepared, const TSoundShape& shape);
    // Ends the run whose music failed as 播放失败 (or closes a test listening) and shows why.
    void MusicFailed(const QString& text);
    // Fills the length displays once the player has measured the music.
    void ShowLength();
    // Logs the run with outcome, stores a one-time plan's outcome, takes the run out of the queue and, when its
    // music plays, stops it.
    // Ends the run and logs it with its outcome, and for one that did not sound to its end, why.
    void FinishRun(quint64 seq, const QString& outcome, const QString& reason = {});
    // Why a run that waited in the queue past its end is logged without having sounded.
    QString NotSoundedReason(const TRun& run) const;
    // Stops the music and clears the displays and buttons.
    void CloseMusic();
    // The first waiting 优先 run whose time has not ended, if any.
    const TRun* WaitingPriorityRun() const;
    // A 优先 run waits while `playing`, which is not one, plays: the player sets its music aside and the 优先 run
    // starts.
    void InterruptFor(const TRun& playing);
    // No run plays while one is set aside: the next waiting 优先 run starts, else the one set aside goes on where
    // it was (or stays paused, when the user had paused it), or ends when its time is over.
    void GoOnAfterPriority();
    // Takes a second off the countdown.
    void CountDown();

    TSchedule& FSchedule;
    const TClock& FClock;
    TMediaPlayer& FPlayer;
    TRunLog& FRunLog;
    // The run whose music the player holds.
    std::optional<quint64> FRunSeq;
    // The music played last, which ▶ opens again when nothing is paused.
    QString FLastMusic;
    TSoundShape FLastShape;
    // The music of a counted test listening that plays.
    QString FCountedTest;
    // The run whose music the player has set aside while 优先 runs play, and its displays as they were.
    std::optional<quint64> FHeldSeq;
    struct THeldDisplays {
        QString AllTime, RemainingTime, LastMusic;
        TSoundShape LastShape;
        bool LengthPending = false;
        int PendingTicks = 0;
    } FHeld;
    // The 优先 runs that interrupted a run, by its number: its log row says so.
    QHash<quint64, QStringList> FInterruptedBy;
    // The music opened last has no length yet; music ticks counted meanwhile.
    bool FLengthPending = false;
    int FPendingTicks = 0;
    int FOutputDelayMs = 0;
    // The settings' default (kDefaultOutputLeadSeconds).
    int FOutputLeadSeconds = 5;
    // The occurrence whose music the player holds prepared; one that failed is not prepared again. When its file
    // failed, the run fails at its second with the failure's text (FPrepareFailure) without opening it again.
    QString FPrepared;
    QString FPrepareFailed;
    QString FPrepareFailure;
};

// How a plan's sound settings shape its music at the player.
TSoundShape ShapeOf(const TPlanSound& sound);

// The two channel sliders: positions 0..255 stand for channel values position × 256.
class TVolumeControl {
public:
    explicit TVolumeControl(TDeviceVolume& device) : FDevice(device) {}
    // The slider positions for the device's volume now (high byte of each channel).
    void ReadPositions(int& left, int& right);
    void LeftChanged(int position);
    void RightChanged(int position);

private:
    TDeviceVolume& FDevice;
};

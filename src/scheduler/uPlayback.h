#pragma once

#include "uRecords.h"

#include <QString>

#include <optional>

class TClock;
class TMediaPlayer;
class TDeviceVolume;
class TRunLog;
class TSchedulerState;
class TVirtualTreeAdapter;

// Plays the playing list one entry at a time, counts the music down, ends and logs each run, and carries
// the player controls and test listening.
class TPlayback {
public:
    TPlayback(TSchedulerState& state, const TClock& clock, TMediaPlayer& player, TRunLog& runLog)
        : FState(state), FClock(clock), FPlayer(player), FRunLog(runLog) {}

    // tmrCheckPlayingTimer: starts the first entry when it is waiting.
    void CheckPlaying();
    // tmrMusicPlayTimeTimer: counts down and finishes the first entry at the end of its music or plan.
    void MusicTick();
    // 停止所选计划 on the focused entry.
    void StopThisPlan();
    void PlayMusic();
    void StopMusic();
    void PauseMusic();
    // 试听: plays the music of the focused row of a plan list at once.
    void TestListen(TVirtualTreeAdapter& list);
    // Fills the playing list with the one-time plans that were waiting or playing when the program ended.
    void LoadPlayingList();

    // 输出延迟补偿: runs start and end this much earlier at this machine's output, so that an output that
    // hears it later (a Snapcast room) hears them on the second.
    void SetOutputDelay(int ms) { FOutputDelayMs = ms; }
    // How far ahead Prepare is to be given the next plan: far enough to open the music and wake the output.
    int PrepareSeconds() const { return 2 + (FOutputDelayMs + 999) / 1000; }
    // Opens the music of `next` ahead of its begin second and starts it timed, behind silence, so that its
    // first sound is heard at that second; the run itself still starts at the second. Only when nothing
    // plays or waits. A prepared music that `next` no longer names is dropped unheard.
    void Prepare(const std::optional<TPlanRecord>& next);

private:
    // The occurrence a prepared music belongs to.
    static QString PreparedKey(const TPlanRecord& plan);
    // Opens and plays FCurrentPlan's music, or takes over the prepared one.
    void StartMusic(bool prepared);
    // Fills the length displays once the player has measured the music.
    void ShowLength();
    // Logs the first entry with outcome, stores a one-time plan's outcome, removes the entry, stops the music.
    void FinishFirst(const QString& outcome);

    TSchedulerState& FState;
    const TClock& FClock;
    TMediaPlayer& FPlayer;
    TRunLog& FRunLog;
    // The music opened last has no length yet; music ticks counted meanwhile.
    bool FLengthPending = false;
    int FPendingTicks = 0;
    int FOutputDelayMs = 0;
    // The occurrence whose music the player holds prepared; one that failed to open is not tried again.
    QString FPrepared;
    QString FPrepareFailed;
};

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

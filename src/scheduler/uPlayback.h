#pragma once

#include "uRecords.h"

#include <QString>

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

private:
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

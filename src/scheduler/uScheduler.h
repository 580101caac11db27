#pragma once

#include "uPlanCheck.h"
#include "uPlayback.h"
#include "uSchedule.h"

#include <QObject>

class TClock;
class TMediaPlayer;
class TRunLog;

// The scheduler as the program and the tests assemble it: the schedule, the plan check and the playback, and
// the reading of the plans and the calendar from the store into the schedule. Qt Core only; the lists show the
// schedule and ask it to reload after a command changed the store.
class TScheduler : public QObject {
    Q_OBJECT

public:
    TScheduler(const TClock& clock, TMediaPlayer& player, TRunLog& runLog, QObject* parent = nullptr);

    TSchedule& Schedule() { return FSchedule; }
    const TSchedule& Schedule() const { return FSchedule; }
    TPlanChecker& Checker() { return FChecker; }
    TPlayback& Playback() { return FPlayback; }

    // Reads the stored plans of a kind (of every kind) into the schedule.
    void LoadPlans(TPlanKind kind);
    void LoadAllPlans();
    // Reads the holidays and the make-up workdays into the schedule.
    void LoadHolidays();
    void LoadWorkdays();
    // Start-up: the plans, the calendar, the runs the program left queued, and the runs logged today.
    void LoadAll();

    // One tick of tmrCheckPlan: the plan check, then the playing check (so a due plan starts in the tick that
    // finds it), then the preparation of a plan about to begin. Each runs in the tick guard on its own, so an
    // error in one does not hold back the others.
    void CheckTick();
    void PlanCheck();
    void PlayingCheck();
    void PrepareNext();
    // tmrMusicPlayTime.
    void MusicTick();

private:
    TSchedule FSchedule;
    TPlanChecker FChecker;
    TPlayback FPlayback;
};

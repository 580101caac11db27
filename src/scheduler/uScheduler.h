#pragma once

#include "uPlanCheck.h"
#include "uPlayback.h"
#include "uSchedule.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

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
    // Reads the timetable schemes into the schedule.
    void LoadSchemes();
    // The plans, the calendar, the runs the program left queued, and the runs logged today.
    void LoadAll();
    // Start-up: brings the database to the latest schema, LoadAll, today's log, and whether the log can be
    // written. Never waits long for a lock. What fails is shown once, without waiting for anyone, and CheckTick
    // tries again every kRetrySeconds until it goes through. Until then no plan is checked (an empty schedule
    // is not taken for a day without bells); the plans whose begin second passed meanwhile ring late once read,
    // while their end time has not come.
    void Start();
    bool Loaded() const { return FLoaded; }
    // A line or two for the window while something keeps the schedule from ringing as planned: the plans not
    // loaded, a log that cannot be written, music of today's plans that cannot play; empty otherwise.
    QString Alert() const;
    // The plans behind the alert, one per line with why (for its tooltip).
    QString AlertDetails() const;
    // Tells why a music file cannot play (empty when it can); reads the file, so it is run off the window's thread.
    using TMusicProbe = std::function<QString(const QString& path)>;
    // With a probe, the music of today's plans is checked at start, at each change of day and whenever the plans
    // or the calendar change, on a thread of its own (a file share that hangs holds only that thread); the
    // outcome goes to the schedule's MusicProblems and the alert line.
    void SetMusicProbe(TMusicProbe probe) { FMusicProbe = std::move(probe); }
    // Today's enabled plans whose music cannot play.
    std::vector<TPlanRecord> BrokenMusicToday() const;
    // The program ends: the run that plays is ended and logged, and what the log kept back is written if it can.
    void Shutdown();

    static constexpr int kRetrySeconds = 5;
    // How long a try made by the program on its own waits for another program's lock.
    static constexpr int kRetryBusyMs = 250;

    // One tick of tmrCheckPlan: the plan check, then the playing check (so a due plan starts in the tick that
    // finds it), then the preparation of a plan about to begin. Each runs in the tick guard on its own, so an
    // error in one does not hold back the others.
    void CheckTick();
    void PlanCheck();
    void PlayingCheck();
    void PrepareNext();
    // tmrMusicPlayTime.
    void MusicTick();

signals:
    void AlertChanged();

private:
    void TryLoad();
    // Writes what the log kept back, or checks again that a log that could not be written now can.
    void RetryWrites();
    // The kRetrySeconds'th call gives true.
    bool RetryDue();
    // Starts a music check when one is wanted and none runs; its outcome goes to the schedule when it is done.
    void PollMusicCheck();
    std::vector<TPlanRecord> PlansToday() const;

    TMusicProbe FMusicProbe;
    bool FMusicChecking = false;
    bool FMusicCheckWanted = true;
    QDate FMusicCheckedDay;

    const TClock& FClock;
    TRunLog& FRunLog;
    bool FLoaded = false;
    bool FStarted = false;
    QString FLoadProblem;
    QDateTime FStartedAt;
    int FRetryTicks = 0;
    TSchedule FSchedule;
    TPlanChecker FChecker;
    TPlayback FPlayback;
};

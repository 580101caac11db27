#pragma once

#include "uDueRules.h"
#include "uRecords.h"

#include <QHash>
#include <QObject>
#include <QDate>
#include <QTime>

#include <array>
#include <vector>

// Where a queued run stands.
enum class TRunStatus { Waiting, Playing };

// One entry of the playing list: an occurrence of a plan, queued to play.
struct TRun {
    // Runs play in the order they were queued: this counts them.
    quint64 Seq = 0;
    // The number the playing list shows (序号): the queue's length when the run joined it.
    int No = 0;
    TPlanKind Kind = TPlanKind::Once;
    // The day of the occurrence: a run never sounds on another.
    QDate Day;
    // The plan's stored texts, as the log and the list show them.
    TPlanRecord Plan;
    // Invalid for a stored text that is no time.
    QTime Begin;
    QTime End;
    TRunStatus Status = TRunStatus::Waiting;
    // Paused by the user while it played; a run that ends paused did not sound to its end.
    bool Paused = false;
};

// The day's truth, as typed values: the plans as loaded, the calendar, the queue of runs, and what the displays
// and player buttons show. The checks and the playback work on it; the lists only show it, so sorting,
// scrolling or selecting a list never changes what plays, what plays next or what is logged. Qt Core only.
class TSchedule : public QObject {
    Q_OBJECT

public:
    static inline const QString kZeroTime = QStringLiteral("00:00:00");

    explicit TSchedule(QObject* parent = nullptr) : QObject(parent) {}

    // The stored enabled and disabled plans of a kind, in the order they were loaded (begin time, then ID).
    const std::vector<TPlanRecord>& Plans(TPlanKind kind) const { return FPlans[static_cast<size_t>(kind)]; }
    void SetPlans(TPlanKind kind, std::vector<TPlanRecord> plans);
    // Every kind's plans, in the order the checks scan them: one-time, daily, weekly, monthly.
    std::vector<TPlanRecord> AllPlans() const;
    const TCalendar& Calendar() const { return FCalendar; }
    // Why the music of today's plans cannot play ("找不到音乐文件"…), by music path; music that plays is not in it.
    const QHash<QString, QString>& MusicProblems() const { return FMusicProblems; }
    void SetMusicProblems(QHash<QString, QString> problems);
    void SetHolidays(std::vector<THolidayRecord> holidays);
    void SetWorkdays(std::vector<TWorkdayRecord> workdays);
    // The timetable schemes; also SchemesChanged, for whoever shows their names.
    void SetSchemes(std::vector<TSchemeRecord> schemes);
    // The store holds a new status for a plan of this kind: whoever shows the kind reloads it.
    void PlanStored(TPlanKind kind) { emit PlanStatusStored(kind); }

    // The queue, in playing order: the first run plays or is the next to start.
    const std::vector<TRun>& Queue() const { return FQueue; }
    bool QueueEmpty() const { return FQueue.empty(); }
    // An entry of this kind and name waits or plays.
    bool Queued(TPlanKind kind, const QString& planName) const;
    // Queues the occurrence of plan on day, waiting; nothing when an entry of its kind and name is queued.
    void Enqueue(const TPlanRecord& plan, const QDate& day);
    // The queued run with this number, or nullptr.
    const TRun* Run(quint64 seq) const;
    const TRun* RunNamed(TPlanKind kind, const QString& planName) const;
    void SetRunStatus(quint64 seq, TRunStatus status);
    void SetRunPaused(quint64 seq, bool paused);
    void RemoveRun(quint64 seq);
    // A run has ended and is in the run log: whoever shows today's log shows it again.
    void RunLogged() { emit LogChanged(); }
    // The runs the program left queued when it ended (one-time plans only), waiting again.
    void RestoreQueue(const std::vector<TPlanRecord>& plans);

    // Texts of lblRemainingPlan, lblAllTime and lblRemainingTime.
    QString RemainingPlan = kZeroTime;
    QString AllTime = kZeroTime;
    QString RemainingTime = kZeroTime;
    bool PlayEnabled = false;
    bool PauseEnabled = false;
    bool StopEnabled = false;
    void SetButtons(bool play, bool pause, bool stop);
    // Tells the window to show the displays and buttons again.
    void DisplaysChanged() { emit Changed(); }

    bool MusicTimerEnabled() const { return FMusicTimerEnabled; }
    void SetMusicTimerEnabled(bool enabled);

signals:
    void PlansChanged(TPlanKind kind);
    void CalendarChanged();
    void SchemesChanged();
    void PlanStatusStored(TPlanKind kind);
    void QueueChanged();
    void LogChanged();
    void Changed();
    void MusicTimerEnabledChanged(bool enabled);
    void MusicProblemsChanged();

private:
    TRun* FindRun(quint64 seq);

    std::array<std::vector<TPlanRecord>, 4> FPlans;
    TCalendar FCalendar;
    std::vector<TRun> FQueue;
    QHash<QString, QString> FMusicProblems;
    quint64 FNextSeq = 1;
    bool FMusicTimerEnabled = false;
};

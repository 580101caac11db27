#pragma once

#include "uRecords.h"
#include "uRunLog.h"
#include "uScheduler.h"
#include "uVirtualTreeHelper.h"

#include <QObject>

#include <optional>

class TClock;
class TMediaPlayer;

// The lists of the main window that show the scheduler: the four plan lists, the holidays, the make-up
// workdays, the playing list and the run log. Each is refilled from the schedule when the schedule changes, and
// a command that changed the store reloads a list through the scheduler (TVirtualTreeAdapter::Reload), so what a
// list shows and what the checks see are one. Sorting a list changes only what it shows.
class TScheduleLists : public QObject {
    Q_OBJECT

public:
    explicit TScheduleLists(QObject* parent = nullptr);

    // Shows this scheduler from now on.
    void Attach(TScheduler& scheduler, TRunLog& runLog);

    TVirtualTreeAdapter FOnceAdapter{true};
    TVirtualTreeAdapter FDayAdapter{true};
    TVirtualTreeAdapter FWeekAdapter{true};
    TVirtualTreeAdapter FMonthAdapter{true};
    TVirtualTreeAdapter FHolidayAdapter{true};
    TVirtualTreeAdapter FPlayingAdapter{true};
    TVirtualTreeAdapter FLogAdapter{true};
    // The make-up workday list (☆调休上班日).
    TVirtualTreeAdapter FWorkdayAdapter{true};

    // The plan list of a kind (of a kind's stored text; the one-time list for an unknown text).
    TVirtualTreeAdapter& PlanAdapter(TPlanKind kind);
    TVirtualTreeAdapter& PlanAdapter(const QString& planType);

    // The queued run that the focused row of the playing list shows, if any.
    std::optional<quint64> FocusedRun() const;

    // 显示已完成: the one-time list shows also the plans that have rung, so they can be seen, changed and
    // enabled again. Off at start.
    void SetShowFinishedOnce(bool on);
    bool ShowFinishedOnce() const { return FShowFinishedOnce; }

    // The pick list above the plan tabs: nothing (全部方案) or a scheme's ID, whose plans alone the four plan lists
    // then show. What rings is not filtered. A scheme that is gone shows all again.
    void SetSchemeFilter(const QString& schemeId);
    const QString& SchemeFilter() const { return FSchemeFilter; }

private:
    // Shows the kind's plans of the schedule, through the scheme filter.
    void ShowPlanList(TPlanKind kind);
    QString FSchemeFilter;
    bool FShowFinishedOnce = false;

    // Refills the playing list from the queue, in the user's sort when there is one, keeping the focused run.
    void ShowQueue();

    TScheduler* FScheduler = nullptr;
};

// The scheduler with the run log and the lists that show them, assembled as the main window and the tests use it.
struct TSchedulerAssembly {
    TSchedulerAssembly(const TClock& clock, TMediaPlayer& player)
        : RunLog(Lists.FLogAdapter, clock), Scheduler(clock, player, RunLog) {
        Lists.Attach(Scheduler, RunLog);
    }

    TScheduleLists Lists;
    TRunLog RunLog;
    TScheduler Scheduler;
};

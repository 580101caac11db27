#pragma once

#include "uRecords.h"
#include "uVirtualTreeHelper.h"

#include <QObject>

// The working state shared by the main window and the scheduler: the seven lists, the current plan, the three
// time displays and the enabled state of the three player buttons. The window only shows it.
class TSchedulerState : public QObject {
    Q_OBJECT

public:
    static inline const QString kZeroTime = QStringLiteral("00:00:00");

    explicit TSchedulerState(QObject* parent = nullptr);

    TVirtualTreeAdapter FOnceAdapter{true};
    TVirtualTreeAdapter FDayAdapter{true};
    TVirtualTreeAdapter FWeekAdapter{true};
    TVirtualTreeAdapter FMonthAdapter{true};
    TVirtualTreeAdapter FHolidayAdapter{true};
    TVirtualTreeAdapter FPlayingAdapter{true};
    TVirtualTreeAdapter FLogAdapter{true};
    // The make-up workday list (☆调休上班日).
    TVirtualTreeAdapter FWorkdayAdapter{true};

    TPlanRecord FCurrentPlan;
    QString FPlayingNo;
    QString FToday;
    QString FNowTime;
    QString FDayOfMonth;
    QString FPlayingType;
    QString FPlayingName;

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

    // The plan list adapter of a plan kind (of a kind's stored text; the one-time list for an unknown text).
    TVirtualTreeAdapter& PlanAdapter(TPlanKind kind);
    TVirtualTreeAdapter& PlanAdapter(const QString& planType);

signals:
    void Changed();
    void MusicTimerEnabledChanged(bool enabled);

private:
    bool FMusicTimerEnabled = false;
};

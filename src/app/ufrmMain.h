#pragma once

#include "uDesktopGuard.h"
#include "uPowerControl.h"
#include "uScheduleLists.h"

#include <QMainWindow>

#include <QDateTime>
#include <QIcon>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QMenu;
class QVBoxLayout;
class QPushButton;
class QSessionManager;
class QSlider;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QTreeView;
class TAlignedTimer;
class TElidedLabel;
class TClock;
class TDeviceVolume;
class TMediaPlayer;
class TfrmEditMaster;
class TfrmEditOnce;
class TfrmEditDay;
class TfrmEditWeek;
class TfrmEditMonth;
class TfrmEditHoliday;
class TfrmEditWorkday;
class TfrmDayPreview;
class TfrmSchemes;
class TfrmSetting;
struct TEditorContext;

// What the main window works with; the program passes the real ones, tests their own.
struct TMainDeps {
    TClock& Clock;
    TMediaPlayer& Player;
    TDeviceVolume& Volume;
    TCommandLauncher& Launcher;
};

// The main window: lays out the lists, displays and controls, drives the timers and wires every event to the
// scheduler, run log, commands, editors and settings. It holds no logic of its own.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Velto定时播放音乐软件 V20160328");

    explicit TfrmMain(TMainDeps deps, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TScheduleLists& Lists() { return FLists; }
    TScheduler& Scheduler() { return FScheduler; }
    TSchedule& Schedule() { return FScheduler.Schedule(); }
    TPlayback& Playback() { return FPlayback; }
    TPlanChecker& Checker() { return FScheduler.Checker(); }
    TRunLog& RunLog() { return FRunLog; }
    TShutdownTimer& ShutdownTimer() { return FShutdown; }
    // The machine around the bells (sleep lock, wake alarm, clock state); main() starts it, tests on a private bus.
    TDesktopGuard& Desktop() { return FDesktop; }
    // The clock state line under the clock ("时间已同步", "时间未同步", or empty).
    QString ClockSyncLine() const;

    // One tick of each timer, as the timers run them (tests call these directly).
    void tmrCheckPlanTimer();
    void tmrCheckPlayingTimer();
    // Prepares the music of a plan about to begin, so that its sound starts on its second.
    void PrepareNextPlan();
    void tmrMusicPlayTimeTimer();
    void tmrDateTimeTimer();
    void tmrShutdownTimer();
    void LoadPowerSettings();
    // The next-bell line under the clock (and the tray icon's tooltip), worked out again when plans, holidays or
    // workdays changed, at the change of day and once the bell it shows has started.
    void UpdateNextBell();
    void UpdateAlert();
    QString NextBellLine() const;
    // The program's name and the next-bell line, for the tray.
    QString TrayToolTip() const;
    static QIcon ProgramIcon();
    // The line that says what keeps the schedule from its store; empty while all is well.
    QString AlertLine() const;
    // Asks for a file to write (save) or read; an empty text when the user cancels. Tests put their own in.
    using TFileChooser =
        std::function<QString(bool save, const QString& caption, const QString& fileName, const QString& filter)>;
    void SetFileChooser(TFileChooser chooser) { FChooseFile = std::move(chooser); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void CommitDataRequest(QSessionManager& manager);
    void CreateControls();
    QWidget* CreateLeftGroup();
    QWidget* CreateRightGroup();
    void CreateMenus();
    void CreateWindows();
    void ConnectEvents();
    void UpdateCaption();
    void ShowDisplays();
    void LoadVolume();
    // Hands the saved output device to the player and the device volume (at start-up and after each save of the
    // settings window).
    void LoadOutputDevice();
    void btnPlayClick(int tag);
    // The plan editor of a kind.
    TfrmEditMaster* PlanEditor(const QString& planType) const;
    void EditPlan(const QString& planType);
    void AddPlan(const QString& planType);
    void AddHoliday();
    void EditHoliday();
    void EditWorkday();
    // The make-up workday tab, its menu and editor (ufrmMainWorkdays.cpp).
    void CreateWorkdayTab();
    void CreateWorkdayMenu();
    void CreateWorkdayEditor();
    // 查看某天的播放安排 at the end of a list's menu (ufrmMainPreview.cpp).
    void AddPreviewItem(QMenu* menu, const QString& suffix);
    void CreateScheduleViews();
    // The scheme pick list above the plan tabs (on the row of the tip line, to its right) with the 作息方案… button,
    // the 方案 column of the plan lists and the scheme window (ufrmMainSchemes.cpp).
    void CreateSchemeRow(QVBoxLayout* layout, QLabel* tip);
    void CreateSchemeWindow();
    void FillSchemePick();
    // A list the due rules read has changed.
    void ScheduleChanged();
    void CreateNextBellLine();
    // The clock state line under the clock, and the one message when the clock is not synchronised.
    void CreateClockSyncLine();
    void ShowClockSync(TClockSync state);
    // Below the height the right column needs at its full size, its clock, buttons and time displays get
    // smaller, so that it stays whole on a 1024x600 or 1280x720 screen.
    void FitRightColumn();
    bool FCompact = false;
    // 导出全部计划…, 导入计划…, 导入节假日日历 (.ics)… and 导出日志 (CSV)… (ufrmMainTransfer.cpp).
    void CreateTransferItems();
    void ExportAllPlans();
    void ImportPlanFile();
    void ImportHolidayCalendar();
    // 导入法定节假日和调休…: China's official calendar, from the shipped data or a file the person picks, through
    // a preview (ufrmMainTransfer.cpp).
    void ImportOfficialCalendar();
    // The line above the plan tabs from 1 November while next year's official holidays are missing.
    void CreateHolidayNotice();
    void UpdateHolidayNotice(const QDate& today);
    void ExportLog();
    void CreateTray();
    // Restores the window from the tray or the minimised state and brings it to the front.
    void ShowMainWindow();

    TMainDeps FDeps;
    TSchedulerAssembly FAssembly;
    TScheduleLists& FLists = FAssembly.Lists;
    TRunLog& FRunLog = FAssembly.RunLog;
    TScheduler& FScheduler = FAssembly.Scheduler;
    TPlayback& FPlayback = FScheduler.Playback();
    TVolumeControl FVolume;
    TShutdownTimer FShutdown;
    TDesktopGuard FDesktop;
    bool FShown = false;
    bool FCloseConfirmed = false;

    TAlignedTimer* tmrCheckPlan = nullptr; // also runs the playing check right after the plan check
    QTimer* tmrMusicPlayTime = nullptr;
    TAlignedTimer* tmrDateTime = nullptr;
    TAlignedTimer* tmrShutdown = nullptr;

    QTabWidget* pgcPlan = nullptr;
    QTreeView* vstOnce = nullptr;
    QTreeView* vstDay = nullptr;
    QTreeView* vstWeek = nullptr;
    QTreeView* vstMonth = nullptr;
    QTreeView* vstHoliday = nullptr;
    QTreeView* vstWorkday = nullptr;
    QTreeView* vstPlaying = nullptr;
    QTreeView* vstLog = nullptr;
    QLabel* lblLogTip = nullptr;
    QLabel* pnlTime = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnStop = nullptr;
    QSlider* trckbrLeft = nullptr;
    QSlider* trckbrRight = nullptr;
    QLabel* lblRemainingPlan = nullptr;
    QLabel* lblAllTime = nullptr;
    QLabel* lblRemainingTime = nullptr;
    QPushButton* btnSetting = nullptr;

    std::unique_ptr<TEditorContext> FEditorContext;
    TfrmEditMaster* frmEditMaster = nullptr;
    TfrmEditOnce* frmEditOnce = nullptr;
    TfrmEditDay* frmEditDay = nullptr;
    TfrmEditWeek* frmEditWeek = nullptr;
    TfrmEditMonth* frmEditMonth = nullptr;
    TfrmEditHoliday* frmEditHoliday = nullptr;
    TfrmEditWorkday* frmEditWorkday = nullptr;
    TfrmDayPreview* frmDayPreview = nullptr;
    TfrmSchemes* frmSchemes = nullptr;
    QComboBox* cbbSchemePick = nullptr;
    QPushButton* btnSchemes = nullptr;
    TElidedLabel* lblNextBell = nullptr;
    QLabel* lblClockSync = nullptr;
    QLabel* lblAlert = nullptr;
    TElidedLabel* lblHolidayNotice = nullptr;
    QMenu* pmTray = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    bool FScheduleChanged = true;
    QDate FNextBellToday;
    std::optional<QDateTime> FNextBellAt;
    TFileChooser FChooseFile;
    TfrmSetting* frmSetting = nullptr;
};

#include "ufrmMain.h"

#include "IniHelper.h"
#include "SqliteHelper.h"
#include "TMediaPlayer.h"
#include "uAlignedTimer.h"
#include "uAutostart.h"
#include "uClock.h"
#include "uListViews.h"
#include "uEditorContext.h"
#include "uGridTreeView.h"
#include "uMessages.h"
#include "uMusicCheck.h"
#include "uOffThread.h"
#include "uProgramFont.h"
#include "ufrmEditDay.h"
#include "ufrmEditHoliday.h"
#include "ufrmEditMaster.h"
#include "ufrmEditMonth.h"
#include "ufrmEditOnce.h"
#include "ufrmEditWeek.h"
#include "uSettingsKeys.h"
#include "uWindowHelpers.h"
#include "uWorkdayStore.h"
#include "ufrmSetting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

TfrmMain::TfrmMain(TMainDeps deps, QWidget* parent)
    : QMainWindow(parent), FDeps(deps), FAssembly(deps.Clock, deps.Player), FVolume(deps.Volume),
      FShutdown(deps.Clock, deps.Launcher), FDesktop(deps.Clock, FAssembly.Scheduler.Schedule()) {
    setObjectName(QStringLiteral("frmMain"));
    FormCreate();
    CreateWindows();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate() {
    // Dates and times are always formatted with the fixed forms, so nothing of the user's locale is forced.
    UpdateCaption();
    setWindowIcon(ProgramIcon());
    // Small enough for a 1024x600 screen: the right column gets smaller below its full height.
    setMinimumSize(760, 500);
    resize(1085, 715);
    // The window opens maximized; restored, it comes back at its design size (or what the screen has room for,
    // less its frame) in the middle of the screen.
    if (const QScreen* area = screen()) {
        const QRect room = area->availableGeometry();
        resize(std::min(1085, room.width() - 10), std::min(715, room.height() - 40));
        CenterOver(this, room);
    }
    setFont(ProgramFont(16));
    CreateControls();
    CreateMenus();
    ConnectEvents();
    // The sliders show the volume of the output the music goes to.
    LoadOutputDevice();
    LoadVolume();
}

void TfrmMain::UpdateCaption() {
    setWindowTitle(kCaption);
}

void TfrmMain::CreateWindows() {
    FEditorContext.reset(new TEditorContext{FDeps.Clock,
                                            [this](const QString& kind) { FLists.PlanAdapter(kind).Reload(); },
                                            [this] { FLists.FHolidayAdapter.Reload(); }});
    FEditorContext->CheckMusic = [](const QString& musicUrl, QObject* asker,
                                    std::function<void(const QString&)> answer) {
        RunOffThread<QString>(
            asker, [musicUrl] { return MusicProblem(musicUrl); }, std::move(answer));
    };
    FEditorContext->TestListen = [this](const QString& musicUrl) {
        if (const std::optional<quint64> seq = FPlayback.PlayingRun())
            if (const TRun* run = Schedule().Run(*seq))
                return run->Plan.PlanName;
        FPlayback.TestListen(musicUrl, true);
        return QString();
    };
    FEditorContext->StopTestListen = [this] {
        if (!FPlayback.CountedTestMusic().isEmpty())
            FPlayback.StopMusic();
    };
    FEditorContext->TestCountdown = [this](const QString& musicUrl) {
        return FPlayback.CountedTestMusic() == musicUrl && !musicUrl.isEmpty() ? Schedule().RemainingTime : QString();
    };
    frmEditMaster = new TfrmEditMaster(*FEditorContext, this);
    frmEditOnce = new TfrmEditOnce(*FEditorContext, this);
    frmEditDay = new TfrmEditDay(*FEditorContext, this);
    frmEditWeek = new TfrmEditWeek(*FEditorContext, this);
    frmEditMonth = new TfrmEditMonth(*FEditorContext, this);
    frmEditHoliday = new TfrmEditHoliday(*FEditorContext, this);
    CreateWorkdayEditor();
    CreateSchemeWindow();
    CreateScheduleViews();
    CreateTransferItems();
    CreateHolidayNotice();
    frmSetting = new TfrmSetting(
        &ProgramFilePath,
        [this] {
            LoadPowerSettings();
            LoadOutputDevice();
            LoadVolume();
        },
        FDeps.Clock, this);
    frmSetting->SetWakeStatus([this] { return FDesktop.WakeStatus(); }, [this] { return FDesktop.WakeFailed(); });
    connect(&FDesktop, &TDesktopGuard::WakeStatusChanged, frmSetting, &TfrmSetting::ShowWakeStatus);
}

void TfrmMain::ConnectEvents() {
    tmrCheckPlan = new TAlignedTimer(FDeps.Clock, 3, this);
    tmrCheckPlan->setObjectName(QStringLiteral("tmrCheckPlan"));
    // The countdown counts whole seconds of music: its ticks keep the phase of the moment the music started or
    // resumed, so a run never ends before its music has played out.
    tmrMusicPlayTime = new QTimer(this);
    tmrMusicPlayTime->setObjectName(QStringLiteral("tmrMusicPlayTime"));
    tmrMusicPlayTime->setInterval(1000);
    tmrMusicPlayTime->setTimerType(Qt::PreciseTimer);
    tmrDateTime = new TAlignedTimer(FDeps.Clock, 1, this);
    tmrDateTime->setObjectName(QStringLiteral("tmrDateTime"));
    tmrShutdown = new TAlignedTimer(FDeps.Clock, 1, this);
    tmrShutdown->setObjectName(QStringLiteral("tmrShutdown"));
    // The playing check runs right after the plan check, so a due plan starts in the tick that finds it.
    connect(tmrCheckPlan, &TAlignedTimer::Timeout, &FScheduler, &TScheduler::CheckTick);
    connect(tmrMusicPlayTime, &QTimer::timeout, this, &TfrmMain::tmrMusicPlayTimeTimer);
    connect(tmrDateTime, &TAlignedTimer::Timeout, this, &TfrmMain::tmrDateTimeTimer);
    connect(tmrShutdown, &TAlignedTimer::Timeout, this, &TfrmMain::tmrShutdownTimer);
    connect(&Schedule(), &TSchedule::MusicTimerEnabledChanged, this,
            [this](bool enabled) { enabled ? tmrMusicPlayTime->start() : tmrMusicPlayTime->stop(); });
    connect(&Schedule(), &TSchedule::Changed, this, &TfrmMain::ShowDisplays);
    connect(&FRunLog, &TRunLog::LogTipChanged, lblLogTip, &QLabel::setText);

    for (QPushButton* button : {btnPlay, btnPause, btnStop})
        connect(button, &QPushButton::clicked, this, [this, button] { btnPlayClick(button->property("Tag").toInt()); });
    connect(trckbrLeft, &QSlider::valueChanged, this,
            [this](int position) { RunGuarded([&] { FVolume.LeftChanged(position); }); });
    connect(trckbrRight, &QSlider::valueChanged, this,
            [this](int position) { RunGuarded([&] { FVolume.RightChanged(position); }); });
    connect(btnSetting, &QPushButton::clicked, this, [this] { frmSetting->ShowSettings(); });
    // A timed shutdown sets the wake alarm for the next bell first.
    FShutdown.SetBeforePowerOff([this] { FDesktop.PowerOffComing(); });

    // Enter or a double click on a row changes it; a double click below the rows adds one.
    const std::pair<QTreeView*, QString> planLists[] = {
        {vstOnce, kPlanTypeOnce}, {vstDay, kPlanTypeDay}, {vstWeek, kPlanTypeWeek}, {vstMonth, kPlanTypeMonth}};
    for (const auto& [list, kind] : planLists) {
        auto* grid = qobject_cast<TGridTreeView*>(list);
        connect(grid, &TGridTreeView::EditRequested, this,
                [this, kind = kind] { RunGuarded([&] { EditPlan(kind); }); });
        connect(grid, &TGridTreeView::AddRequested, this, [this, kind = kind] { RunGuarded([&] { AddPlan(kind); }); });
    }
    auto* holidays = qobject_cast<TGridTreeView*>(vstHoliday);
    connect(holidays, &TGridTreeView::EditRequested, this, [this] { RunGuarded([&] { EditHoliday(); }); });
    connect(holidays, &TGridTreeView::AddRequested, this, [this] { RunGuarded([&] { AddHoliday(); }); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TfrmMain::CommitDataRequest);
    // The music of today's plans is looked at before their bells, by the player's own reading of it.
    FScheduler.SetMusicProbe(&MusicProblem);
    // However the program ends (closed, logged off, a signal from the system), the run that plays is logged.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FScheduler.Shutdown(); });

    tmrDateTime->Start();
    tmrShutdown->Start();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

void TfrmMain::FormShow() {
    // Nothing here waits for a person: a store that cannot be read now is tried again by the plan check, and
    // the window says so meanwhile.
    RunUnattended(kStartUpSource, [this] {
        FScheduler.Start();
        pgcPlan->setCurrentIndex(0);
        LoadPowerSettings();
    });
    // Checks start once the lists are there, so a catch-up at start-up sees every plan.
    tmrCheckPlan->Start();
    UpdateNextBell();
}

bool TfrmMain::FormCloseQuery() {
    return Messages().ShowConfirm(QStringLiteral("是否要关闭软件？\r\r选择【是】关闭软件，选择【否】取消操作"));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A log-off that was already answered 是 closes without asking again.
    if (FCloseConfirmed || FormCloseQuery()) {
        event->accept();
        qApp->quit();
    } else {
        event->ignore();
    }
}

void TfrmMain::CommitDataRequest(QSessionManager& manager) {
    // Logging off asks the same question; 否 cancels the log-off.
    if (!manager.allowsInteraction())
        return;
    FCloseConfirmed = FormCloseQuery();
    if (FCloseConfirmed)
        manager.release();
    else
        manager.cancel();
}

void TfrmMain::tmrCheckPlanTimer() {
    FScheduler.PlanCheck();
}

void TfrmMain::tmrCheckPlayingTimer() {
    FScheduler.PlayingCheck();
}

void TfrmMain::PrepareNextPlan() {
    FScheduler.PrepareNext();
}

void TfrmMain::tmrMusicPlayTimeTimer() {
    FScheduler.MusicTick();
}

void TfrmMain::tmrDateTimeTimer() {
    const QDateTime now = FDeps.Clock.Now();
    pnlTime->setText(now.date().toString(QStringLiteral("yyyy年MM月dd日")) + QLatin1Char('\n') +
                     now.time().toString(kTimeFormat));
    UpdateNextBell();
}

void TfrmMain::tmrShutdownTimer() {
    RunTick([this] { FShutdown.Tick(); });
}

void TfrmMain::LoadPowerSettings() {
    const TIniFile ini(kConfigFile);
    FShutdown.LoadPowerSettings(ini);
    FScheduler.Checker().SetCatchUp(ReadCatchUpSetting(ini));
    FPlayback.SetOutputDelay(ReadOutputDelaySetting(ini));
    FPlayback.SetOutputLead(ReadOutputLeadSetting(ini));
    FDesktop.SetWakeLeadMinutes(ReadWakeLeadSetting(ini));
    FDesktop.SetWakeEnabled(ReadWakeAlarmSetting(ini));
    FDesktop.SetInhibitEnabled(ReadSleepInhibitSetting(ini));
}

void TfrmMain::LoadOutputDevice() {
    // The music playing now stays where it is; the next one opened goes to the chosen output.
    const QString device = ReadOutputDeviceSetting(TIniFile(kConfigFile));
    FDeps.Player.SetDevice(device);
    FDeps.Volume.SetDevice(device);
}

void TfrmMain::ShowDisplays() {
    const TSchedule& schedule = Schedule();
    lblRemainingPlan->setText(schedule.RemainingPlan);
    lblAllTime->setText(schedule.AllTime);
    lblRemainingTime->setText(schedule.RemainingTime);
    btnPlay->setEnabled(schedule.PlayEnabled);
    btnPause->setEnabled(schedule.PauseEnabled);
    btnStop->setEnabled(schedule.StopEnabled);
}

void TfrmMain::LoadVolume() {
    RunGuarded([this] {
        int left = 0;
        int right = 0;
        FVolume.ReadPositions(left, right);
        // A moved slider writes its channel back, as a move by the user does.
        trckbrLeft->setValue(left);
        trckbrRight->setValue(right);
    });
}

void TfrmMain::btnPlayClick(int tag) {
    RunGuarded([this, tag] {
        switch (tag) {
        case 1:
            FPlayback.PlayMusic();
            break;
        case 2:
            FPlayback.PauseMusic();
            break;
        case 3:
            FPlayback.StopMusic();
            break;
        default:
            break;
        }
    });
}

TfrmEditMaster* TfrmMain::PlanEditor(const QString& planType) const {
    const std::array<TfrmEditMaster*, 4> editors = {frmEditOnce, frmEditDay, frmEditWeek, frmEditMonth};
    return editors[static_cast<size_t>(PlanKindOf(planType).value_or(TPlanKind::Once))];
}

void TfrmMain::AddPlan(const QString& planType) {
    PlanEditor(planType)->ShowAdd();
}

void TfrmMain::EditPlan(const QString& planType) {
    // The focused row; without one nothing happens.
    const TVirtualTreeAdapter& list = FLists.PlanAdapter(planType);
    if (list.FocusedRow() >= 0)
        PlanEditor(planType)->ShowEdit(list, list.FocusedRow());
}

void TfrmMain::AddHoliday() {
    frmEditHoliday->ShowAdd();
}

void TfrmMain::EditHoliday() {
    if (FLists.FHolidayAdapter.FocusedRow() >= 0)
        frmEditHoliday->ShowEdit(FLists.FHolidayAdapter, FLists.FHolidayAdapter.FocusedRow());
}

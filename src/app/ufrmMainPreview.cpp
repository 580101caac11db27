// What will ring: the day preview window, the next-bell line under the clock and the tray icon.
#include "ufrmMain.h"

#include "uClock.h"
#include "uDayPreview.h"
#include "uMenuHelper.h"
#include "uMessages.h"
#include "uWindowHelpers.h"
#include "ufrmDayPreview.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

void TfrmMain::AddPreviewItem(QMenu* menu, const QString& suffix) {
    menu->addSeparator();
    Item(menu, QStringLiteral("mniPreview") + suffix, QStringLiteral("查看某天的播放安排"), -1,
         [this] { frmDayPreview->ShowDay(); });
}

void TfrmMain::CreateScheduleViews() {
    frmDayPreview = new TfrmDayPreview(Schedule(), FDeps.Clock, this);
    CreateClockSyncLine();
    CreateNextBellLine();
    CreateTray();

    // Any change of a list the due rules read makes the next-bell line and an open preview stale.
    connect(&Schedule(), &TSchedule::PlansChanged, this, &TfrmMain::ScheduleChanged);
    connect(&Schedule(), &TSchedule::CalendarChanged, this, &TfrmMain::ScheduleChanged);
    connect(&Schedule(), &TSchedule::MusicProblemsChanged, this, &TfrmMain::ScheduleChanged);
}

void TfrmMain::ScheduleChanged() {
    FScheduleChanged = true;
    if (frmDayPreview->isVisible())
        RunGuarded([this] { frmDayPreview->Refresh(); });
}

void TfrmMain::CreateNextBellLine() {
    auto* gbTime = findChild<QGroupBox*>(QStringLiteral("gbTime"));
    // One line: a long plan name is shortened, whole in the tooltip.
    lblNextBell = new TElidedLabel(gbTime);
    lblNextBell->setObjectName(QStringLiteral("lblNextBell"));
    lblNextBell->setAlignment(Qt::AlignCenter);
    QFont font = lblNextBell->font();
    font.setPixelSize(13);
    lblNextBell->setFont(font);
    gbTime->layout()->addWidget(lblNextBell);

    // What keeps the schedule from its store (plans not loaded, a log that cannot be written); hidden otherwise.
    lblAlert = new QLabel(gbTime);
    lblAlert->setObjectName(QStringLiteral("lblAlert"));
    lblAlert->setTextFormat(Qt::PlainText);
    lblAlert->setAlignment(Qt::AlignCenter);
    lblAlert->setWordWrap(true);
    lblAlert->setFont(font);
    lblAlert->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lblAlert->hide();
    gbTime->layout()->addWidget(lblAlert);
    connect(&FScheduler, &TScheduler::AlertChanged, this, &TfrmMain::UpdateAlert);
}

void TfrmMain::UpdateAlert() {
    const QString text = FScheduler.Alert();
    lblAlert->setText(text);
    lblAlert->setToolTip(FScheduler.AlertDetails());
    lblAlert->setVisible(!text.isEmpty());
    // An empty schedule is not a day without bells: the next-bell line waits until the plans are read.
    FScheduleChanged = true;
    UpdateNextBell();
}

QString TfrmMain::AlertLine() const {
    return lblAlert->isHidden() ? QString() : lblAlert->text();
}

void TfrmMain::CreateTray() {
    pmTray = new QMenu(this);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    Item(pmTray, QStringLiteral("mniTrayShow"), QStringLiteral("显示主窗口"), -1, [this] { ShowMainWindow(); });
    Item(pmTray, QStringLiteral("mniTrayToday"), QStringLiteral("查看今天的播放安排"), -1,
         [this] { frmDayPreview->ShowDay(); });
    pmTray->addSeparator();
    // Asks the close question, as closing the window does.
    Item(pmTray, QStringLiteral("mniTrayExit"), QStringLiteral("退出"), -1, [this] { close(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    FTray = new QSystemTrayIcon(ProgramIcon(), this);
    FTray->setObjectName(QStringLiteral("FTray"));
    FTray->setContextMenu(pmTray);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            ShowMainWindow();
    });
    FTray->show();
}

void TfrmMain::ShowMainWindow() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TfrmMain::UpdateNextBell() {
    const QDateTime now = FDeps.Clock.Now();
    const bool passed = FNextBellAt && now >= *FNextBellAt;
    if (!FScheduleChanged && !passed && FNextBellToday == now.date())
        return;
    RunGuarded([&] {
        FScheduleChanged = false;
        FNextBellToday = now.date();
        const std::optional<TNextBell> bell = NextBell(Schedule().AllPlans(), Schedule().Calendar(), now);
        FNextBellAt.reset();
        if (bell)
            FNextBellAt = QDateTime(bell->Date, QTime::fromString(bell->Plan.BeginTime, kTimeFormat));
        // Plans not read yet are not a day without bells: the alert line says what is wrong.
        const bool unread = !FScheduler.Loaded() && !FScheduler.Alert().isEmpty();
        const QString text = unread ? QString() : NextBellText(bell, now.date());
        lblNextBell->SetFullText(text);
        UpdateHolidayNotice(now.date());
        if (FTray)
            FTray->setToolTip(TrayToolTip());
    });
}

QIcon TfrmMain::ProgramIcon() {
    // The installed icon where the theme has it; else the one built into the program.
    QIcon builtIn;
    for (const int size : {16, 32, 64, 128})
        builtIn.addFile(QStringLiteral(":/icon/veltoTimingPlayMusic-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("veltoTimingPlayMusic"), builtIn);
}

QString TfrmMain::TrayToolTip() const {
    QString tip = kCaption + QLatin1Char('\n') + lblNextBell->FullText();
    if (!lblClockSync->text().isEmpty())
        tip += QLatin1Char('\n') + lblClockSync->text();
    return tip;
}

void TfrmMain::CreateClockSyncLine() {
    auto* gbTime = findChild<QGroupBox*>(QStringLiteral("gbTime"));
    // Right under the clock: whether its time can be trusted. Empty (and taking no room) without timedated.
    lblClockSync = new QLabel(gbTime);
    lblClockSync->setObjectName(QStringLiteral("lblClockSync"));
    lblClockSync->setTextFormat(Qt::PlainText);
    lblClockSync->setAlignment(Qt::AlignCenter);
    QFont font = lblClockSync->font();
    font.setPixelSize(13);
    lblClockSync->setFont(font);
    lblClockSync->hide();
    gbTime->layout()->addWidget(lblClockSync);
    connect(&FDesktop, &TDesktopGuard::ClockChanged, this, &TfrmMain::ShowClockSync);
    // Said once, without waiting for anyone: the machine may be alone.
    connect(&FDesktop, &TDesktopGuard::ClockNeedsAttention, this, [](const QString& advice) {
        RunUnattended(QStringLiteral("系统时间"), [&advice] { Messages().ShowPlain(advice); });
    });
}

void TfrmMain::ShowClockSync(TClockSync state) {
    const QString text = TDesktopGuard::ClockLine(state);
    lblClockSync->setText(text);
    // The alert colour of the window's other warnings when the clock cannot be trusted.
    lblClockSync->setStyleSheet(
        state == TClockSync::Synchronized ? QString() : QStringLiteral("color: #c00000; font-weight: bold;"));
    lblClockSync->setToolTip(state == TClockSync::Synchronized ? QString() : TDesktopGuard::ClockAdvice(state));
    lblClockSync->setVisible(!text.isEmpty());
    if (FTray)
        FTray->setToolTip(TrayToolTip());
}

QString TfrmMain::ClockSyncLine() const {
    return lblClockSync->isHidden() ? QString() : lblClockSync->text();
}

QString TfrmMain::NextBellLine() const {
    return lblNextBell->FullText();
}

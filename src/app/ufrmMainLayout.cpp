// Layout of the main window: the lists on the left, clock, player controls and displays on the right, and the
// context menus of the lists.
#include "ufrmMain.h"

#include "uGridTreeView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Labels show their text as it is, never as markup.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so text containing '<' is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// A tip above a list: plain text, bold, 18 px. A pixel size fixes the glyph height in pixels,
// whatever point size the default font has.
QLabel* TipLabel(const QString& text, QWidget* parent) {
    auto* label = PlainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(18);
    label->setFont(font);
    return label;
}

// The view is built on the adapter and gets an object name, so findChild can find it by that name.
QTreeView* GridList(const QString& name, TVirtualTreeAdapter& adapter, QWidget* parent) {
    auto* view = new TGridTreeView(adapter, parent);
    view->setObjectName(name);
    return view;
}

// A box holding one big centred time display.
QGroupBox* TimeBox(const QString& name, const QString& caption, QLabel*& label, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    label = PlainLabel(QStringLiteral("00:00:00"), box);
    // Turns the box name into the label name, for example "gbAllTime" becomes "AllTime" and then
    // "lblAllTime".
    label->setObjectName(name.mid(2).prepend(QStringLiteral("lbl")));
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Times New Roman"));
    font.setBold(true);
    font.setPixelSize(40);
    label->setFont(font);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(label);
    return box;
}

} // namespace

namespace {
// The least height at which the right column shows at its full size (clock, buttons and displays as designed).
constexpr int kFullRightColumnHeight = 712;
// A spacing that gives way when the window is short.
void AddGap(QVBoxLayout* layout, int height) {
    // The horizontal policy is Minimum and the width is 0, so the gap never widens the column;
    // vertically it asks for the given height but may get less.
    layout->addSpacerItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred));
}
void SetPixelSize(QWidget* widget, int pixels) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}
} // namespace

// Calls the base handler first, then refits the right column; this runs on every resize, so
// FitRightColumn has to return quickly when nothing changes.
void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitRightColumn();
}

// Switches between the full and compact sizes only when the window crosses the threshold; FCompact
// remembers the last choice, so most resizes return early. For example, a height of 700 is below
// 712, so the clock becomes 20 px, the displays 26 px, the icons 30x30 and the settings button 32
// high; at 712 or more the full values come back. It dereferences pnlTime, the three displays, the
// three buttons and btnSetting, so the controls must already exist when the first resize arrives.
void TfrmMain::FitRightColumn() {
    const bool compact = height() < kFullRightColumnHeight;
    if (compact == FCompact)
        return;
    FCompact = compact;
    SetPixelSize(pnlTime, compact ? 20 : 25);
    for (QLabel* display : {lblRemainingPlan, lblAllTime, lblRemainingTime})
        SetPixelSize(display, compact ? 26 : 40);
    for (QPushButton* button : {btnPlay, btnPause, btnStop})
        button->setIconSize(compact ? QSize(30, 30) : QSize(50, 50));
    btnSetting->setFixedHeight(compact ? 32 : 42);
}

// The left group gets stretch 1 and the right group has a fixed width, so any extra window width
// goes to the lists.
void TfrmMain::CreateControls() {
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(5, 0, 5, 5);
    layout->setSpacing(6);
    layout->addWidget(CreateLeftGroup(), 1);
    layout->addWidget(CreateRightGroup());
    setCentralWidget(central);
}

QWidget* TfrmMain::CreateLeftGroup() {
    auto* gbLeft = new QWidget(this);
    gbLeft->setObjectName(QStringLiteral("gbLeft"));
    auto* splitter = new QSplitter(Qt::Vertical, gbLeft);
    splitter->setHandleWidth(10);
    // No panel of the splitter can be dragged down to zero height and disappear.
    splitter->setChildrenCollapsible(false);

    auto* pnlPlan = new QWidget(splitter);
    pnlPlan->setObjectName(QStringLiteral("pnlPlan"));
    auto* planLayout = new QVBoxLayout(pnlPlan);
    planLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblPlanTip = TipLabel(QStringLiteral("↓ 播放计划 (编辑: 请在列表框中点击鼠标右键或双击)"), pnlPlan);
    lblPlanTip->setObjectName(QStringLiteral("lblPlanTip"));
    // Adds the tip and the scheme row to planLayout before the tab widget, so they sit above the
    // tabs.
    CreateSchemeRow(planLayout, lblPlanTip);
    pgcPlan = new QTabWidget(pnlPlan);
    pgcPlan->setObjectName(QStringLiteral("pgcPlan"));
    QFont tabFont = pgcPlan->font();
    // Small enough for all six captions whole at the design width.
    tabFont.setPixelSize(14);
    pgcPlan->tabBar()->setFont(tabFont);
    vstOnce = GridList(QStringLiteral("vstOnce"), FLists.FOnceAdapter, pgcPlan);
    vstDay = GridList(QStringLiteral("vstDay"), FLists.FDayAdapter, pgcPlan);
    vstWeek = GridList(QStringLiteral("vstWeek"), FLists.FWeekAdapter, pgcPlan);
    vstMonth = GridList(QStringLiteral("vstMonth"), FLists.FMonthAdapter, pgcPlan);
    vstHoliday = GridList(QStringLiteral("vstHoliday"), FLists.FHolidayAdapter, pgcPlan);
    pgcPlan->addTab(vstOnce, QStringLiteral("★一次性定时播放（不排除节假日）"));
    pgcPlan->addTab(vstDay, QStringLiteral("★每天定时播放"));
    pgcPlan->addTab(vstWeek, QStringLiteral("★每周定时播放"));
    pgcPlan->addTab(vstMonth, QStringLiteral("★每月定时播放"));
    pgcPlan->addTab(vstHoliday, QStringLiteral("☆排除节假日"));
    // Every tab shows, its caption shortened when the window is narrow (whole in its tooltip): scroll arrows
    // would hide the last tabs.
    pgcPlan->setUsesScrollButtons(false);
    pgcPlan->setElideMode(Qt::ElideRight);
    // Five names for the five tabs added so far. The loop below runs before CreateWorkdayTab adds
    // the sixth tab, so count() is five and matches the array; moving the loop after that call
    // would read past the end of tabNames.
    const char* const tabNames[] = {"tbshtOnce", "tbshtDay", "tbshtWeek", "tbshtMonth", "tbshtHoliday"};
    for (int i = 0; i < pgcPlan->count(); ++i)
        pgcPlan->widget(i)->setProperty("tabName", QString::fromLatin1(tabNames[i]));
    CreateWorkdayTab();
    // Runs after the workday tab is added, so all six tabs get their full caption as a tooltip for
    // when the caption is shortened.
    for (int i = 0; i < pgcPlan->count(); ++i)
        pgcPlan->setTabToolTip(i, pgcPlan->tabText(i));
    planLayout->addWidget(pgcPlan);

    // A panel of the lower part: a tip label over one list.
    const auto listPanel = [&](const char* panelName, const char* tipName, const QString& tip, const char* listName,
                               TVirtualTreeAdapter& adapter, QLabel*& label, QTreeView*& list) {
        auto* panel = new QWidget(splitter);
        panel->setObjectName(QString::fromLatin1(panelName));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 6, 0, 0);
        label = TipLabel(tip, panel);
        label->setObjectName(QString::fromLatin1(tipName));
        layout->addWidget(label);
        list = GridList(QString::fromLatin1(listName), adapter, panel);
        layout->addWidget(list);
        return panel;
    };
    // The playing tip is not kept after this call; only the log tip is stored in a member
    // (lblLogTip).
    QLabel* lblPlayTip = nullptr;
    QWidget* pnlPlay =
        listPanel("pnlPlay", "lblPlayTip", QStringLiteral("↓ 正在执行的计划 (停止: 请在列表框中点击鼠标右键)"),
                  "vstPlaying", FLists.FPlayingAdapter, lblPlayTip, vstPlaying);
    QWidget* pnlLog =
        listPanel("pnlLog", "lblLogTip", FRunLog.LogTip(), "vstLog", FLists.FLogAdapter, lblLogTip, vstLog);

    splitter->addWidget(pnlPlan);
    splitter->addWidget(pnlPlay);
    splitter->addWidget(pnlLog);
    // Only the plan panel takes extra height; setSizes gives the starting split of 358, 178 and
    // 179.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({358, 178, 179});
    auto* layout = new QVBoxLayout(gbLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return gbLeft;
}

QWidget* TfrmMain::CreateRightGroup() {
    auto* gbRight = new QWidget(this);
    gbRight->setObjectName(QStringLiteral("gbRight"));
    // The right column's width is fixed; only its height adapts, through FitRightColumn.
    gbRight->setFixedWidth(219);
    auto* layout = new QVBoxLayout(gbRight);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* gbTime = new QGroupBox(QStringLiteral("北京时间"), gbRight);
    gbTime->setObjectName(QStringLiteral("gbTime"));
    // A sample date and time in the clock's two-line format; 25 px matches the full size in
    // FitRightColumn.
    pnlTime = PlainLabel(QStringLiteral("2015年03月18日\n08:08:08"), gbTime);
    pnlTime->setObjectName(QStringLiteral("pnlTime"));
    pnlTime->setAlignment(Qt::AlignCenter);
    QFont clockFont(QStringLiteral("Times New Roman"));
    clockFont.setBold(true);
    clockFont.setPixelSize(25);
    pnlTime->setFont(clockFont);
    (new QVBoxLayout(gbTime))->addWidget(pnlTime);
    layout->addWidget(gbTime);
    AddGap(layout, 24);

    auto* gbPlay = new QGroupBox(QStringLiteral("播放控制"), gbRight);
    gbPlay->setObjectName(QStringLiteral("gbPlay"));
    auto* playLayout = new QVBoxLayout(gbPlay);
    auto* buttons = new QHBoxLayout;
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop};
    QPushButton** fields[] = {&btnPlay, &btnPause, &btnStop};
    const char* const names[] = {"btnPlay", "btnPause", "btnStop"};
    const QString tips[] = {QStringLiteral("播放"), QStringLiteral("暂停"), QStringLiteral("停止")};
    // Creates play, pause and stop in one pass, writing each into its member through fields. Each
    // gets Tag 1, 2 or 3 in that order and starts disabled.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(gbPlay);
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setToolTip(tips[i]);
        // Reached with Tab like every other control (once enabled).
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty("Tag", i + 1);
        button->setIcon(style()->standardIcon(pictures[i]));
        // 50x50 is the full size that FitRightColumn restores. FCompact starts false, so these
        // starting sizes must equal its full values.
        button->setIconSize(QSize(50, 50));
        button->setEnabled(false);
        buttons->addWidget(button);
        *fields[i] = button;
    }
    playLayout->addLayout(buttons);
    const auto volumeRow = [&](const QString& labelName, const QString& caption, const QString& sliderName,
                               const QString& hint) {
        auto* row = new QHBoxLayout;
        auto* label = PlainLabel(caption, gbPlay);
        label->setObjectName(labelName);
        auto* slider = new QSlider(Qt::Horizontal, gbPlay);
        slider->setObjectName(sliderName);
        // Each channel slider runs from 0 to 255.
        slider->setRange(0, 255);
        slider->setToolTip(hint);
        row->addWidget(label);
        row->addWidget(slider);
        playLayout->addLayout(row);
        return slider;
    };
    trckbrLeft = volumeRow(QStringLiteral("lblVolumeLeft"), QStringLiteral("左"), QStringLiteral("trckbrLeft"),
                           QStringLiteral("调整左声道"));
    trckbrRight = volumeRow(QStringLiteral("lblVolumeRight"), QStringLiteral("右"), QStringLiteral("trckbrRight"),
                            QStringLiteral("调整右声道"));
    layout->addWidget(gbPlay);
    AddGap(layout, 24);
    layout->addWidget(
        TimeBox(QStringLiteral("gbRemainingPlan"), QStringLiteral("当前计划－结束时间"), lblRemainingPlan, gbRight));
    AddGap(layout, 12);
    layout->addWidget(TimeBox(QStringLiteral("gbAllTime"), QStringLiteral("当前音乐－持续时间"), lblAllTime, gbRight));
    AddGap(layout, 12);
    layout->addWidget(
        TimeBox(QStringLiteral("gbRemainingTime"), QStringLiteral("当前音乐－剩余时间"), lblRemainingTime, gbRight));
    // The stretch pushes the settings button to the bottom of the column.
    layout->addStretch(1);
    btnSetting = new QPushButton(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("系统设置"), gbRight);
    btnSetting->setObjectName(QStringLiteral("btnSetting"));
    // 42 is the full height that FitRightColumn also uses; change both together.
    btnSetting->setFixedHeight(42);
    layout->addWidget(btnSetting);
    return gbRight;
}

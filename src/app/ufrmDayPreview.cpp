/*
 * Builds the 播放预览 window: a date box with a 今天 button, a note on what the calendar makes of the
 * day, and two lists, the plans due that day and the enabled plans that are not. Every change of
 * the date, whether typed, set by 今天 or set by ShowDay, runs Refresh. Refresh asks PreviewDay to
 * split all plans under the schedule's calendar and refills both lists from scratch. ShowDay calls
 * Refresh itself only when the date would not change, then brings the window up.
 */
#include "ufrmDayPreview.h"

#include "uGridView.h"

#include "uClock.h"
#include "uDayPreview.h"
#include "uEditorHelper.h"
#include "uMessages.h"
#include "uProgramFont.h"
#include "uSchedule.h"
#include "uWorkdayStore.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Columns past the end of widths keep their default width, so the last column (播放内容 or 原因) is left
// unsized.
QTreeWidget* PreviewList(const QString& name, const QStringList& captions, const QList<int>& widths, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(captions);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

// Plain text, so plan and holiday names show exactly as stored and are never read as markup.
QLabel* PlainLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// "2016-10-09 星期日", and what kind of day the calendar makes of it.
QString DayNote(const QDate& date, const TCalendar& calendar) {
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the index runs 0 to 6; for 2016-10-09,
    // a Sunday, it is 7 - 1 = 6.
    QString note =
        date.toString(kDateFormat) + QLatin1Char(' ') + kWeekDayNames[static_cast<size_t>(date.dayOfWeek() - 1)];
    // The make-up workday is looked for first, so a date that is both a workday and a holiday is
    // described as the workday.
    if (const TWorkdayRecord* workday = WorkdayOn(date, calendar))
        return note + QStringLiteral("  调休上班日: ") + workday->WorkdayName + QStringLiteral(" (按") +
               workday->AsWeekDay + QStringLiteral(")");
    if (const THolidayRecord* holiday = HolidayOn(date, calendar))
        return note + QStringLiteral("  节假日: ") + holiday->HolidayName;
    return note;
}

} // namespace

TfrmDayPreview::TfrmDayPreview(const TSchedule& schedule, const TClock& clock, QWidget* mainWindow)
    : QWidget(nullptr), FSchedule(schedule), FClock(clock) {
    // Parented with Qt::Window, it stays a separate top-level window, yet the main window owns and
    // deletes it.
    setParent(mainWindow, Qt::Window);
    setObjectName(QStringLiteral("frmDayPreview"));
    setWindowTitle(QStringLiteral("播放预览"));
    setFont(ProgramFont(13));
    resize(760, 560);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lblDay = PlainLabel(QStringLiteral("lblDay"), this);
    lblDay->setText(QStringLiteral("日期:"));
    deDay = MakeDateBox(this, QStringLiteral("deDay"), 0, 0, clock.Now().date());
    deDay->setFixedWidth(150);
    auto* btnToday = new QPushButton(QStringLiteral("今天"), this);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    lblDayNote = PlainLabel(QStringLiteral("lblDayNote"), this);
    top->addWidget(lblDay);
    top->addWidget(deDay);
    top->addWidget(btnToday);
    top->addSpacing(12);
    top->addWidget(lblDayNote, 1);
    layout->addLayout(top);

    auto* lblDue = PlainLabel(QStringLiteral("lblDue"), this);
    lblDue->setText(QStringLiteral("↓ 这一天播放的计划 (按开始时间)"));
    layout->addWidget(lblDue);
    vstDue = PreviewList(QStringLiteral("vstDue"),
                         {QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("计划名称"),
                          QStringLiteral("结束时间"), QStringLiteral("播放内容")},
                         {90, 120, 160, 90}, this);
    layout->addWidget(vstDue, 3);
    lblNotDue = PlainLabel(QStringLiteral("lblNotDue"), this);
    lblNotDue->setText(QStringLiteral("↓ 这一天不播放的已启用计划"));
    layout->addWidget(lblNotDue);
    vstNotDue = PreviewList(
        QStringLiteral("vstNotDue"),
        {QStringLiteral("时间"), QStringLiteral("类型"), QStringLiteral("计划名称"), QStringLiteral("原因")},
        {90, 120, 160}, this);
    layout->addWidget(vstNotDue, 2);

    // Setting the date programmatically also emits dateChanged, so ShowDay and the 今天 button
    // refresh through this connection.
    connect(deDay, &QDateEdit::dateChanged, this, [this] { RunGuarded([this] { Refresh(); }); });
    connect(btnToday, &QPushButton::clicked, this, [this] { deDay->setDate(FClock.Now().date()); });
}

void TfrmDayPreview::ShowDay(QDate date) {
    // The default empty date is invalid, which selects today by the clock.
    const QDate day = date.isValid() ? date : FClock.Now().date();
    // setDate with the date already shown emits no dateChanged, so Refresh must be called directly
    // here.
    if (deDay->date() == day)
        Refresh();
    else
        deDay->setDate(day); // refreshes
    ShowEditorWindow(this);
}

void TfrmDayPreview::Refresh() {
    const QDate date = deDay->date();
    const TCalendar& calendar = FSchedule.Calendar();
    const TDayPreview preview = PreviewDay(FSchedule.AllPlans(), date, calendar);
    lblDayNote->setText(DayNote(date, calendar));
    // Both lists are rebuilt on every refresh, so any selection in them is lost.
    vstDue->clear();
    for (const TPreviewEntry& e : preview.Due) {
        auto* item =
            new QTreeWidgetItem({e.Plan.BeginTime, e.Plan.PlanType, e.Plan.PlanName, e.Plan.EndTime, e.Plan.MusicUrl});
        // Music found unplayable (today's plans are checked) shows red, with why.
        if (const QString why = FSchedule.MusicProblems().value(e.Plan.MusicUrl); !why.isEmpty()) {
            item->setForeground(4, CellStateColour(TCellState::Failed));
            item->setToolTip(4, QStringLiteral("音乐无法播放（%1）：%2").arg(why, e.Plan.MusicUrl));
        }
        vstDue->addTopLevelItem(item);
    }
    vstNotDue->clear();
    for (const TPreviewEntry& e : preview.NotDue)
        vstNotDue->addTopLevelItem(
            new QTreeWidgetItem({e.Plan.BeginTime, e.Plan.PlanType, e.Plan.PlanName, ReasonText(e.Verdict)}));
}

void TfrmDayPreview::keyPressEvent(QKeyEvent* event) {
    // Other keys go on to the base handler.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

/*
 * Shows the official holidays and make-up workdays of a preview before anything is stored, and
 * lets the person pick the first year and the weekday each new workday follows. SetPreview takes a
 * TOfficialPreview, labels its source, fills the year pick, then fills the table. FillTable copies
 * the preview's rows from the chosen year on into FShown. The weekday boxes, the summary and
 * Rows() all work on FShown, so the caller stores just the rows shown, with the weekdays chosen.
 * The open button calls the picker given at construction and replaces the preview only when that
 * picker returns one.
 */
#include "ufrmOfficialImport.h"

#include "uMessages.h"
#include "uWorkdayStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Column order of the table; Count sizes the table, and the header labels must follow this order.
enum class TColumn { Kind, Name, Dates, AsWeekDay, State, Count };

// A single day shows one date. A range from the 1st to the 8th of a month gives daysTo 7, plus 1,
// so "(8 天)": both ends are counted.
QString DatesText(const TOfficialRow& row) {
    if (row.First == row.Last)
        return row.First.toString(kDateFormat);
    return row.First.toString(kDateFormat) + QStringLiteral(" 至 ") + row.Last.toString(kDateFormat) +
           QStringLiteral(" (%1 天)").arg(row.First.daysTo(row.Last) + 1);
}

// Without ItemIsEditable the cell is read-only; the tooltip repeats the text so a cut-off cell can
// be read whole.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}
} // namespace

TfrmOfficialImport::TfrmOfficialImport(QWidget* parent, const QDate& today, TPicker pick)
    : QDialog(parent), FToday(today), FPick(std::move(pick)) {
    setObjectName(QStringLiteral("dlgOfficialImport"));
    setWindowTitle(QStringLiteral("导入法定节假日和调休"));
    resize(860, 560);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    lblOfficialSource = new QLabel(this);
    lblOfficialSource->setObjectName(QStringLiteral("lblOfficialSource"));
    lblOfficialSource->setTextFormat(Qt::PlainText);
    top->addWidget(lblOfficialSource, 1);
    auto* lblYear = new QLabel(QStringLiteral("导入年份:"), this);
    top->addWidget(lblYear);
    cbbOfficialYear = new QComboBox(this);
    cbbOfficialYear->setObjectName(QStringLiteral("cbbOfficialYear"));
    cbbOfficialYear->setMinimumContentsLength(10);
    lblYear->setBuddy(cbbOfficialYear);
    top->addWidget(cbbOfficialYear);
    btnOfficialOpen = new QPushButton(QStringLiteral("选择其他数据文件…"), this);
    btnOfficialOpen->setObjectName(QStringLiteral("btnOfficialOpen"));
    btnOfficialOpen->setAutoDefault(false);
    top->addWidget(btnOfficialOpen);
    layout->addLayout(top);

    tblOfficial = new QTableWidget(0, static_cast<int>(TColumn::Count), this);
    tblOfficial->setObjectName(QStringLiteral("tblOfficial"));
    tblOfficial->setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("名称"), QStringLiteral("日期"),
                                            QStringLiteral("按星期几"), QStringLiteral("导入后")});
    tblOfficial->verticalHeader()->hide();
    tblOfficial->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblOfficial->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = tblOfficial->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(static_cast<int>(TColumn::State), QHeaderView::Stretch);
    layout->addWidget(tblOfficial, 1);

    auto* lblNote = new QLabel(QStringLiteral("调休上班日按哪一天的作息上课由学校决定，可在“按星期几”一栏修改；"
                                              "已有的节假日和调休上班日都保留，不会重复导入。"),
                               this);
    lblNote->setObjectName(QStringLiteral("lblOfficialNote"));
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    lblOfficialSummary = new QLabel(this);
    lblOfficialSummary->setObjectName(QStringLiteral("lblOfficialSummary"));
    lblOfficialSummary->setTextFormat(Qt::PlainText);
    lblOfficialSummary->setWordWrap(true);
    QFont bold = lblOfficialSummary->font();
    bold.setBold(true);
    lblOfficialSummary->setFont(bold);
    layout->addWidget(lblOfficialSummary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOfficialImport = new QPushButton(QStringLiteral("导入"), this);
    btnOfficialImport->setObjectName(QStringLiteral("btnOfficialImport"));
    btnOfficialImport->setDefault(true);
    btnOfficialCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOfficialCancel->setObjectName(QStringLiteral("btnOfficialCancel"));
    btnOfficialCancel->setAutoDefault(false);
    buttons->addWidget(btnOfficialImport);
    buttons->addWidget(btnOfficialCancel);
    layout->addLayout(buttons);

    connect(btnOfficialImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOfficialCancel, &QPushButton::clicked, this, &QDialog::reject);
    // FillYears blocks this signal while it refills the pick, so a new preview fills the table
    // once, through SetPreview.
    connect(cbbOfficialYear, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { FillTable(); }); });
    connect(btnOfficialOpen, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            if (std::optional<TOfficialPreview> picked = FPick())
                SetPreview(std::move(*picked));
        });
    });
}

// The preview is kept whole. The source label reads 无 when the preview carries an error.
void TfrmOfficialImport::SetPreview(TOfficialPreview preview) {
    FPreview = std::move(preview);
    if (!FPreview.Error.isEmpty())
        lblOfficialSource->setText(QStringLiteral("数据: 无"));
    else if (FPreview.Calendar.Source.startsWith(QStringLiteral("chinese-days")))
        lblOfficialSource->setText(QStringLiteral("数据: 随程序提供的 ") + FPreview.Calendar.Source);
    else
        lblOfficialSource->setText(QStringLiteral("数据: ") + FPreview.Calendar.Source);
    lblOfficialSource->setToolTip(lblOfficialSource->text());
    FillYears();
    FillTable();
}

// The pick lists the data's years. It defaults to the first year not before today's year, or to
// the last year when all are past. With years 2024, 2025 and 2026 in 2025, index 1 is chosen. With
// no years the index is -1 and the box is disabled; currentData() is then invalid and toInt gives
// 0, so FillTable drops no row by year.
void TfrmOfficialImport::FillYears() {
    // clear() and addItem() would otherwise emit currentIndexChanged and fill the table from a
    // half-built year list.
    const QSignalBlocker block(cbbOfficialYear);
    cbbOfficialYear->clear();
    const QList<int> years = FPreview.Calendar.Years();
    for (const int year : years)
        cbbOfficialYear->addItem(QStringLiteral("%1 年起").arg(year), year);
    // This year and the next by default: the years past are over, and a school rarely wants them.
    int pick = years.isEmpty() ? -1 : static_cast<int>(years.size()) - 1;
    for (int i = 0; i < years.size(); ++i)
        if (years.at(i) >= FToday.year()) {
            pick = i;
            break;
        }
    cbbOfficialYear->setCurrentIndex(pick);
    cbbOfficialYear->setEnabled(!years.isEmpty());
}

// FShown is rebuilt from the preview's rows each time, so a change of year starts again from the
// preview's own weekdays.
void TfrmOfficialImport::FillTable() {
    const int firstYear = cbbOfficialYear->currentData().toInt();
    FShown.clear();
    for (const TOfficialRow& row : FPreview.Rows)
        if (row.Year >= firstYear)
            FShown.push_back(row);
    tblOfficial->clearContents();
    tblOfficial->setRowCount(static_cast<int>(FShown.size()));
    for (int i = 0; i < static_cast<int>(FShown.size()); ++i) {
        const TOfficialRow& row = FShown[i];
        tblOfficial->setItem(i, static_cast<int>(TColumn::Kind),
                             Cell(row.Workday ? QStringLiteral("调休上班日") : QStringLiteral("节假日")));
        tblOfficial->setItem(i, static_cast<int>(TColumn::Name), Cell(row.Name));
        tblOfficial->setItem(
            i, static_cast<int>(TColumn::Dates),
            Cell(DatesText(row) +
                 (row.Workday ? QStringLiteral(" ") + kWeekDayNames[row.First.dayOfWeek() - 1] : QString())));
        tblOfficial->setItem(i, static_cast<int>(TColumn::State), Cell(StateText(row)));
        if (!row.Workday)
            continue;
        // Rows that are not New are shown, not imported anew: their weekday is plain text, left
        // blank when outside 1 to 7.
        if (row.State != TOfficialState::New) {
            const int kept = row.AsWeekDay;
            tblOfficial->setItem(i, static_cast<int>(TColumn::AsWeekDay),
                                 Cell(kept >= 1 && kept <= 7 ? kWeekDayNames[kept - 1] : QString()));
            continue;
        }
        // New workdays get a box whose index is AsWeekDay minus one. A change writes AsWeekDay =
        // index + 1 into FShown at this row, which the next FillTable rebuilds together with the
        // boxes.
        auto* weekDay = new QComboBox(tblOfficial);
        weekDay->setObjectName(QStringLiteral("cbbAsWeekDay_%1").arg(row.First.toString(kDateFormat)));
        for (const QString& name : kWeekDayNames)
            weekDay->addItem(name);
        weekDay->setCurrentIndex(row.AsWeekDay - 1);
        weekDay->setToolTip(row.Paired
                                ? QStringLiteral("默认按它所补的那一天 (%1)").arg(kWeekDayNames[row.AsWeekDay - 1])
                                : QStringLiteral("数据未说明它补的是哪一天，默认按星期一"));
        connect(weekDay, &QComboBox::currentIndexChanged, this,
                [this, i](int index) { FShown[static_cast<size_t>(i)].AsWeekDay = index + 1; });
        tblOfficial->setCellWidget(i, static_cast<int>(TColumn::AsWeekDay), weekDay);
    }
    UpdateSummary();
}

// Every row that is not New counts as kept, whatever its kind; New rows count as holidays or
// workdays.
void TfrmOfficialImport::UpdateSummary() {
    int holidays = 0;
    int workdays = 0;
    int kept = 0;
    for (const TOfficialRow& row : FShown) {
        if (row.State != TOfficialState::New)
            ++kept;
        else if (row.Workday)
            ++workdays;
        else
            ++holidays;
    }
    QString text;
    // A preview with an error shows that error in red instead of the counts.
    if (!FPreview.Error.isEmpty()) {
        text = FPreview.Error;
    } else {
        text = QStringLiteral("将导入节假日 %1 个，调休上班日 %2 个；已有或不导入 %3 个。")
                   .arg(holidays)
                   .arg(workdays)
                   .arg(kept);
        const QList<int> years = FPreview.Calendar.Years();
        // When the data's last year is before next year, for example data ending this year, the
        // text asks for a newer data file.
        const int next = FToday.year() + 1;
        if (!years.isEmpty() && years.last() < next)
            text += QStringLiteral("\n数据中还没有 %1 年的安排：国务院公布后，请用“选择其他数据文件…”导入更新的 "
                                   "chinese-days 数据 (JSON 或 .ics)。")
                        .arg(next);
    }
    lblOfficialSummary->setText(text);
    lblOfficialSummary->setStyleSheet(FPreview.Error.isEmpty() ? QString() : QStringLiteral("color: #c00000;"));
    // Import stays disabled unless at least one New row is shown, so an empty or failed preview
    // cannot be accepted.
    btnOfficialImport->setEnabled(holidays + workdays > 0);
}

// Only the rows from the chosen year on, with the weekdays picked in the table.
std::vector<TOfficialRow> TfrmOfficialImport::Rows() const {
    return FShown;
}

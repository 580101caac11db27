/*
 * Edits make-up workdays, which are stored in tb_Workday: a name, a date, and the weekday whose
 * timetable that date follows. It is a plain QWidget with its own controls rather than a plan
 * editor. The OK button's caption doubles as its mode: "添加" means insert, and anything else means
 * an update of FWorkdayId, so ShowAdd or ShowEdit must set the captions before a click. Input is
 * checked for a name and a free date, then written. An add keeps the window open for the next
 * entry, and an edit closes it.
 */
#include "ufrmEditWorkday.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uComboHelper.h"
#include "uEditorHelper.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uVirtualTreeHelper.h"
#include "uWindowKeys.h"
#include "uWorkdayList.h"
#include "uWorkdayStore.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kAdd = QStringLiteral("添加");
} // namespace

TfrmEditWorkday::TfrmEditWorkday(TEditorContext& context, QWidget* mainWindow) : QWidget(nullptr), FContext(context) {
    SetupEditorWindow(this, mainWindow, QStringLiteral("frmEditWorkday"), QStringLiteral("编辑：调休上班日"), 359, 258);
    CreateControls();
    ConnectEvents();
}

void TfrmEditWorkday::CreateControls() {
    auto* lbl1 = MakeControl<QLabel>(this, QStringLiteral("lbl1"), 40, 26, 80, 22);
    lbl1->setText(QStringLiteral("名称:"));
    edtWorkdayName = MakeControl<QLineEdit>(this, QStringLiteral("edtWorkdayName"), 125, 25, 190, 24);
    auto* lbl2 = MakeControl<QLabel>(this, QStringLiteral("lbl2"), 40, 62, 80, 22);
    lbl2->setText(QStringLiteral("日期:"));
    deWorkDate = MakeDateBox(this, QStringLiteral("deWorkDate"), 125, 61, FContext.Clock.Now().date());
    auto* lbl3 = MakeControl<QLabel>(this, QStringLiteral("lbl3"), 40, 98, 80, 22);
    lbl3->setText(QStringLiteral("按星期几:"));
    // Pick-only: a typed weekday could be one the rules cannot read.
    cbbAsWeekDay = MakeControl<QComboBox>(this, QStringLiteral("cbbAsWeekDay"), 125, 97, 190, 24);
    cbbAsWeekDay->setEditable(false);
    for (const QString& name : kWeekDayNames)
        cbbAsWeekDay->addItem(name);
    lblMsg = MakeHintLine(this, 40, 134, 300);
    btnOk = MakeControl<QPushButton>(this, QStringLiteral("btnOk"), 125, 211, 80, 28);
    btnOk->setText(QStringLiteral("确定"));
    btnCancel = MakeControl<QPushButton>(this, QStringLiteral("btnCancel"), 235, 211, 80, 28);
    btnCancel->setText(QStringLiteral("取消"));
    for (QPushButton* button : {btnOk, btnCancel})
        button->setAutoDefault(true);
    btnOk->setDefault(true);
}

void TfrmEditWorkday::ConnectEvents() {
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmEditWorkday::ShowAdd() {
    // Clearing the ID keeps a previously edited row out of DateTaken's exclusion. The name, date
    // and weekday inputs stay as they were.
    FWorkdayId.clear();
    SetCaptions(QStringLiteral("添加: 调休上班日"), kAdd);
    ShowEditorWindow(this);
}

void TfrmEditWorkday::ShowEdit(const TVirtualTreeAdapter& workdayList, int row) {
    // A row outside the list, or one that does not load, returns before the captions change, so
    // the window keeps its previous state and is not shown.
    if (row < 0 || row >= workdayList.RowCount() || !LoadWorkday(workdayList, row))
        return;
    SetCaptions(QStringLiteral("修改: 调休上班日"), QStringLiteral("修改"));
    ShowEditorWindow(this);
}

void TfrmEditWorkday::SetCaptions(const QString& windowCaption, const QString& okCaption) {
    setWindowTitle(windowCaption);
    btnOk->setText(okCaption);
    lblMsg->clear();
}

bool TfrmEditWorkday::LoadWorkday(const TVirtualTreeAdapter& workdayList, int row) {
    const TWorkdayRecord workday = ReadWorkdayRow(workdayList, row);
    const std::optional<QDate> date = ReadStoredDate(workday.WorkDate);
    if (!date)
        return false;
    // A weekday name that WeekDayOfName maps to 0 is unreadable; it is reported here and nothing
    // is loaded.
    if (WeekDayOfName(workday.AsWeekDay) == 0) {
        Messages().ShowError(QStringLiteral("无法识别的星期: ") + workday.AsWeekDay);
        return false;
    }
    // All checks pass before any control changes, so a failed load leaves the inputs as they were.
    FWorkdayId = workday.ID;
    edtWorkdayName->setText(workday.WorkdayName);
    deWorkDate->setDate(*date);
    SelectComboText(cbbAsWeekDay, workday.AsWeekDay);
    return true;
}

void TfrmEditWorkday::btnOkClick() {
    if (!CheckWorkdayInput())
        return;
    // The button caption tells add from edit. After an insert only the name is cleared, and the
    // date and weekday boxes keep their values.
    if (btnOk->text() == kAdd) {
        if (InsertWorkday())
            edtWorkdayName->clear();
        return;
    }
    // A failed update leaves the window open with the input kept.
    if (UpdateWorkday())
        close();
}

bool TfrmEditWorkday::CheckWorkdayInput() {
    // The name must have text after trimming, and the same trimmed text is what gets stored.
    if (edtWorkdayName->text().trimmed().isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请填写调休上班日名称！"));
        edtWorkdayName->setFocus();
        return false;
    }
    // One timetable per day: a second workday on the same date would leave the weekday to chance.
    if (DateTaken()) {
        lblMsg->setText(QStringLiteral("提示: 这一天已有调休上班日: ") + deWorkDate->date().toString(kDateFormat));
        return false;
    }
    return true;
}

bool TfrmEditWorkday::DateTaken() {
    // The query has no status condition, so a workday on that date counts whatever its status.
    QStringList lines{QStringLiteral(" select ID "), QStringLiteral(" from tb_Workday"),
                      QStringLiteral(" where WorkDate =?")};
    TSqlParams params{deWorkDate->date().toString(kDateFormat)};
    const QString id = StoredIdText(FWorkdayId);
    // The edited row is excluded only in edit mode and only with a usable ID, so saving workday 12
    // again on its own date is no clash.
    if (btnOk->text() != kAdd && !id.isEmpty()) {
        lines << QStringLiteral(" and ID <>?");
        params << id.toLongLong();
    }
    return RecordExists(JoinSql(lines), params);
}

bool TfrmEditWorkday::InsertWorkday() {
    const bool stored = InsertRecord(JoinSql({
                                         QStringLiteral(" insert into tb_Workday"),
                                         QStringLiteral("(WorkdayName, Status, WorkDate, AsWeekDay )"),
                                         QStringLiteral(" values(?,?,?,?)"),
                                     }),
                                     {edtWorkdayName->text().trimmed(), kStatusEnabled,
                                      deWorkDate->date().toString(kDateFormat), cbbAsWeekDay->currentText()});
    // Insert results go to the hint line, while UpdateWorkday reports with message boxes. The list
    // reloads only after a stored row and only when the callback is set.
    lblMsg->setText(stored ? QStringLiteral("添加成功！") : QStringLiteral("添加失败！"));
    if (stored && FContext.ReloadWorkdayList)
        FContext.ReloadWorkdayList();
    return stored;
}

bool TfrmEditWorkday::UpdateWorkday() {
    // A workday deleted while the editor was open cannot be changed.
    const QString id = StoredIdText(FWorkdayId);
    // The existence check is skipped on an empty ID. A failed check ends in the same 修改失败 message
    // as a failed write.
    const bool stored =
        !id.isEmpty() && RecordExists(JoinSql({QStringLiteral(" select ID "), QStringLiteral(" from tb_Workday"),
                                               QStringLiteral(" where ID =?")}),
                                      {id.toLongLong()});
    const bool written =
        stored && UpdateRecord(JoinSql({
                                   QStringLiteral(" update tb_Workday set "),
                                   QStringLiteral(" WorkdayName =?"),
                                   QStringLiteral(",WorkDate =?"),
                                   QStringLiteral(",AsWeekDay =?"),
                                   QStringLiteral(" where ID =?"),
                               }),
                               {edtWorkdayName->text().trimmed(), deWorkDate->date().toString(kDateFormat),
                                cbbAsWeekDay->currentText(), id.toLongLong()});
    if (!written) {
        Messages().ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    Messages().ShowInfo(QStringLiteral("修改成功！"));
    if (FContext.ReloadWorkdayList)
        FContext.ReloadWorkdayList();
    return true;
}

void TfrmEditWorkday::keyPressEvent(QKeyEvent* event) {
    // Keys that HandleWindowKey, given btnOk, reports as unhandled go on to QWidget's default
    // handling.
    if (!HandleWindowKey(this, event, btnOk))
        QWidget::keyPressEvent(event);
}

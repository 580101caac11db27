/*
 * Runs the window that adds or changes one row of tb_Holiday. ShowAdd and ShowEdit set the
 * captions, and ShowEdit first copies the list's row into the fields and controls through
 * LoadHoliday. OK runs CheckHolidayInput, which fills FHolidayName, FHolidayStatus, FBeginDate and
 * FEndDate from the controls. It then calls InsertHoliday or UpdateHoliday, chosen by the OK
 * button's caption, and each success asks the main window to reload its holiday list. The mode
 * lives only in that caption, so ShowAdd and ShowEdit must set it before the window is used.
 */
#include "ufrmEditHoliday.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uEditorHelper.h"
#include "uListViews.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uVirtualTreeHelper.h"

#include "uWindowKeys.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Both the OK caption and the mode flag: btnOkClick picks insert over update by comparing btnOk's
// text with it.
const QString kAdd = QStringLiteral("添加");
const QString kUpdateFailed = QStringLiteral("修改失败！");
} // namespace

TfrmEditHoliday::TfrmEditHoliday(TEditorContext& context, QWidget* mainWindow) : QWidget(nullptr), FContext(context) {
    SetupEditorWindow(this, mainWindow, QStringLiteral("frmEditHoliday"), QStringLiteral("编辑：排除节假日"), 359, 222);
    CreateControls();
    ConnectEvents();
}

void TfrmEditHoliday::CreateControls() {
    // Both date boxes start at the clock's today; later add showings keep whatever dates were last
    // in them.
    const QDate today = FContext.Clock.Now().date();
    lbl1 = MakeControl<QLabel>(this, QStringLiteral("lbl1"), 40, 26, 80, 22);
    lbl1->setText(QStringLiteral("节假日名称:"));
    edtHolidayName = MakeControl<QLineEdit>(this, QStringLiteral("edtHolidayName"), 125, 25, 190, 24);
    lbl2 = MakeControl<QLabel>(this, QStringLiteral("lbl2"), 40, 62, 80, 22);
    lbl2->setText(QStringLiteral("开始日期:"));
    deBeginDate = MakeDateBox(this, QStringLiteral("deBeginDate"), 125, 61, today);
    lbl3 = MakeControl<QLabel>(this, QStringLiteral("lbl3"), 40, 98, 80, 22);
    lbl3->setText(QStringLiteral("结束日期:"));
    deEndDate = MakeDateBox(this, QStringLiteral("deEndDate"), 125, 97, today);
    lblMsg = MakeHintLine(this, 40, 134, 300);
    btnOk = MakeControl<QPushButton>(this, QStringLiteral("btnOk"), 125, 175, 80, 28);
    btnOk->setText(QStringLiteral("确定"));
    btnCancel = MakeControl<QPushButton>(this, QStringLiteral("btnCancel"), 235, 175, 80, 28);
    btnCancel->setText(QStringLiteral("取消"));
    // Enter on a focused button presses it; Enter anywhere else presses OK (keyPressEvent).
    for (QPushButton* button : {btnOk, btnCancel})
        button->setAutoDefault(true);
    btnOk->setDefault(true);
}

void TfrmEditHoliday::ConnectEvents() {
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
}

void TfrmEditHoliday::ShowAdd() {
    SetCaptions(QStringLiteral("添加: 排除节假日"), kAdd);
    ShowEditorWindow(this);
}

void TfrmEditHoliday::ShowEdit(const TVirtualTreeAdapter& holidayList, int row) {
    // A row outside the list leaves the window as it is and unshown.
    if (row < 0 || row >= holidayList.RowCount())
        return;
    if (!LoadHoliday(holidayList, row))
        return;
    SetCaptions(QStringLiteral("修改: 排除节假日"), QStringLiteral("修改"));
    ShowEditorWindow(this);
}

void TfrmEditHoliday::SetCaptions(const QString& windowCaption, const QString& okCaption) {
    setWindowTitle(windowCaption);
    btnOk->setText(okCaption);
}

bool TfrmEditHoliday::LoadHoliday(const TVirtualTreeAdapter& holidayList, int row) {
    // The end date is read only when the begin date parses; if either fails, the method returns
    // before any field or control changes.
    const std::optional<QDate> first = ReadStoredDate(holidayList.GetCell(THolidayCell::BeginDate, row));
    const std::optional<QDate> last =
        first ? ReadStoredDate(holidayList.GetCell(THolidayCell::EndDate, row)) : std::nullopt;
    if (!last)
        return false;
    // The list's ID cell is kept as text; UpdateHoliday turns it into a number.
    FHolidayId = holidayList.GetCell(THolidayCell::ID, row);
    FHolidayName = holidayList.GetCell(THolidayCell::HolidayName, row);
    // These hold the list's text only until CheckHolidayInput rewrites them from the date boxes.
    FBeginDate = holidayList.GetCell(THolidayCell::BeginDate, row);
    FEndDate = holidayList.GetCell(THolidayCell::EndDate, row);
    edtHolidayName->setText(FHolidayName);
    deBeginDate->setDate(*first);
    deEndDate->setDate(*last);
    return true;
}

void TfrmEditHoliday::btnOkClick() {
    if (!CheckHolidayInput())
        return;
    if (btnOk->text() == kAdd) {
        // After an add only the name is cleared and the window stays open, so the next holiday can
        // be typed with the same dates.
        if (InsertHoliday())
            ClearInput();
        return;
    }
    // An edit closes the window only on success; on failure the input stays for another try.
    if (UpdateHoliday(FHolidayId))
        close();
}

bool TfrmEditHoliday::CheckHolidayInput() {
    // Set on every check, but only InsertHoliday writes it; an update leaves the stored status as
    // it was.
    FHolidayStatus = kStatusEnabled;
    FHolidayName = edtHolidayName->text().trimmed();
    // The trimmed name is stored, so "  国庆 " is saved as "国庆" and a name of only spaces is
    // refused.
    if (FHolidayName.isEmpty()) {
        lblMsg->setText(QStringLiteral("提示: 请填写节假日名称！"));
        edtHolidayName->setFocus();
        return false;
    }
    // Equal dates pass, so a one-day holiday has the same begin and end date.
    if (deEndDate->date() < deBeginDate->date()) {
        lblMsg->setText(QStringLiteral("提示: 【结束日期】不能小于【开始日期】！"));
        return false;
    }
    // Dates are stored as text in kDateFormat, the form ReadStoredDate reads back in LoadHoliday.
    FBeginDate = deBeginDate->date().toString(kDateFormat);
    FEndDate = deEndDate->date().toString(kDateFormat);
    return true;
}

bool TfrmEditHoliday::HolidayNameExists(const QString& holidayName) {
    return RecordExists(JoinSql({
                            QStringLiteral(" select HolidayName "),
                            QStringLiteral(" from tb_Holiday"),
                            QStringLiteral(" where HolidayName =?"),
                        }),
                        {holidayName});
}

bool TfrmEditHoliday::InsertHoliday() {
    // Only adding checks for a name already in tb_Holiday.
    if (HolidayNameExists(FHolidayName)) {
        // The name is shown with its apostrophes removed.
        lblMsg->setText(QStringLiteral("此节假日名称已存在: ") + QString(FHolidayName).remove(QLatin1Char('\'')));
        return false;
    }
    const bool stored = InsertRecord(JoinSql({
                                         QStringLiteral(" insert into tb_Holiday"),
                                         QStringLiteral("(HolidayName, Status, BeginDate, EndDate )"),
                                         QStringLiteral(" values(?,?,?,?)"),
                                     }),
                                     {FHolidayName, FHolidayStatus, FBeginDate, FEndDate});
    if (!stored) {
        lblMsg->setText(QStringLiteral("添加失败！"));
        return false;
    }
    lblMsg->setText(QStringLiteral("添加成功！"));
    // The reload callback may be empty; the add still counts as done.
    if (FContext.ReloadHolidayList)
        FContext.ReloadHolidayList();
    return true;
}

bool TfrmEditHoliday::UpdateHoliday(const QString& holidayId) {
    // A holiday deleted while the editor was open cannot be changed; without this the update would touch no
    // row and still be reported as done.
    const QString id = StoredIdText(holidayId);
    // An ID that gives empty text skips the query, so stored is false and the failure message is
    // shown.
    const bool stored = !id.isEmpty() && RecordExists(JoinSql({
                                                          QStringLiteral(" select ID "),
                                                          QStringLiteral(" from tb_Holiday"),
                                                          QStringLiteral(" where ID =?"),
                                                      }),
                                                      {id.toLongLong()});
    // The && keeps the update from running when the row is not found.
    const bool written = stored && UpdateRecord(JoinSql({
                                                    QStringLiteral(" update tb_Holiday set "),
                                                    QStringLiteral(" HolidayName =?"),
                                                    QStringLiteral(",BeginDate   =?"),
                                                    QStringLiteral(",EndDate=?"),
                                                    QStringLiteral(" where ID =?"),
                                                }),
                                                {FHolidayName, FBeginDate, FEndDate, id.toLongLong()});
    if (!written) {
        // Edit results go to a message box, while add results go to lblMsg in the window.
        Messages().ShowInfo(kUpdateFailed);
        return false;
    }
    Messages().ShowInfo(QStringLiteral("修改成功！"));
    if (FContext.ReloadHolidayList)
        FContext.ReloadHolidayList();
    return true;
}

void TfrmEditHoliday::ClearInput() {
    // Only the name is cleared; both dates keep their values.
    edtHolidayName->clear();
}

void TfrmEditHoliday::btnCancelClick() {
    close();
}

void TfrmEditHoliday::keyPressEvent(QKeyEvent* event) {
    // HandleWindowKey gets btnOk as the button Enter presses; keys it does not take get Qt's
    // default handling.
    if (!HandleWindowKey(this, event, btnOk))
        QWidget::keyPressEvent(event);
}

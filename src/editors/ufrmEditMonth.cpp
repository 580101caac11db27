/*
 * Edits monthly plans. The base window supplies the name, music, times, range and OK handling, and
 * this class adds a day-of-month list from 1 to 31. On OK the chosen day number becomes FPlayDate
 * through BuildMonthPlayDate, and on edit LoadPlan turns the stored value back into the day with
 * ReadMonthPlayDate. Picking 29, 30 or 31 puts a warning on the hint line. The warning is
 * withdrawn when another day is picked while it is still shown.
 */
#include "ufrmEditMonth.h"

#include "uComboHelper.h"
#include "uEditorHelper.h"
#include "uMessages.h"
#include "uRecords.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TfrmEditMonth::TfrmEditMonth(TEditorContext& context, QWidget* mainWindow)
    : TfrmEditMaster(context, mainWindow, kPlanTypeMonth, QStringLiteral("编辑：每月定期播放")) {
    setObjectName(QStringLiteral("frmEditMonth"));
    CreatePlanNameBox();
    lbl4 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl4"), 15, 57, 70, 22);
    lbl4->setText(QStringLiteral("播放日期:"));
    lbl7 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl7"), 88, 57, 30, 22);
    lbl7->setText(QStringLiteral("每月"));
    cbbDay = MakeControl<QComboBox>(gbTime, QStringLiteral("cbbDay"), 120, 56, 55, 24);
    lbl8 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl8"), 180, 57, 20, 22);
    lbl8->setText(QStringLiteral("号"));
    FillDays();
    SetTabOrderFromName({cbbDay});
    // Every change of the day text, typed or picked, reruns the range guard and the short-month
    // hint.
    connect(cbbDay, &QComboBox::currentTextChanged, this, [this] { RunGuarded([this] { cbbDayChange(); }); });
}

void TfrmEditMonth::FillDays() {
    cbbDay->clear();
    for (int day = 1; day <= 31; ++day)
        cbbDay->addItem(QString::number(day));
    // Index 0 is day 1, so a fresh list starts on the 1st.
    cbbDay->setCurrentIndex(0);
}

bool TfrmEditMonth::CheckNameAndDate() {
    if (!CheckPlanName())
        return false;
    FPlayDate = BuildMonthPlayDate(cbbDay->currentText().toInt());
    return true;
}

bool TfrmEditMonth::LoadPlan(const TPlanRecord& plan) {
    // The range is loaded for this recurring kind; if the common fields fail, the day list is left
    // as it was.
    if (!LoadCommonFields(plan, true))
        return false;
    SelectComboText(cbbDay, ReadMonthPlayDate(plan.PlayDate));
    return true;
}

// Guards of the day list; it offers only 1 to 31, so they keep it so should it ever take other input.
void TfrmEditMonth::cbbDayChange() {
    const int day = cbbDay->currentText().toInt();
    if (day > 31) {
        lblMsg->setText(QStringLiteral("提示: 没有大于31号的月份！"));
        SelectComboText(cbbDay, QStringLiteral("31"));
        return;
    }
    // A plan on the 29th to 31st does not ring in the months without that day: said before it is saved.
    const QString hint = ShortMonthsHint(day);
    if (!hint.isEmpty())
        lblMsg->setText(hint);
    else if (!FShortMonthsHint.isEmpty() && lblMsg->text() == FShortMonthsHint)
        lblMsg->setText(QStringLiteral("提示: "));
    FShortMonthsHint = hint;
}

QString TfrmEditMonth::ShortMonthsHint(int day) {
    switch (day) {
    case 29:
        return QStringLiteral("提示: 平年的2月没有29号，那个月不播放");
    case 30:
        return QStringLiteral("提示: 2月没有30号，那个月不播放");
    case 31:
        return QStringLiteral("提示: 没有31号的月份不播放（2、4、6、9、11月）");
    default:
        return {};
    }
}

bool TfrmEditMonth::eventFilter(QObject* watched, QEvent* event) {
    // cbbDayKeyPress: typed characters other than digits never reach the day list.
    if (watched == cbbDay && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only single printable characters are judged, so navigation and editing keys, whose text
        // is empty or unprintable, still reach the list.
        if (typed.size() == 1 && typed[0].isPrint() && (typed[0] < u'0' || typed[0] > u'9'))
            return true;
    }
    return TfrmEditMaster::eventFilter(watched, event);
}

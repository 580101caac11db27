/*
 * Edits weekly plans with a row of seven weekday boxes and a button that checks Monday to Friday.
 * On OK the boxes' states go, in order, into a TWeekDays array that BuildWeekPlayDate turns into
 * FPlayDate. On edit, ReadWeekPlayDate restores them. Because ClearInputAfterEdit is true for this
 * kind, the boxes are emptied after an edit as well.
 */
#include "ufrmEditWeek.h"

#include "uEditorHelper.h"
#include "uRecords.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmEditWeek::TfrmEditWeek(TEditorContext& context, QWidget* mainWindow)
    : TfrmEditMaster(context, mainWindow, kPlanTypeWeek, QStringLiteral("编辑：每周定期播放")) {
    setObjectName(QStringLiteral("frmEditWeek"));
    CreatePlanNameBox();
    lbl4 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl4"), 15, 57, 70, 22);
    lbl4->setText(QStringLiteral("播放日期:"));
    for (size_t i = 0; i < FDayBoxes.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // The boxes are 62 pixels apart, starting at x 88: chk1 sits at 88 and chk7 at 460.
        FDayBoxes[i] =
            MakeControl<QCheckBox>(gbTime, QStringLiteral("chk%1").arg(number), 88 + 62 * (number - 1), 57, 58, 22);
        FDayBoxes[i]->setText(QStringLiteral("周") + kWeekDayMarks[i]);
    }
    // A school's week in one click.
    btnWorkWeek = MakeControl<QPushButton>(gbTime, QStringLiteral("btnWorkWeek"), 400, 23, 90, 26);
    btnWorkWeek->setText(QStringLiteral("周一至周五"));
    btnWorkWeek->setToolTip(QStringLiteral("选中周一到周五，不选周六、周日"));
    connect(btnWorkWeek, &QPushButton::clicked, this, [this] {
        for (size_t i = 0; i < FDayBoxes.size(); ++i)
            FDayBoxes[i]->setChecked(i < 5);
    });
    SetTabOrderFromName({FDayBoxes[0], FDayBoxes[1], FDayBoxes[2], FDayBoxes[3], FDayBoxes[4], FDayBoxes[5],
                         FDayBoxes[6], btnWorkWeek});
}

bool TfrmEditWeek::CheckNameAndDate() {
    if (!CheckPlanName())
        return false;
    TWeekDays days{};
    for (size_t i = 0; i < days.size(); ++i)
        days[i] = FDayBoxes[i]->isChecked();
    const std::optional<QString> playDate = BuildWeekPlayDate(days);
    // When no day is checked there is no play date: the hint asks for one day and FPlayDate keeps
    // its previous value.
    if (!playDate) {
        lblMsg->setText(QStringLiteral("提示: 请至少选择一天！"));
        return false;
    }
    FPlayDate = *playDate;
    return true;
}

bool TfrmEditWeek::LoadPlan(const TPlanRecord& plan) {
    if (!LoadCommonFields(plan, true))
        return false;
    const TWeekDays days = ReadWeekPlayDate(plan.PlayDate);
    for (size_t i = 0; i < days.size(); ++i)
        FDayBoxes[i]->setChecked(days[i]);
    return true;
}

void TfrmEditWeek::ClearInput() {
    TfrmEditMaster::ClearInput();
    // Unchecks every checkbox under gbTime, the seven day boxes among them.
    for (QCheckBox* box : gbTime->findChildren<QCheckBox*>())
        box->setChecked(false);
}

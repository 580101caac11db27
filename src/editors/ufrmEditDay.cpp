/*
 * Builds the daily-plan editor on the shared plan editor: it adds the name box and a fixed "每天"
 * label, accepts a plan once its name is filled, and loads every common field including the date
 * range.
 */
#include "ufrmEditDay.h"

#include "uEditorHelper.h"
#include "uRecords.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TfrmEditDay::TfrmEditDay(TEditorContext& context, QWidget* mainWindow)
    : TfrmEditMaster(context, mainWindow, kPlanTypeDay, QStringLiteral("编辑：每天定期播放")) {
    setObjectName(QStringLiteral("frmEditDay"));
    CreatePlanNameBox();
    lbl4 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl4"), 15, 57, 200, 22);
    lbl4->setText(QStringLiteral("播放日期:  每天"));
    SetTabOrderFromName({});
}

bool TfrmEditDay::CheckNameAndDate() {
    if (!CheckPlanName())
        return false;
    // There are no day controls, so every daily plan is stored with kEveryDay as its play date.
    FPlayDate = kEveryDay;
    return true;
}

bool TfrmEditDay::LoadPlan(const TPlanRecord& plan) {
    return LoadCommonFields(plan, true);
}

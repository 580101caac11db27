/*
 * Edits one-time plans and adds a date box that starts on the context clock's current day. The
 * base's date range is unchecked and disabled for good, because this kind has none.
 */
#include "ufrmEditOnce.h"

#include "uClock.h"
#include "uEditorHelper.h"
#include "uRecords.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

TfrmEditOnce::TfrmEditOnce(TEditorContext& context, QWidget* mainWindow)
    : TfrmEditMaster(context, mainWindow, kPlanTypeOnce, QStringLiteral("编辑：一次性定时播放")) {
    setObjectName(QStringLiteral("frmEditOnce"));
    CreatePlanNameBox();
    lbl4 = MakeControl<QLabel>(gbTime, QStringLiteral("lbl4"), 15, 57, 70, 22);
    lbl4->setText(QStringLiteral("播放日期:"));
    deDate = MakeDateBox(gbTime, QStringLiteral("deDate"), 88, 56, context.Clock.Now().date());
    SetTabOrderFromName({deDate});
    // A one-time plan never has a date range.
    chkLimitDate->setChecked(false);
    chkLimitDate->setEnabled(false);
    deLimitBeginDate->setEnabled(false);
    deLimitEndDate->setEnabled(false);
}

bool TfrmEditOnce::CheckNameAndDate() {
    if (!CheckPlanName())
        return false;
    FPlayDate = deDate->date().toString(kDateFormat);
    return true;
}

bool TfrmEditOnce::LoadPlan(const TPlanRecord& plan) {
    const std::optional<QDate> day = ReadStoredDate(plan.PlayDate);
    // The stored date is read first, so an unreadable one returns before LoadCommonFields and
    // every control stays untouched. The range is not loaded for this kind.
    if (!day || !LoadCommonFields(plan, false))
        return false;
    deDate->setDate(*day);
    return true;
}

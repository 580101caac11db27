// The statements of the plan editors: the duplicate name check, the insert and the update.
#include "ufrmEditMaster.h"

#include "SqliteHelper.h"
#include "uEditorHelper.h"
#include "uRecords.h"

#include <QLabel>

namespace {
// Shown by both InsertPlan and UpdatePlan, followed by the clashing name.
const QString kNameExists = QStringLiteral("提示: 此计划名称已存在: ");
const QString kUpdateFailed = QStringLiteral("提示: 修改失败！");
} // namespace

// Turns the texts of PlanSoundTexts into bound values. Both statements below take six of them, for
// FadeIn, FadeOut, Volume, Priority, Content and SpeechText, so their count and order must match
// those columns.
QVariantList TfrmEditMaster::SoundParams() const {
    const QStringList texts = PlanSoundTexts(FSound);
    return QVariantList(texts.begin(), texts.end());
}

// The query is built line by line so the ID clause can be appended only when needed. FSchemeId
// must already hold the chosen scheme, since a name clashes only within it, and plans of either
// status count.
bool TfrmEditMaster::PlanNameExists(const QString& planType, const QString& planName, const QString& exceptId) {
    QStringList sql = {
        QStringLiteral(" select PlanName "),
        QStringLiteral(" from tb_Plan "),
        QStringLiteral(" where Status in (?,?)"),
        QStringLiteral(" and PlanName =?"),
        QStringLiteral(" and PlanType =?"),
        // Names are unique within a scheme: a copied scheme keeps its plans' names.
        QStringLiteral(" and SchemeID =?"),
    };
    TSqlParams params{kStatusEnabled, kStatusDisabled, planName, planType, FSchemeId};
    // With an exceptId the plan itself is left out: renaming plan 7 while keeping its name finds
    // only row 7, so there is no clash. An empty exceptId, as InsertPlan passes, checks all
    // matching rows.
    if (!exceptId.isEmpty()) {
        sql << QStringLiteral(" and ID <>?");
        params << exceptId.toLongLong();
    }
    return RecordExists(JoinSql(sql), params);
}

bool TfrmEditMaster::InsertPlan(const QString& planType) {
    // A duplicate name stops the insert before anything is written; the message shows the name
    // with its single quotes removed.
    if (PlanNameExists(planType, FPlanName)) {
        lblMsg->setText(kNameExists + QString(FPlanName).remove(QLatin1Char('\'')));
        return false;
    }
    // Ten form values plus the six of SoundParams fill the sixteen placeholders in column order,
    // and a new plan always starts enabled.
    const bool stored = InsertRecord(JoinSql({
                                         QStringLiteral(" insert into tb_Plan "),
                                         QStringLiteral("(PlanType,       Status, "),
                                         QStringLiteral(" PlanName,       PlayDate, "),
                                         QStringLiteral(" BeginTime,      EndTime,  MusicUrl ,"),
                                         QStringLiteral(" LimitBeginDate, LimitEndDate, SchemeID,"),
                                         QStringLiteral(" FadeIn,         FadeOut,      Volume, Priority, Content,"),
                                         QStringLiteral(" SpeechText )"),
                                         QStringLiteral(" values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                                     }),
                                     TSqlParams{planType, kStatusEnabled, FPlanName, FPlayDate, FBeginTime, FEndTime,
                                                FMusicUrl, FLimitBeginDate, FLimitEndDate, FSchemeId} +
                                         SoundParams());
    if (!stored) {
        lblMsg->setText(QStringLiteral("提示: 添加失败！"));
        return false;
    }
    lblMsg->setText(QStringLiteral("提示: 添加成功！"));
    // The list of this kind is reloaded only after a stored row, and only when the context
    // provides the callback.
    if (FContext.ReloadPlanList)
        FContext.ReloadPlanList(planType);
    return true;
}

bool TfrmEditMaster::UpdatePlan(const QString& planType, const QString& planId) {
    // Only a plan still in its list can be changed: one deleted, or fallen due, while the editor was open
    // would otherwise be reported as changed although nothing was written.
    const QString id = StoredIdText(planId);
    // An ID that StoredIdText turns empty skips the lookup and counts as not listed. The lookup
    // also requires the same kind and an enabled or disabled status.
    const bool listed = !id.isEmpty() && RecordExists(JoinSql({
                                                          QStringLiteral(" select ID "),
                                                          QStringLiteral(" from tb_Plan "),
                                                          QStringLiteral(" where ID =?"),
                                                          QStringLiteral(" and PlanType =?"),
                                                          QStringLiteral(" and Status in (?,?)"),
                                                      }),
                                                      {id.toLongLong(), planType, kStatusEnabled, kStatusDisabled});
    if (!listed) {
        lblMsg->setText(kUpdateFailed);
        return false;
    }
    // The plan's own ID is excluded, so saving it under its unchanged name is no clash.
    if (PlanNameExists(planType, FPlanName, id)) {
        lblMsg->setText(kNameExists + QString(FPlanName).remove(QLatin1Char('\'')));
        return false;
    }
    // PlanType and Status are not in the set list, so an edit keeps the plan's kind and its
    // enabled or disabled state. The 8 + 6 + 1 values match the fifteen placeholders, with the ID
    // last.
    const bool written = UpdateRecord(
        JoinSql({
            QStringLiteral(" update tb_Plan set "),
            QStringLiteral(" PlanName =?"),
            QStringLiteral(",PlayDate =?"),
            QStringLiteral(",BeginTime =?"),
            QStringLiteral(",EndTime =?"),
            QStringLiteral(",MusicUrl =?"),
            QStringLiteral(",LimitBeginDate =?"),
            QStringLiteral(",LimitEndDate =?"),
            QStringLiteral(",SchemeID =?"),
            QStringLiteral(",FadeIn =?"),
            QStringLiteral(",FadeOut =?"),
            QStringLiteral(",Volume =?"),
            QStringLiteral(",Priority =?"),
            QStringLiteral(",Content =?"),
            QStringLiteral(",SpeechText =?"),
            QStringLiteral(" where ID =?"),
        }),
        TSqlParams{FPlanName, FPlayDate, FBeginTime, FEndTime, FMusicUrl, FLimitBeginDate, FLimitEndDate, FSchemeId} +
            SoundParams() + TSqlParams{id.toLongLong()});
    // Unlike InsertPlan, a success writes no hint here; the line keeps whatever it showed.
    if (!written) {
        lblMsg->setText(kUpdateFailed);
        return false;
    }
    if (FContext.ReloadPlanList)
        FContext.ReloadPlanList(planType);
    return true;
}

/*
 * Builds each list-menu command from fixed SQL pieces joined by JoinSql, with every value passed
 * as a ? parameter in the order the pieces add them. Whole-list deletes ask for confirmation
 * first; single-row commands take the ID of the focused row. The deletes reload their list
 * whatever ExecRows gives; SetPlanStatus reloads only when UpdateRecord reports success, and the
 * two other status commands only when ExecRows does.
 */
#include "uListCommands.h"

#include "SqliteHelper.h"
#include "uListViews.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uVirtualTreeHelper.h"

namespace {

const QString kDeleteWarning = QStringLiteral("删除后不能恢复！") + QStringLiteral("\r\r") +
                               QStringLiteral("选择【是】继续删除，选择【否】取消操作。");

// The ID cell of the focused row, or nothing.
std::optional<qint64> FocusedId(const TVirtualTreeAdapter& list) {
    const int row = list.FocusedRow();
    // A negative row means nothing has focus; each caller then returns before any statement is
    // built.
    if (row < 0)
        return std::nullopt;
    return list.GetCell(TPlanCell::ID, row).toLongLong(); // the same cell in the holiday list
}

} // namespace

void DeletePlans(const QString& planType, TVirtualTreeAdapter& list, bool onlyFocused, const QString& schemeId) {
    // The PlanType condition is always present, so even deleting all rows stays within one kind of
    // plan.
    QStringList lines{QStringLiteral(" delete from tb_Plan "), QStringLiteral(" where PlanType =?")};
    TSqlParams params{planType};
    if (onlyFocused) {
        const auto id = FocusedId(list);
        if (!id)
            return;
        lines << QStringLiteral(" and ID =?");
        params << *id;
    } else {
        // The confirmation names the scheme limit only when a schemeId is given, which is exactly
        // when the SQL below adds the SchemeID condition, so the person is told what will be
        // deleted.
        const QString which = schemeId.isEmpty() ? QString() : QStringLiteral("（仅列表中显示的方案）");
        if (!Messages().ShowConfirm(QStringLiteral("即将删除【") + planType + QStringLiteral("】的全部计划") + which +
                                    QStringLiteral("，") + kDeleteWarning))
            return;
        if (!schemeId.isEmpty()) {
            lines << QStringLiteral(" and SchemeID =?");
            params << schemeId;
        }
    }
    ExecRows(JoinSql(lines), params);
    list.Reload();
}

void DeleteHolidays(TVirtualTreeAdapter& holidays, bool onlyFocused) {
    QStringList lines{QStringLiteral(" delete from tb_Holiday ")};
    TSqlParams params;
    if (onlyFocused) {
        const auto id = FocusedId(holidays);
        if (!id)
            return;
        lines << QStringLiteral(" where ID =?");
        params << *id;
    } else if (!Messages().ShowConfirm(QStringLiteral("即将删除【排除节假日】的全部记录，") + kDeleteWarning)) {
        return;
    }
    ExecRows(JoinSql(lines), params);
    holidays.Reload();
}

void SetPlanStatus(TVirtualTreeAdapter& list, const QString& status) {
    const auto id = FocusedId(list);
    if (!id)
        return;
    if (UpdateRecord(JoinSql({QStringLiteral(" update tb_Plan set "), QStringLiteral(" Status=?"),
                              QStringLiteral(" where ID =?")}),
                     {status, *id}))
        list.Reload();
}

void SetAllPlansStatus(const QString& planType, TVirtualTreeAdapter& list, const QString& status,
                       const QString& schemeId) {
    QStringList lines{QStringLiteral(" update tb_Plan set "), QStringLiteral(" Status=?"),
                      QStringLiteral(" where Status in(?,?) "), QStringLiteral(" and PlanType =?")};
    // Parameters follow the ? order: the new status, then the two statuses that may change, then
    // the plan type; a row in any other status is not matched.
    TSqlParams params{status, kStatusDisabled, kStatusEnabled, planType};
    if (!schemeId.isEmpty()) {
        lines << QStringLiteral(" and SchemeID =?");
        params << schemeId;
    }
    if (ExecRows(JoinSql(lines), params))
        list.Reload();
}

void SetHolidayStatus(TVirtualTreeAdapter& holidays, bool enable, bool onlyFocused) {
    QStringList lines{QStringLiteral(" update tb_Holiday set "), QStringLiteral(" Status=?")};
    TSqlParams params{enable ? kStatusEnabled : kStatusDisabled};
    if (onlyFocused) {
        const auto id = FocusedId(holidays);
        if (!id)
            return;
        lines << QStringLiteral(" where ID =?");
        params << *id;
    }
    if (ExecRows(JoinSql(lines), params))
        holidays.Reload();
}

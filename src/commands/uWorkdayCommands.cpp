/*
 * Carries out the make-up workday list's delete and status commands by building one SQL statement
 * over tb_Workday, narrowed to the focused row's ID when onlyFocused is set, then reloading the
 * list so it shows what is stored now.
 */
#include "uWorkdayCommands.h"

#include "SqliteHelper.h"
#include "uMessages.h"
#include "uRecords.h"
#include "uVirtualTreeHelper.h"
#include "uWorkdayList.h"

#include <optional>

namespace {

// Reads the ID column of the focused row; a negative row means nothing is focused, and the callers
// then return rather than act on every row.
std::optional<qint64> FocusedId(const TVirtualTreeAdapter& list) {
    const int row = list.FocusedRow();
    if (row < 0)
        return std::nullopt;
    return list.GetCell(static_cast<int>(TWorkdayColumn::ID), row).toLongLong();
}

} // namespace

void DeleteWorkdays(TVirtualTreeAdapter& workdays, bool onlyFocused) {
    // Without the where clause added below, the statement removes every row, which is why the
    // whole-table branch asks for confirmation first.
    QStringList lines{QStringLiteral(" delete from tb_Workday ")};
    TSqlParams params;
    if (onlyFocused) {
        const auto id = FocusedId(workdays);
        if (!id)
            return;
        lines << QStringLiteral(" where ID =?");
        params << *id;
    } else if (!Messages().ShowConfirm(QStringLiteral("即将删除【调休上班日】的全部记录，删除后不能恢复！\r\r"
                                                      "选择【是】继续删除，选择【否】取消操作。"))) {
        return;
    }
    ExecRows(JoinSql(lines), params);
    workdays.Reload();
}

void SetWorkdayStatus(TVirtualTreeAdapter& workdays, bool enable, bool onlyFocused) {
    QStringList lines{QStringLiteral(" update tb_Workday set "), QStringLiteral(" Status=?")};
    // The status value fills the first placeholder and the ID, when added, the second, so params
    // must be appended in the same order as the lines.
    TSqlParams params{enable ? kStatusEnabled : kStatusDisabled};
    if (onlyFocused) {
        const auto id = FocusedId(workdays);
        if (!id)
            return;
        lines << QStringLiteral(" where ID =?");
        params << *id;
    }
    // The list is reloaded only when ExecRows gives a true result.
    if (ExecRows(JoinSql(lines), params))
        workdays.Reload();
}

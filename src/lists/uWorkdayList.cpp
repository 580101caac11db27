/*
 * Sets up, fills and reads back the make-up workday list. Its columns follow TWorkdayColumn, so
 * the position of each cell set up here is the one used by ShowWorkdays and ReadWorkdayRow.
 */
#include "uWorkdayList.h"

#include "uPlanStore.h"
#include "uListViews.h"
#include "uVirtualTreeHelper.h"

namespace {
// Turns a named column into the column number the adapter takes.
int Cell(TWorkdayColumn column) {
    return static_cast<int>(column);
}
} // namespace

void SetupWorkdayColumns(TVirtualTreeAdapter& adapter) {
    adapter.BeginUpdate();
    adapter.ClearColumns();
    adapter.AddColumn(QStringLiteral("序号"), 70, true);
    // The ID column stays hidden but holds each row's record ID for ReadWorkdayRow.
    adapter.AddColumn(QStringLiteral("ID"), 70, false);
    adapter.AddColumn(QStringLiteral("状态"), 70, true);
    adapter.AddColumn(QStringLiteral("名称"), 150, true);
    adapter.AddColumn(QStringLiteral("日期"), 160, true);
    adapter.AddColumn(QStringLiteral("按星期几"), 160, true);
    adapter.EndUpdate();
}

void ShowWorkdays(TVirtualTreeAdapter& adapter, const std::vector<TWorkdayRecord>& workdays) {
    ShowRecords(adapter, workdays, [](const TWorkdayRecord& w) {
        // These five texts fill the columns after 序号, in the order of TWorkdayColumn from ID to
        // AsWeekDay.
        return std::array{w.ID, w.Status, w.WorkdayName, w.WorkDate, w.AsWeekDay};
    });
}

void LoadWorkdayList(TVirtualTreeAdapter& adapter) {
    ShowWorkdays(adapter, ReadWorkdays());
}

TWorkdayRecord ReadWorkdayRow(const TVirtualTreeAdapter& adapter, int row) {
    const auto c = [&](TWorkdayColumn column) { return adapter.GetCell(Cell(column), row); };
    // The 序号 cell is not read, so a row's number never enters the record.
    return {c(TWorkdayColumn::ID), c(TWorkdayColumn::Status), c(TWorkdayColumn::WorkdayName),
            c(TWorkdayColumn::WorkDate), c(TWorkdayColumn::AsWeekDay)};
}

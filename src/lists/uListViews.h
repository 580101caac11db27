#pragma once

#include "TSQLiteDatabase.h"
#include "uRecords.h"
#include "uVirtualTreeHelper.h"

#include <array>
#include <vector>

// The cells of a plan list row (also of the playing list), a holiday list row and a log list row. Cell 0 is
// the row's number as shown.
enum class TPlanCell {
    No,
    ID,
    PlanType,
    Status,
    PlanName,
    PlayDate,
    BeginTime,
    EndTime,
    MusicUrl,
    LimitBeginDate,
    LimitEndDate,
    SchemeID, // hidden: the plan's scheme
    Scheme    // 方案: its name
};
enum class THolidayCell { No, ID, Status, HolidayName, BeginDate, EndDate };
enum class TLogCell {
    No,
    ID,
    CreateTime,
    PlanType,
    Status,
    PlanName,
    PlayDate,
    BeginTime,
    EndTime,
    MusicUrl,
    LimitBeginDate,
    LimitEndDate
};

// Column sets of the plan lists (and the playing list), the holiday list and the log list.
void SetupPlanColumns(TVirtualTreeAdapter& adapter);
void SetupHolidayColumns(TVirtualTreeAdapter& adapter);
void SetupLogColumns(TVirtualTreeAdapter& adapter);

// Cell states: plan and holiday lists mark the enabled and disabled texts (shown green and red); the playing
// and log lists mark playing, waiting and failed runs (green, blue, red).
void UsePlanListColours(TVirtualTreeAdapter& adapter);
void UsePlayingListColours(TVirtualTreeAdapter& adapter);

// Refills the list with one row per record, in their order: cell 0 numbers the rows from 1, cells 1, 2, ... take the
// texts that cellsOf gives for the record.
template <typename TRecord, typename TCellsOf>
void ShowRecords(TVirtualTreeAdapter& adapter, const std::vector<TRecord>& records, TCellsOf cellsOf) {
    adapter.BeginUpdate();
    adapter.Clear();
    adapter.AddRows(static_cast<int>(records.size()));
    for (int row = 0; row < adapter.RowCount(); ++row) {
        adapter.SetCell(0, row, QString::number(row + 1));
        int cell = 1;
        for (const QString& text : cellsOf(records[static_cast<size_t>(row)]))
            adapter.SetCell(cell++, row, text);
    }
    adapter.EndUpdate();
}
// Refills the list with these plans (holidays) in their order, numbered from 1; the 方案 cell names the plan's
// scheme among schemes.
void ShowPlans(TVirtualTreeAdapter& adapter, const std::vector<TPlanRecord>& plans,
               const std::vector<TSchemeRecord>& schemes = {});
void ShowHolidays(TVirtualTreeAdapter& adapter, const std::vector<THolidayRecord>& holidays);
// Refills the list with the stored enabled and disabled plans of one kind, by begin time, with their schemes.
void LoadPlanList(TVirtualTreeAdapter& adapter, const QString& planType);
// Refills the list with all stored holidays, by begin date.
void LoadHolidayList(TVirtualTreeAdapter& adapter);
// Cells 1 to 11 of a plan list (or playing list) row.
TPlanRecord ReadPlanRow(const TVirtualTreeAdapter& adapter, int row);
// Cells 1 to 5 of a holiday list row.
THolidayRecord ReadHolidayRow(const TVirtualTreeAdapter& adapter, int row);
// Writes a plan row's cells 1 to 11, and the scheme's name.
void WritePlanRow(TVirtualTreeAdapter& adapter, int row, const TPlanRecord& plan, const QString& schemeName);
// The name of the scheme with this ID among schemes; empty when it is not there.
QString SchemeNameOf(const std::vector<TSchemeRecord>& schemes, const QString& schemeId);

class TSQLiteTable;

// The stored columns of a plan row, in the order of its cells 1 to 10.
inline constexpr std::initializer_list<const char*> kPlanColumns = {
    "ID",        "PlanType", "Status",   "PlanName",       "PlayDate",
    "BeginTime", "EndTime",  "MusicUrl", "LimitBeginDate", "LimitEndDate"};
// Refills the list with the rows of sql (params bound): cell 0 numbers the rows from 1, cells 1, 2, ... take the
// named columns in order. The rows go straight into the list, so that a long list costs no more than it shows,
// also while it loads. A query that fails before its first row leaves the list as it was; one
// that fails half-way leaves it empty.
void FillRows(TVirtualTreeAdapter& adapter, const QString& sql, const TSqlParams& params,
              std::initializer_list<const char*> fields);

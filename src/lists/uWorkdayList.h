#pragma once

#include "uRecords.h"

#include <vector>

class TVirtualTreeAdapter;

// Cells of a row of the make-up workday list.
enum class TWorkdayColumn { No, ID, Status, WorkdayName, WorkDate, AsWeekDay };

// 序号, ID (hidden), 状态, 名称, 日期, 按星期几.
void SetupWorkdayColumns(TVirtualTreeAdapter& adapter);
// Refills the list with these make-up workdays in their order, numbered from 1.
void ShowWorkdays(TVirtualTreeAdapter& adapter, const std::vector<TWorkdayRecord>& workdays);
// Refills the list with all stored make-up workdays, by date.
void LoadWorkdayList(TVirtualTreeAdapter& adapter);
TWorkdayRecord ReadWorkdayRow(const TVirtualTreeAdapter& adapter, int row);

#pragma once

#include "uRecords.h"

class TVirtualTreeAdapter;

// Cells of a row of the make-up workday list.
enum class TWorkdayColumn { No, ID, Status, WorkdayName, WorkDate, AsWeekDay };

// 序号, ID (hidden), 状态, 名称, 日期, 按星期几.
void SetupWorkdayColumns(TVirtualTreeAdapter& adapter);
// Refills the list with all stored make-up workdays, by date.
void LoadWorkdayList(TVirtualTreeAdapter& adapter);
TWorkdayRecord ReadWorkdayRow(const TVirtualTreeAdapter& adapter, int row);

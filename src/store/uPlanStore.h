#pragma once

#include "uRecords.h"

#include <optional>
#include <vector>

// Typed reads of the plans and the calendar, and the status writes of the schedule. Rows are streamed, so a read
// holds nothing but the records it returns.

// The stored enabled and disabled plans of a kind, by begin time and then ID: the order the checks scan them in.
std::vector<TPlanRecord> ReadPlans(const QString& planType);
// The one-time plans a run of the program left queued (等待播放 or 正在播放), by begin time and then ID.
std::vector<TPlanRecord> ReadQueuedOncePlans();
// The one-time plans that have rung (whatever their outcome), newest date first: shown on request, never checked.
std::vector<TPlanRecord> ReadFinishedOncePlans();
// All holidays, by begin date; all make-up workdays, by date.
std::vector<THolidayRecord> ReadHolidays();
std::vector<TWorkdayRecord> ReadWorkdays();
// The sound settings of the stored plan with that ID; nothing when there is no such plan.
std::optional<TPlanSound> ReadPlanSound(const QString& id);
// Writes status into the stored plan with that ID; false, after the plain box, when the statement failed.
bool StorePlanStatus(const QString& id, const QString& status);

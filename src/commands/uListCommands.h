#pragma once

#include <QString>

class TVirtualTreeAdapter;

// The delete, enable and disable commands of the plan and holiday list menus. Single-row commands act on the
// list's focused row and do nothing without one; each runs one statement and reloads the list it changed.
// The commands on all rows act on the plans of one scheme when schemeId is given (the list shows that scheme's
// plans alone), else on every plan of the kind.
void DeletePlans(const QString& planType, TVirtualTreeAdapter& list, bool onlyFocused, const QString& schemeId = {});
void DeleteHolidays(TVirtualTreeAdapter& holidays, bool onlyFocused);
void SetPlanStatus(TVirtualTreeAdapter& list, const QString& status);
// Only plans that are enabled or disabled: fallen-due one-time plans keep their status.
void SetAllPlansStatus(const QString& planType, TVirtualTreeAdapter& list, const QString& status,
                       const QString& schemeId = {});
void SetHolidayStatus(TVirtualTreeAdapter& holidays, bool enable, bool onlyFocused);

#pragma once

class TVirtualTreeAdapter;

// The delete, enable and disable commands of the make-up workday list menu, as those of the holiday list:
// single-row commands act on the focused row and do nothing without one; deleting all asks first.
void DeleteWorkdays(TVirtualTreeAdapter& workdays, bool onlyFocused);
void SetWorkdayStatus(TVirtualTreeAdapter& workdays, bool enable, bool onlyFocused);

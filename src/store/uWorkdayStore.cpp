#include "uWorkdayStore.h"

#include "SqliteHelper.h"

bool EnsureWorkdayTable() {
    return ExecSql(kCreateWorkdayTable);
}

int WeekDayOfName(const QString& name) {
    for (size_t i = 0; i < kWeekDayNames.size(); ++i)
        if (kWeekDayNames[i] == name)
            return static_cast<int>(i) + 1;
    return 0;
}

/*
 * Runs the schema upgrade on the program's data file and shows its message when it fails, and maps
 * weekday names to 1–7 by their place in kWeekDayNames.
 */
#include "uWorkdayStore.h"

#include "SqliteHelper.h"
#include "uMessages.h"
#include "uSchema.h"

bool EnsureWorkdayTable() {
    TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
    const TUpgradeResult upgrade = UpgradeDatabase(db);
    if (upgrade.Outcome == TUpgradeOutcome::Ready)
        return true;
    Messages().ShowPlain(upgrade.Message);
    return false;
}

int WeekDayOfName(const QString& name) {
    for (size_t i = 0; i < kWeekDayNames.size(); ++i)
        if (kWeekDayNames[i] == name)
            return static_cast<int>(i) + 1;
    return 0;
}

/*
 * Reads plans, holidays and workdays by passing each streamed row to a callback that appends a
 * record. It writes a plan's status through UpdateRecord. Every plan read shares the one select in
 * ReadPlanRows. Its column list ends with kPlanSoundColumns, so the sound texts start at column
 * 11, and SoundOfRow hands them to PlanSoundOf. Filter values always go in as bound parameters.
 * Only the where clauses, which are fixed texts in this file, are pasted into the statement.
 */
#include "uPlanStore.h"

#include "SqliteHelper.h"

namespace {

// The sound settings in the row's columns from `first` on, in kPlanSoundColumns' order.
TPlanSound SoundOfRow(const TSQLiteRow& row, int first) {
    QStringList texts;
    // Reads one text per sound column, so the number of columns read follows kPlanSoundColumns.
    for (qsizetype i = 0; i < kPlanSoundColumns.size(); ++i)
        texts << row.FieldValByIndexAsString(first + static_cast<int>(i));
    return PlanSoundOf(texts);
}

std::vector<TPlanRecord> ReadPlanRows(const QString& where, const TSqlParams& params) {
    std::vector<TPlanRecord> plans;
    ForEachRow(
        QStringLiteral("select ID, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                       "LimitBeginDate, LimitEndDate, SchemeID, ") +
            kPlanSoundColumns.join(QStringLiteral(", ")) + QStringLiteral(" from tb_Plan where ") + where +
            QStringLiteral(" order by BeginTime asc, ID asc"),
        params, [&](const TSQLiteRow& r) {
            const auto c = [&](int column) { return r.FieldValByIndexAsString(column); };
            // Positions 0 to 10 match the select's first eleven columns in TPlanRecord's field
            // order. The six sound columns begin at position 11.
            plans.push_back({c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8), c(9), c(10), SoundOfRow(r, 11)});
        });
    return plans;
}

} // namespace

std::vector<TPlanRecord> ReadPlans(const QString& planType) {
    // Bound in order: planType for the first "?", then the two statuses that fill the in-list.
    return ReadPlanRows(QStringLiteral("PlanType = ? and Status in (?, ?)"),
                        {planType, kStatusEnabled, kStatusDisabled});
}

std::vector<TPlanRecord> ReadFinishedOncePlans() {
    // Any status other than enabled, disabled, waiting or playing counts as finished, for example
    // kStatusDone, kStatusUserStopped or kStatusPlayFailed.
    return ReadPlanRows(QStringLiteral("PlanType = ? and Status not in (?, ?, ?, ?)"),
                        {kPlanTypeOnce, kStatusEnabled, kStatusDisabled, kStatusWaiting, kStatusPlaying});
}

std::vector<TPlanRecord> ReadQueuedOncePlans() {
    return ReadPlanRows(QStringLiteral("PlanType = ? and Status in (?, ?)"),
                        {kPlanTypeOnce, kStatusWaiting, kStatusPlaying});
}

std::vector<THolidayRecord> ReadHolidays() {
    std::vector<THolidayRecord> holidays;
    ForEachRow(QStringLiteral("select ID, Status, HolidayName, BeginDate, EndDate from tb_Holiday "
                              "order by BeginDate asc, ID asc"),
               {}, [&](const TSQLiteRow& r) {
                   const auto c = [&](int column) { return r.FieldValByIndexAsString(column); };
                   holidays.push_back({c(0), c(1), c(2), c(3), c(4)});
               });
    return holidays;
}

std::vector<TWorkdayRecord> ReadWorkdays() {
    std::vector<TWorkdayRecord> workdays;
    ForEachRow(QStringLiteral("select ID, Status, WorkdayName, WorkDate, AsWeekDay from tb_Workday "
                              "order by WorkDate asc, ID asc"),
               {}, [&](const TSQLiteRow& r) {
                   const auto c = [&](int column) { return r.FieldValByIndexAsString(column); };
                   workdays.push_back({c(0), c(1), c(2), c(3), c(4)});
               });
    return workdays;
}

std::optional<TPlanSound> ReadPlanSound(const QString& id) {
    std::optional<TPlanSound> sound;
    // The ID is bound as an integer, and a text that is not a number becomes 0. With no matching
    // row the callback never runs and the result stays empty. With several matching rows, the last
    // one read wins.
    ForEachRow(QStringLiteral("select ") + kPlanSoundColumns.join(QStringLiteral(", ")) +
                   QStringLiteral(" from tb_Plan where ID = ?"),
               {id.toLongLong()}, [&](const TSQLiteRow& r) { sound = SoundOfRow(r, 0); });
    return sound;
}

bool StorePlanStatus(const QString& id, const QString& status) {
    // The parameters are status first, then id, matching the order of the placeholders.
    return UpdateRecord(QStringLiteral("update tb_Plan set Status = ? where ID = ?"), {status, id});
}

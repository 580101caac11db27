/*
 * Tests the list commands for plans, holidays and workdays against a real database. Each test
 * builds a TFixture, which seeds the tables and loads four list adapters from them. The test then
 * runs a command on one adapter and compares the stored rows (Dump, Snapshot), the recorded
 * message boxes and the list's rows. An answer to a confirmation box is queued before the command
 * that asks it. Each adapter reloads through the callback the fixture gives it, so a list's row
 * count afterwards shows whether it was reloaded.
 */
#include "SqliteHelper.h"
#include "uListCommands.h"
#include "uListViews.h"
#include "uPlanRow.h"
#include "uRecordingMessages.h"
#include "uTestFolder.h"
#include "uVirtualTreeHelper.h"
#include "uWorkdayCommands.h"
#include "uWorkdayList.h"

#include <QTest>

namespace {
// In dumps, columns are joined with ',' and rows with '|'. Ordering by ID keeps the fixture's
// insertion order.
const QString kPlans = QStringLiteral("select PlanType, PlanName, Status from tb_Plan order by ID");
const QString kHolidays = QStringLiteral("select HolidayName, Status from tb_Holiday order by ID");

// Two daily plans (one enabled, one disabled), a weekly plan, and one-time plans in every status.
struct TFixture {
    // Members are built in declaration order, so the folder exists before the constructor body
    // seeds it and loads the lists from it.
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TVirtualTreeAdapter Day{true}, Once{true}, Holidays{true}, Workdays{true};

    TFixture() {
        // One insert per plan, so IDs follow this list: d1 first, o4 last.
        for (const auto& [type, name, status] :
             std::initializer_list<std::tuple<QString, QString, QString>>{{kPlanTypeDay, "d1", kStatusEnabled},
                                                                          {kPlanTypeDay, "d2", kStatusDisabled},
                                                                          {kPlanTypeWeek, "w1", kStatusEnabled},
                                                                          {kPlanTypeOnce, "o1", kStatusDisabled},
                                                                          {kPlanTypeOnce, "o2", kStatusWaiting},
                                                                          {kPlanTypeOnce, "o3", kStatusDone},
                                                                          {kPlanTypeOnce, "o4", kStatusUserStopped}})
            Folder.Exec(InsertPlansSql({{.PlanType = type, .Status = status, .PlanName = name}}));
        // Each table gets one enabled and one disabled row, so both enable and disable commands
        // have a row to change.
        Folder.Exec("insert into tb_Holiday (HolidayName, Status, BeginDate) values ('h1','已启用','2016-01-01'), "
                    "('h2','已禁用','2016-02-01')");
        Folder.Exec("insert into tb_Workday (WorkdayName, Status, WorkDate, AsWeekDay) values "
                    "('w1','已启用','2016-10-08','星期一'), ('w2','已禁用','2016-10-09','星期二')");
        for (auto* a : {&Day, &Once})
            SetupPlanColumns(*a);
        SetupHolidayColumns(Holidays);
        SetupWorkdayColumns(Workdays);
        // The commands reload a list through its owner, as the main window's lists reload through the scheduler.
        Day.SetReload([this] { LoadPlanList(Day, kPlanTypeDay); });
        Once.SetReload([this] { LoadPlanList(Once, kPlanTypeOnce); });
        Holidays.SetReload([this] { LoadHolidayList(Holidays); });
        Workdays.SetReload([this] { LoadWorkdayList(Workdays); });
        // The first load shows the seeded rows: Day holds d1 and d2.
        for (auto* a : {&Day, &Once, &Holidays, &Workdays})
            a->Reload();
    }
};
} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // No row is focused, so each single-row command (the true flag) changes nothing and shows no
    // box.
    void singleRowCommandsNeedAFocusedRow() {
        TFixture f;
        const QString before = f.Folder.Dump(kPlans) + f.Folder.Dump(kHolidays);
        DeletePlans(kPlanTypeDay, f.Day, true);
        SetPlanStatus(f.Day, kStatusDisabled);
        DeleteHolidays(f.Holidays, true);
        SetHolidayStatus(f.Holidays, false, true);
        QCOMPARE(f.Folder.Dump(kPlans) + f.Folder.Dump(kHolidays), before);
        QVERIFY(f.Boxes->Shown().empty());
        QCOMPARE(f.Day.RowCount(), 2);
    }

    void planCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("focus");
        // Row 1 of the daily list is d2, and row 0 is d1, as the expected rows show.
        QTest::addColumn<int>("answer"); // -1 no box expected, 0 否, 1 是
        QTest::addColumn<QString>("plans");
        // Row 1 is d2, so only d2 is deleted and no confirmation is asked.
        QTest::newRow("delete focused")
            << "delete" << 1 << -1
            << "每天定时播放,d1,已启用|每周定时播放,w1,已启用|一次性定时播放,o1,已禁用|一次性定时播放,o2,等待播放|"
               "一次性定时播放,o3,成功完成|一次性定时播放,o4,用户终止播放";
        QTest::newRow("disable focused")
            << "disable" << 0 << -1
            << "每天定时播放,d1,已禁用|每天定时播放,d2,已禁用|每周定时播放,w1,已启用|一次性定时播放,o1,已禁用|"
               "一次性定时播放,o2,等待播放|一次性定时播放,o3,成功完成|一次性定时播放,o4,用户终止播放";
        // Enable-all touches daily plans only; w1 and the one-time plans keep their status.
        QTest::newRow("enable all leaves other kinds")
            << "enableAll" << -1 << -1
            << "每天定时播放,d1,已启用|每天定时播放,d2,已启用|每周定时播放,w1,已启用|一次性定时播放,o1,已禁用|"
               "一次性定时播放,o2,等待播放|一次性定时播放,o3,成功完成|一次性定时播放,o4,用户终止播放";
        // Declined: the box is shown but every row stays.
        QTest::newRow("delete all declined")
            << "deleteAll" << -1 << 0
            << "每天定时播放,d1,已启用|每天定时播放,d2,已禁用|每周定时播放,w1,已启用|一次性定时播放,o1,已禁用|"
               "一次性定时播放,o2,等待播放|一次性定时播放,o3,成功完成|一次性定时播放,o4,用户终止播放";
        QTest::newRow("delete all confirmed")
            << "deleteAll" << -1 << 1
            << "每周定时播放,w1,已启用|一次性定时播放,o1,已禁用|一次性定时播放,o2,等待播放|"
               "一次性定时播放,o3,成功完成|一次性定时播放,o4,用户终止播放";
    }
    void planCommands() {
        QFETCH(QString, command);
        QFETCH(int, focus);
        QFETCH(int, answer);
        QFETCH(QString, plans);
        TFixture f;
        // A negative focus leaves no row focused, as the all-rows commands need.
        if (focus >= 0)
            f.Day.SetFocusedRow(focus);
        // Queued beforehand, because the confirmation box is shown while the command runs.
        if (answer >= 0)
            f.Boxes->QueueAnswer(answer == 1);
        // "delete" passes true, for the focused row; the final branch passes false, for all daily
        // plans.
        if (command == "delete")
            DeletePlans(kPlanTypeDay, f.Day, true);
        else if (command == "disable")
            SetPlanStatus(f.Day, kStatusDisabled);
        else if (command == "enableAll")
            SetAllPlansStatus(kPlanTypeDay, f.Day, kStatusEnabled);
        else
            DeletePlans(kPlanTypeDay, f.Day, false);
        QCOMPARE(f.Folder.Dump(kPlans), plans);
        const QStringList confirms = f.Boxes->Texts("confirm");
        // Only delete-all asks for confirmation; single-row commands and enable-all ask nothing.
        QCOMPARE(confirms, answer < 0 ? QStringList{}
                                      : QStringList{"即将删除【每天定时播放】的全部计划，删除后不能恢复！\r\r"
                                                    "选择【是】继续删除，选择【否】取消操作。"});
        // The list shows what is stored.
        QCOMPARE(f.Day.RowCount(), int(plans.count("每天定时播放")));
    }

    // One-time enable-all turns only o1, the disabled one, to enabled. Waiting, done and
    // user-stopped plans keep their status, while delete-all removes all four.
    void oneTimeAllCommands() {
        TFixture f;
        SetAllPlansStatus(kPlanTypeOnce, f.Once, kStatusEnabled);
        QCOMPARE(f.Folder.Dump("select Status from tb_Plan where PlanType='一次性定时播放' order by ID"),
                 "已启用|等待播放|成功完成|用户终止播放");
        f.Boxes->QueueAnswer(true);
        DeletePlans(kPlanTypeOnce, f.Once, false);
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Plan where PlanType='一次性定时播放'"), "0");
        QCOMPARE(f.Once.RowCount(), 0);
    }

    void holidayCommands() {
        TFixture f;
        // true, false enables all holidays: h2 becomes enabled. false, true on row 0 then disables
        // h1 alone.
        SetHolidayStatus(f.Holidays, true, false);
        QCOMPARE(f.Folder.Dump(kHolidays), "h1,已启用|h2,已启用");
        f.Holidays.SetFocusedRow(0);
        SetHolidayStatus(f.Holidays, false, true);
        QCOMPARE(f.Folder.Dump(kHolidays), "h1,已禁用|h2,已启用");
        // Column 2 of row 0 shows the new status, so the list was reloaded.
        QCOMPARE(f.Holidays.GetCell(2, 0), kStatusDisabled);
        f.Holidays.SetFocusedRow(1);
        DeleteHolidays(f.Holidays, true);
        QCOMPARE(f.Folder.Dump(kHolidays), "h1,已禁用");
        // Declined, nothing is deleted; confirmed, every holiday goes, and the confirmation names
        // the holiday list.
        f.Boxes->QueueAnswer(false);
        DeleteHolidays(f.Holidays, false);
        QCOMPARE(f.Folder.Dump(kHolidays), "h1,已禁用");
        f.Boxes->QueueAnswer(true);
        DeleteHolidays(f.Holidays, false);
        QCOMPARE(f.Folder.Dump(kHolidays), "");
        QCOMPARE(f.Boxes->Texts("confirm").value(0),
                 "即将删除【排除节假日】的全部记录，删除后不能恢复！\r\r选择【是】继续删除，选择【否】取消操作。");
    }

    // A command on many rows changes all of them or none: a trigger refuses the second row, and the first one
    // is back as it was.
    void aCommandOnManyRowsFailingHalfWayChangesNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("trigger"); // " before ... on table when ..." of the refusing trigger
        // Each trigger refuses the second seeded row (d2, h2, w2), so the command has already
        // changed the first row when it aborts.
        QTest::newRow("delete all plans of a kind") << "deletePlans"
                                                    << " before delete on tb_Plan when old.PlanName = 'd2'";
        QTest::newRow("enable all plans of a kind") << "enablePlans"
                                                    << " before update on tb_Plan when old.PlanName = 'd2'";
        QTest::newRow("delete all holidays") << "deleteHolidays"
                                             << " before delete on tb_Holiday when old.HolidayName = 'h2'";
        QTest::newRow("disable all holidays") << "disableHolidays"
                                              << " before update on tb_Holiday when old.HolidayName = 'h2'";
        QTest::newRow("delete all workdays") << "deleteWorkdays"
                                             << " before delete on tb_Workday when old.WorkdayName = 'w2'";
        QTest::newRow("enable all workdays") << "enableWorkdays"
                                             << " before update on tb_Workday when old.WorkdayName = 'w2'";
    }
    void aCommandOnManyRowsFailingHalfWayChangesNothing() {
        QFETCH(QString, command);
        QFETCH(QString, trigger);
        TFixture f;
        // Each trigger text begins with a blank, so "t" stays the trigger's whole name.
        f.Folder.Exec("create trigger t" + trigger + " begin select raise(abort, 'injected'); end");
        const QString before = f.Folder.Snapshot();
        // Answers yes in case the command asks for confirmation, so the delete-all commands go on
        // to reach the trigger.
        f.Boxes->QueueAnswer(true);
        if (command == "deletePlans")
            DeletePlans(kPlanTypeDay, f.Day, false);
        else if (command == "enablePlans")
            SetAllPlansStatus(kPlanTypeDay, f.Day, kStatusEnabled);
        else if (command == "deleteHolidays")
            DeleteHolidays(f.Holidays, false);
        else if (command == "disableHolidays")
            SetHolidayStatus(f.Holidays, false, false);
        else if (command == "deleteWorkdays")
            DeleteWorkdays(f.Workdays, false);
        else
            SetWorkdayStatus(f.Workdays, true, false);
        // Unchanged: the change to the first row was rolled back with the failed one.
        QCOMPARE(f.Folder.Snapshot(), before);
        const QStringList plain = f.Boxes->Texts("plain");
        // Exactly one plain box, carrying the SQLite error with constraint code 19 and the
        // trigger's message.
        QCOMPARE(plain.size(), 1);
        QVERIFY2(plain.at(0).startsWith("Error executing SQL statement.\rError [19]: "), qPrintable(plain.at(0)));
        QVERIFY2(plain.at(0).endsWith("\": injected"), qPrintable(plain.at(0)));
        // The lists still show what is stored.
        QCOMPARE(f.Day.RowCount(), 2);
        // The lists were reloaded, or left as they were, so they still show both stored rows.
        QCOMPARE(f.Holidays.RowCount(), 2);
        QCOMPARE(f.Workdays.RowCount(), 2);
    }

    // Values are bound, not pasted: a name that reads as SQL is stored and matched as the text it is.
    void aFocusedRowCommandTouchesThatRowAlone() {
        TFixture f;
        // The doubled quotes store the name d1' or '1'='1. Pasted into a where clause, it would
        // match every row; w1 staying enabled shows it matched only itself.
        f.Folder.Exec("update tb_Plan set PlanName = 'd1'' or ''1''=''1' where PlanName = 'd1'");
        // Reloaded by hand, since the name was changed behind the list's back.
        LoadPlanList(f.Day, kPlanTypeDay);
        f.Day.SetFocusedRow(0);
        SetPlanStatus(f.Day, kStatusDisabled);
        QCOMPARE(f.Folder.Dump(kPlans),
                 "每天定时播放,d1' or '1'='1,已禁用|每天定时播放,d2,已禁用|每周定时播放,w1,已启用|"
                 "一次性定时播放,o1,已禁用|一次性定时播放,o2,等待播放|一次性定时播放,o3,成功完成|"
                 "一次性定时播放,o4,用户终止播放");
        // Row 1 is w2, the disabled one; true, true enables that row alone.
        f.Workdays.SetFocusedRow(1);
        SetWorkdayStatus(f.Workdays, true, true);
        QCOMPARE(f.Folder.Dump("select WorkdayName, Status from tb_Workday"), "w1,已启用|w2,已启用");
        // Focus is set again after the command's reload before the next single-row command.
        f.Workdays.SetFocusedRow(1);
        DeleteWorkdays(f.Workdays, true);
        QCOMPARE(f.Folder.Dump("select WorkdayName, Status from tb_Workday"), "w1,已启用");
        QVERIFY(f.Boxes->Shown().empty());
    }

    void aRejectedStatusChangeLeavesTheList() {
        TFixture f;
        f.Day.SetFocusedRow(0);
        // This trigger rejects every update on tb_Plan.
        f.Folder.Exec("create trigger no_update before update on tb_Plan begin select raise(abort, 'read only'); end");
        SetPlanStatus(f.Day, kStatusDisabled);
        // The failure is shown once in a plain box.
        QCOMPARE(f.Boxes->Texts("plain").size(), 1);
        QCOMPARE(f.Day.FocusedRow(), 0); // not reloaded
        // Column 3 of row 0 still shows enabled, matching the stored status.
        QCOMPARE(f.Day.GetCell(3, 0), kStatusEnabled);
        QCOMPARE(f.Folder.Dump("select Status from tb_Plan where PlanName='d1'"), kStatusEnabled);
    }
};

// Runs as a Qt test without a GUI application; boxes go to the recorder, not the screen.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"

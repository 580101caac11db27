// The schema version and its migrations, on real encrypted files: old files upgraded with their rows, newer files
// refused untouched, a failing migration undone whole.
#include "ESQLiteException.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uCreateDatabase.h"
#include "uPlanStore.h"
#include "uSchema.h"
#include "uSchemeStore.h"
#include "uPlanRow.h"
#include "uTestFolder.h"
#include "uWorkdayStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The exact CREATE text that sqlite_master must hold for tb_Workday after a fresh create or an
// upgrade; comparing the text catches any column or type drift.
const QString kWorkdaySql =
    QStringLiteral("CREATE TABLE tb_Workday (ID INTEGER PRIMARY KEY AUTOINCREMENT, Status TEXT, "
                   "WorkdayName TEXT, WorkDate TEXT, AsWeekDay TEXT)");

// Raw file bytes, used to prove an operation left the file byte for byte unchanged; a failed open
// yields a marker that cannot equal real contents.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A migration that writes, then fails at its last statement.
TMigration FailingAt(int version) {
    // The first two statements succeed and write a table and a plan row, so the test can see
    // whether both are rolled back once the third fails on a missing table.
    return {version, [](TSQLiteDatabase& db) {
                db.ExecSQL(QStringLiteral("create table tb_Half (ID INTEGER)"));
                db.ExecSQL(QStringLiteral("insert into tb_Plan (PlanName) values (?)"), {QStringLiteral("半途")});
                db.ExecSQL(QStringLiteral("insert into no_such_table values (1)"));
            }};
}

// A step that succeeds by creating one empty table, so its effect shows up in sqlite_master.
TMigration Adding(int version, const QString& table) {
    return {version, [table](TSQLiteDatabase& db) {
                db.ExecSQL(QStringLiteral("create table ") + table + QStringLiteral(" (ID INTEGER)"));
            }};
}

// Everything but the schema version, which comes first.
QString Rows(const TTestFolder& folder) {
    // Cuts the first line of the snapshot, so comparisons are not affected by the version number
    // changing.
    return folder.Snapshot().section(QLatin1Char('\n'), 1);
}

} // namespace

// Registers the vector with the meta-type system so it can be a column of a data-driven test.
Q_DECLARE_METATYPE(std::vector<TMigration>)

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void aNewDatabaseIsAtTheLatestVersion() {
        TTestFolder folder;
        // The newest migration's version must equal the constant, so a step added without raising
        // the constant, or the reverse, fails here.
        QCOMPARE(kSchemaVersion, Migrations().back().Version);
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(kSchemaVersion));
        QCOMPARE(folder.Dump("select sql from sqlite_master where name = 'tb_Workday'"), kWorkdaySql);
        // The default scheme row: ID 1, name, enabled status, and no begin or end limit.
        QCOMPARE(folder.Dump("select * from tb_Scheme"), "1,默认方案,已启用,不限制,不限制");
        // Nothing is left to do: the file stays as it is.
        const QByteArray before = Contents(folder.DataFile());
        // Upgrading an up-to-date file gives Ready with an empty message and must not write to the
        // file.
        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), DatabaseKey());
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Ready);
        QCOMPARE(upgrade.Message, QString());
        QCOMPARE(Contents(folder.DataFile()), before);
    }

    void anOldFileIsUpgradedAndKeepsItsRows_data() {
        QTest::addColumn<bool>("hadWorkdays");
        QTest::newRow("version 0 without tb_Workday") << false;
        QTest::newRow("version 0 with tb_Workday") << true;
    }
    void anOldFileIsUpgradedAndKeepsItsRows() {
        QFETCH(bool, hadWorkdays);
        TTestFolder folder;
        // Forcing version 0 makes every migration run, both with tb_Workday present and holding a
        // row, and with it dropped.
        folder.Exec("PRAGMA user_version = 0");
        if (hadWorkdays)
            folder.Exec("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                        "('已启用','补班','2016-10-09','星期一')");
        else
            folder.Exec("drop table tb_Workday");
        // The doubled quote inside the plan name checks that row contents with quotes pass through
        // the migrations intact.
        folder.Exec("insert into tb_Plan (PlanType, Status, PlanName) values ('每天定时播放','已启用','它''s 早操')");
        folder.Exec("insert into tb_Holiday (Status, HolidayName) values ('已启用','国庆')");
        folder.Exec("insert into tb_Log (CreateTime, PlanName) values ('2016-10-01 08:00:00','早操')");
        // Snapshot of the user rows taken before the upgrade, to compare with the same dumps
        // afterwards.
        const QString rows = folder.Dump("select PlanName from tb_Plan") + folder.Dump("select * from tb_Holiday") +
                             folder.Dump("select * from tb_Log");

        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), DatabaseKey());
        QCOMPARE(upgrade.Message, QString());
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Ready);
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(kSchemaVersion));
        QCOMPARE(folder.Dump("select sql from sqlite_master where name = 'tb_Workday'"), kWorkdaySql);
        QCOMPARE(folder.Dump("select PlanName from tb_Plan") + folder.Dump("select * from tb_Holiday") +
                     folder.Dump("select * from tb_Log"),
                 rows);
        // An existing tb_Workday keeps its row; a recreated one is empty, so its dump is the empty
        // string.
        QCOMPARE(folder.Dump("select WorkdayName from tb_Workday"), hadWorkdays ? QStringLiteral("补班") : QString());
    }

    void aNewerFileIsRefusedAndLeftUntouched_data() {
        QTest::addColumn<int>("version");
        // One above the supported version is the nearest value that must be refused; 40 stands for
        // any version far ahead.
        QTest::newRow("the next version") << kSchemaVersion + 1;
        QTest::newRow("far ahead") << 40;
    }
    void aNewerFileIsRefusedAndLeftUntouched() {
        QFETCH(int, version);
        TTestFolder folder;
        folder.Exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        // A newer program may have dropped what this one would create.
        folder.Exec("drop table tb_Workday");
        const QByteArray before = Contents(folder.DataFile());

        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), DatabaseKey());
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Refused);
        QCOMPARE(upgrade.Message,
                 QStringLiteral("数据库由更新版本的软件创建（版本 %1），本版本只支持到版本 %2，未做任何修改。")
                     .arg(version)
                     .arg(kSchemaVersion));
        // The refused file has the same bytes as before, so nothing was written to it.
        QCOMPARE(Contents(folder.DataFile()), before);
        // Only the data file remains in the Data folder, so the refusal left no journal or copy
        // beside it.
        QCOMPARE(QDir(folder.Path() + "/Data").entryList(QDir::Files), QStringList{"Data.dll"});
    }

    void anUnreadableFileIsLeftToTheFirstStatement() {
        TTestFolder folder;
        const QByteArray before = Contents(folder.DataFile());
        // A wrong key makes the file unreadable: the outcome is Unreadable, not Refused, SQLite
        // code 26 is in the message, and the file is untouched.
        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), "another key");
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Unreadable);
        QVERIFY2(upgrade.Message.contains("Error [26]"), qPrintable(upgrade.Message));
        QCOMPARE(Contents(folder.DataFile()), before);
    }

    void aMigrationThatFailsHalfWayIsUndoneWhole_data() {
        // Each row's list starts with the real first step, so a file already at version 1 runs
        // only the steps after it.
        QTest::addColumn<std::vector<TMigration>>("migrations");
        QTest::addColumn<int>("reached");    // the version the file is left at
        QTest::addColumn<QString>("tables"); // the tables of the steps that were kept
        QTest::addColumn<QString>("message");
        // Step 2 fails: the file stays at version 1, no table from the list exists, and the
        // message names both the target and the current version.
        QTest::newRow("the first step fails")
            << std::vector<TMigration>{Migrations().front(), FailingAt(2), Adding(3, "tb_Three")} << 1 << ""
            << "数据库无法升级到版本 2（仍为版本 1）：\r";
        // Step 2 succeeds and is kept before step 3 fails, so tb_Two stays and the version is 2:
        // only the failing step is undone, not the whole run.
        QTest::newRow("an earlier step is kept")
            << std::vector<TMigration>{Migrations().front(), Adding(2, "tb_Two"), FailingAt(3)} << 2 << "tb_Two"
            << "数据库无法升级到版本 3（仍为版本 2）：\r";
    }
    void aMigrationThatFailsHalfWayIsUndoneWhole() {
        QFETCH(std::vector<TMigration>, migrations);
        QFETCH(int, reached);
        QFETCH(QString, tables);
        QFETCH(QString, message);
        TTestFolder folder;
        // The steps under test come after the first.
        folder.Exec("PRAGMA user_version = 1");
        folder.Exec("insert into tb_Plan (PlanName) values ('早操')");
        // What the kept steps leave: the rows as they are, and the table of a step that succeeded.
        if (reached == 2)
            folder.Exec("create table tb_Two (ID INTEGER)");
        // The expected snapshot is taken while tb_Two exists, then the table is dropped, so the
        // passing step has to create it again.
        const QString expected = Rows(folder);
        if (reached == 2)
            folder.Exec("drop table tb_Two");

        TUpgradeResult upgrade;
        {
            // The database is opened in its own scope, so the connection is closed before the
            // folder is inspected through other connections.
            TSQLiteDatabase db(folder.DataFile(), DatabaseKey());
            // This overload runs the given list on an open database instead of the program's own
            // migrations.
            upgrade = UpgradeDatabase(db, migrations);
        }
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Refused);
        // The message starts with the fixed Chinese text ending in \r, and the SQLite error text
        // follows it.
        QVERIFY2(upgrade.Message.startsWith(message), qPrintable(upgrade.Message));
        QVERIFY2(upgrade.Message.contains("no such table: no_such_table"), qPrintable(upgrade.Message));
        QCOMPARE(Rows(folder), expected);
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(reached));
        // tb_Half is absent in both rows, which shows the failing step's table creation was rolled
        // back.
        QCOMPARE(folder.Dump("select name from sqlite_master where name in ('tb_Half', 'tb_Two', 'tb_Three')"), tables);
        // The plan 半途 inserted by the failing step is gone; only the row from before the run
        // remains.
        QCOMPARE(folder.Dump("select PlanName from tb_Plan"), "早操");
    }

    // A database of the shape the program wrote before schemes (made by that version's velto-initdb, with plans
    // of every kind and status in it): every row is kept as it was, and every plan is in 默认方案.
    void aFileOfVersionTwoPutsEveryPlanInTheDefaultScheme() {
        TTestFolder folder(false);
        // A prebuilt file is copied in, so the upgrade runs on bytes an earlier program actually
        // wrote.
        QVERIFY(QFile::copy(QStringLiteral(VELTO_TEST_DATA_DIR "/schema-v2.dll"), folder.DataFile()));
        // QFile::copy carries over the source's permissions, which may be read-only; owner read
        // and write let the upgrade change the file.
        QVERIFY(QFile::setPermissions(folder.DataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(folder.Dump("PRAGMA user_version"), "2");
        const QString planColumns = "ID, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                                    "LimitBeginDate, LimitEndDate";
        const QString plans = folder.Dump("select " + planColumns + " from tb_Plan order by ID");
        // Seven plans, so the test covers more than a single row.
        QCOMPARE(folder.Dump("select count(*) from tb_Plan"), "7");
        const QString others = folder.Dump("select * from tb_Holiday") + folder.Dump("select * from tb_Workday") +
                               folder.Dump("select * from tb_Log");

        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), DatabaseKey());
        QCOMPARE(upgrade.Message, QString());
        QCOMPARE(upgrade.Outcome, TUpgradeOutcome::Ready);
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(kSchemaVersion));
        QCOMPARE(folder.Dump("select * from tb_Scheme"), "1,默认方案,已启用,不限制,不限制");
        QCOMPARE(folder.Dump("select " + planColumns + " from tb_Plan order by ID"), plans);
        // Every plan, whatever its type or status, ends up with SchemeID 1.
        QCOMPARE(folder.Dump("select distinct SchemeID from tb_Plan"), "1");
        QCOMPARE(folder.Dump("select * from tb_Holiday") + folder.Dump("select * from tb_Workday") +
                     folder.Dump("select * from tb_Log"),
                 others);
        // The program reads them with their scheme.
        const std::vector<TPlanRecord> daily = ReadPlans(kPlanTypeDay);
        QCOMPARE(daily.size(), size_t(2));
        QCOMPARE(daily.front().PlanName, "起床");
        QCOMPARE(daily.front().SchemeID, "1");
        QCOMPARE(ReadSchemes(),
                 (std::vector<TSchemeRecord>{{"1", kDefaultSchemeName, kStatusEnabled, kNoLimit, kNoLimit}}));

        // A second start finds nothing to do.
        const QByteArray after = Contents(folder.DataFile());
        // A second run is Ready and changes no byte.
        QCOMPARE(UpgradeDatabase(folder.DataFile(), DatabaseKey()).Outcome, TUpgradeOutcome::Ready);
        QCOMPARE(Contents(folder.DataFile()), after);
    }

    // The step is idempotent: a file that has the table and the column already (made by a copy that knew them,
    // whose version number was then lost) keeps its schemes, and only plans that belong to none go to 默认方案.
    void theSchemeStepKeepsWhatIsThere() {
        TTestFolder folder;
        // A second scheme next to the default, which gets ID 2.
        folder.Exec("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values "
                    "('夏季作息','已禁用','2016-05-01','2016-09-30')");
        // Three plans: one later set to scheme 2, one with an empty SchemeID, and one pointing at
        // scheme 7, which does not exist.
        folder.Exec(InsertPlansSql(
            {{.PlanName = "夏季上课"}, {.PlanName = "无方案", .SchemeID = ""}, {.PlanName = "方案已删"}}));
        folder.Exec("update tb_Plan set SchemeID = '2' where PlanName = '夏季上课'");
        folder.Exec("update tb_Plan set SchemeID = '7' where PlanName = '方案已删'");
        // With the default renamed, the expected result shows the step adding a fresh 默认方案 as ID 3
        // instead of reusing ID 1.
        folder.Exec("update tb_Scheme set SchemeName = '旧默认' where ID = 1");
        // Setting version 2 makes the scheme step run again over a file that already has its table
        // and column.
        folder.Exec("PRAGMA user_version = 2");

        QCOMPARE(UpgradeDatabase(folder.DataFile(), DatabaseKey()).Outcome, TUpgradeOutcome::Ready);
        QCOMPARE(
            folder.Dump("select * from tb_Scheme order by ID"),
            "1,旧默认,已启用,不限制,不限制|2,夏季作息,已禁用,2016-05-01,2016-09-30|3,默认方案,已启用,不限制,不限制");
        // The plan in the existing scheme 2 keeps it; both the empty and the dangling value 7 move
        // to the new default, 3.
        QCOMPARE(folder.Dump("select PlanName, SchemeID from tb_Plan order by ID"), "夏季上课,2|无方案,3|方案已删,3");
        // SchemeID appears exactly once in table_info, so the step did not add the column a second
        // time.
        QCOMPARE(folder.Dump("PRAGMA table_info(tb_Plan)").count(",SchemeID,"), 1);
    }

    // Version 4 adds the sound settings to tb_Plan; rows of before read as plans sounded then, and a file that has
    // a column already (from a copy that knew it) keeps it with its values.
    void theSoundColumnsAreAddedOnce_data() {
        QTest::addColumn<bool>("hadFadeIn");
        QTest::newRow("version 2") << false;
        QTest::newRow("version 2 with FadeIn already") << true;
    }
    void theSoundColumnsAreAddedOnce() {
        QFETCH(bool, hadFadeIn);
        TTestFolder folder;
        folder.Exec("PRAGMA user_version = 2");
        // CREATE TABLE AS copies only the listed columns, so this rebuilds tb_Plan with the
        // version-2 columns and drops every later one.
        folder.Exec("create table tb_Plan2 as select ID, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                    "MusicUrl, LimitBeginDate, LimitEndDate from tb_Plan");
        folder.Exec("drop table tb_Plan");
        folder.Exec("alter table tb_Plan2 rename to tb_Plan");
        if (hadFadeIn)
            folder.Exec("alter table tb_Plan add column FadeIn TEXT");
        if (hadFadeIn)
            folder.Exec(
                "insert into tb_Plan (PlanType, Status, PlanName, FadeIn) values ('每天定时播放','已启用','早操','7')");
        else
            folder.Exec("insert into tb_Plan (PlanType, Status, PlanName) values ('每天定时播放','已启用','早操')");

        const TUpgradeResult upgrade = UpgradeDatabase(folder.DataFile(), DatabaseKey());
        QCOMPARE(upgrade.Message, QString());
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(kSchemaVersion));
        // New columns take their defaults: FadeOut 0, Volume 100, Priority 0, Content 0,
        // SpeechText empty; FadeIn is 0, or the kept 7.
        QCOMPARE(folder.Dump("select PlanName, FadeIn, FadeOut, Volume, Priority, Content, SpeechText from tb_Plan"),
                 hadFadeIn ? QStringLiteral("早操,7,0,100,0,0,") : QStringLiteral("早操,0,0,100,0,0,"));
        const std::vector<TPlanRecord> plans = ReadPlans(kPlanTypeDay);
        QCOMPARE(plans.size(), size_t{1});
        // The stored values read back as this struct; the two rows differ only in the first field,
        // 7 or 0.
        QCOMPARE(plans[0].Sound, (TPlanSound{hadFadeIn ? 7 : 0, 0, 100, false, TPlanContent::File, QString()}));
    }

    void theWindowsStartUpCallRunsTheUpgrade() {
        TTestFolder folder;
        folder.Exec("PRAGMA user_version = 0");
        folder.Exec("drop table tb_Workday");
        // This start-up call runs the whole upgrade: a version-0 file without tb_Workday ends at
        // the latest version with the table recreated.
        QVERIFY(EnsureWorkdayTable());
        QCOMPARE(folder.Dump("PRAGMA user_version"), QString::number(kSchemaVersion));
        QCOMPARE(folder.Dump("select sql from sqlite_master where name = 'tb_Workday'"), kWorkdaySql);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"

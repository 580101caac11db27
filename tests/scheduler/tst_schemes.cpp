// Timetable schemes (作息方案) in the due rules, the plan check, the day preview and the next bell, and the scheme
// commands (switch, copy, delete, move) on the real store.
#include "uDayPreview.h"
#include "uDueRules.h"
#include "uSchedulerFixture.h"
#include "uSchemeStore.h"

#include <QTest>

#include <set>

namespace {

QStringList Names(const std::vector<TPreviewEntry>& entries) {
    QStringList names;
    for (const TPreviewEntry& e : entries)
        names << e.Plan.PlanName;
    return names;
}

QStringList Reasons(const std::vector<TPreviewEntry>& entries) {
    QStringList reasons;
    for (const TPreviewEntry& e : entries)
        reasons << e.Plan.PlanName + ":" + ReasonText(e.Verdict);
    return reasons;
}

// Two sections side by side (初中 without a range, 高中 in summer only) and a disabled winter timetable:
//  默认方案: 起床 06:30 daily
//  初中 (enabled, no range): 初中上课 weekly Mon-Fri 08:00
//  高中夏季 (enabled, 2016-05-01 to 2016-09-30): 高中上课 weekly Mon-Fri 07:50, 高中晚自习 daily 19:00
//  冬季作息 (disabled): 冬季上课 weekly Mon-Fri 08:10
struct TSchemeYear {
    TSchedulerFixture F;
    QString Default, Junior, Summer, Winter;

    TSchemeYear() {
        TSQLiteDatabase db(F.Folder.DataFile(), DatabaseKey());
        Default = DefaultSchemeId(db);
        Junior = Add("初中", kStatusEnabled);
        Summer = Add("高中夏季", kStatusEnabled, "2016-05-01", "2016-09-30");
        Winter = Add("冬季作息", kStatusDisabled);
        Plan(Default, kPlanTypeDay, "起床", kEveryDay, "06:30:00");
        Plan(Junior, kPlanTypeWeek, "初中上课", "周一、二、三、四、五", "08:00:00");
        Plan(Summer, kPlanTypeWeek, "高中上课", "周一、二、三、四、五", "07:50:00");
        Plan(Summer, kPlanTypeDay, "高中晚自习", kEveryDay, "19:00:00");
        Plan(Winter, kPlanTypeWeek, "冬季上课", "周一、二、三、四、五", "08:10:00");
        Load();
    }
    QString Add(const QString& name, const QString& status, const QString& begin = kNoLimit,
                const QString& end = kNoLimit) {
        QString id;
        const QString problem = AddScheme({{}, name, status, begin, end}, &id);
        if (!problem.isEmpty())
            qFatal("%s", qPrintable(problem));
        return id;
    }
    void Plan(const QString& scheme, const QString& type, const QString& name, const QString& playDate,
              const QString& begin) {
        F.AddPlan(type, name, playDate, begin);
        F.Folder.Exec(
            QStringLiteral("update tb_Plan set SchemeID = '%1' where ID = (select max(ID) from tb_Plan)").arg(scheme));
    }
    void Load() {
        F.Scheduler.LoadSchemes();
        F.LoadAll();
    }
    // What the running check queues on date, one tick in every begin second of the day.
    QStringList Rung(const QString& date) {
        F.ClearQueue();
        std::set<QString> seconds;
        for (const TPlanRecord& plan : F.State.AllPlans())
            seconds.insert(plan.BeginTime);
        for (const QString& second : seconds) {
            F.At(date + " " + second);
            F.Checker.Tick();
        }
        return F.Playing();
    }
    QStringList Preview(const QString& date) {
        return Names(PreviewDay(F.State.AllPlans(), QDate::fromString(date, kDateFormat), F.State.Calendar()).Due);
    }
    QString Next(const QString& now) {
        const QDateTime at = QDateTime::fromString(now, kDateTimeFormat);
        return NextBellText(NextBell(F.State.AllPlans(), F.State.Calendar(), at), at.date());
    }
};

} // namespace

Q_DECLARE_METATYPE(TDayReason)

class TestSchemes : public QObject {
    Q_OBJECT

private slots:
    void theVerdictOfASchemesDay_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("date");
        QTest::addColumn<TDayReason>("reason");
        using R = TDayReason;
        const QString on = kStatusEnabled;
        const QString off = kStatusDisabled;
        const QString no = kNoLimit;
        QTest::newRow("enabled, no range") << on << no << no << "2016-03-28" << R::Due;
        QTest::newRow("disabled, no range") << off << no << no << "2016-03-28" << R::SchemeDisabled;
        QTest::newRow("first day of the range") << on << "2016-03-28"
                                                << "2016-04-30"
                                                << "2016-03-28" << R::Due;
        QTest::newRow("last day of the range") << on << "2016-03-01"
                                               << "2016-03-28"
                                               << "2016-03-28" << R::Due;
        QTest::newRow("day before the range") << on << "2016-03-29"
                                              << "2016-04-30"
                                              << "2016-03-28" << R::SchemeOutside;
        QTest::newRow("day after the range") << on << "2016-03-01"
                                             << "2016-03-27"
                                             << "2016-03-28" << R::SchemeOutside;
        QTest::newRow("disabled, in its range") << off << "2016-03-01"
                                                << "2016-04-30"
                                                << "2016-03-28" << R::SchemeDisabled;
        QTest::newRow("a range that cannot be read holds nothing back") << on << "2016-13-01"
                                                                        << "2016-04-30"
                                                                        << "2016-03-28" << R::Due;
    }
    void theVerdictOfASchemesDay() {
        QFETCH(QString, status);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, date);
        QFETCH(TDayReason, reason);
        using R = TDayReason;
        TCalendar calendar;
        calendar.Schemes.push_back({"1", "其他", kStatusEnabled, kNoLimit, kNoLimit});
        calendar.Schemes.push_back({"7", "夏季作息", status, begin, end});
        // Every kind of plan is held back by its scheme, the one-time plan on its own day too.
        const std::vector<TPlanRecord> plans = {
            {"1", kPlanTypeOnce, kStatusEnabled, "一次", date, "08:00:00", "08:45:00", "/a.mp3", kNoLimit, kNoLimit,
             "7"},
            {"2", kPlanTypeDay, kStatusEnabled, "每天", kEveryDay, "08:00:00", "08:45:00", "/a.mp3", kNoLimit, kNoLimit,
             "7"},
            {"3", kPlanTypeWeek, kStatusEnabled, "每周", "周一", "08:00:00", "08:45:00", "/a.mp3", kNoLimit, kNoLimit,
             "7"},
            {"4", kPlanTypeMonth, kStatusEnabled, "每月", "每月 28 号", "08:00:00", "08:45:00", "/a.mp3", kNoLimit,
             kNoLimit, "7"},
        };
        const QDate day = QDate::fromString(date, kDateFormat);
        for (const TPlanRecord& plan : plans) {
            const TDayVerdict verdict = DayVerdict(plan, day, calendar);
            QCOMPARE(verdict.Reason, reason);
            QCOMPARE(verdict.SchemeName, reason == R::Due ? QString() : QStringLiteral("夏季作息"));
            // The plan of the other scheme is untouched, and a plan's own status still comes first.
            TPlanRecord other = plan;
            other.SchemeID = "1";
            QCOMPARE(DayVerdict(other, day, calendar).Reason, R::Due);
            TPlanRecord disabled = plan;
            disabled.Status = kStatusDisabled;
            QCOMPARE(DayVerdict(disabled, day, calendar).Reason, R::NotEnabled);
        }
        // A plan of a scheme the calendar does not list, or of none, rings as before schemes.
        TPlanRecord orphan = plans[1];
        orphan.SchemeID = "99";
        QCOMPARE(DayVerdict(orphan, day, calendar).Reason, R::Due);
        orphan.SchemeID.clear();
        QCOMPARE(DayVerdict(orphan, day, calendar).Reason, R::Due);
    }

    // Two enabled schemes ring side by side, the one with a range only in it; the preview, the check and the next
    // bell agree.
    void twoEnabledSchemesOneWithARange_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("due");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("summer weekday") << "2016-09-30" << QStringList{"起床", "高中上课", "初中上课", "高中晚自习"}
                                        << QStringList{"冬季上课:方案未启用: 冬季作息"};
        QTest::newRow("after the summer")
            << "2016-10-03" << QStringList{"起床", "初中上课"}
            << QStringList{"高中上课:不在方案日期内: 高中夏季", "冬季上课:方案未启用: 冬季作息",
                           "高中晚自习:不在方案日期内: 高中夏季"};
        QTest::newRow("summer Sunday") << "2016-05-01" << QStringList{"起床", "高中晚自习"}
                                       << QStringList{"高中上课:不是这一天", "初中上课:不是这一天",
                                                      "冬季上课:方案未启用: 冬季作息"};
    }
    void twoEnabledSchemesOneWithARange() {
        QFETCH(QString, date);
        QFETCH(QStringList, due);
        QFETCH(QStringList, reasons);
        TSchemeYear y;
        QCOMPARE(y.Preview(date), due);
        QCOMPARE(
            Reasons(
                PreviewDay(y.F.State.AllPlans(), QDate::fromString(date, kDateFormat), y.F.State.Calendar()).NotDue),
            reasons);
        QCOMPARE(y.Rung(date), due);
    }

    void theNextBellFollowsTheSchemes() {
        TSchemeYear y;
        // The summer's last evening, then the junior section's Monday without the summer's lessons.
        QCOMPARE(y.Next("2016-09-30 18:00:00"), "下一次播放: 今天 19:00:00 高中晚自习");
        QCOMPARE(y.Next("2016-10-02 07:00:00"), "下一次播放: 明天 06:30:00 起床");
        QCOMPARE(y.Next("2016-10-03 07:00:00"), "下一次播放: 今天 08:00:00 初中上课");
        // Only the winter timetable left: its first lesson is the next bell.
        QCOMPARE(EnableOnlyScheme(y.Winter), QString());
        y.Load();
        QCOMPARE(y.Next("2016-10-03 07:00:00"), "下一次播放: 今天 08:10:00 冬季上课");
    }

    // 设为唯一启用的方案: one click, and the day's bells are the chosen scheme's alone.
    void aSwitchRingsOnlyTheChosenScheme() {
        TSchemeYear y;
        QCOMPARE(EnableOnlyScheme(y.Winter), QString());
        QCOMPARE(y.F.Folder.Dump("select SchemeName || ':' || Status from tb_Scheme order by ID"),
                 "默认方案:已禁用|初中:已禁用|高中夏季:已禁用|冬季作息:已启用");
        y.Load();
        QCOMPARE(y.Preview("2016-09-30"), QStringList{"冬季上课"});
        QCOMPARE(y.Rung("2016-09-30"), QStringList{"冬季上课"});
        // Back again: the plans' own statuses were never touched.
        QCOMPARE(EnableOnlyScheme(y.Junior), QString());
        y.Load();
        QCOMPARE(y.Rung("2016-09-30"), QStringList{"初中上课"});
        QCOMPARE(y.F.Folder.Dump("select distinct Status from tb_Plan"), kStatusEnabled);
        QCOMPARE(EnableOnlyScheme("999"), "方案已不存在，可能已被删除。");
    }

    // 复制方案: a disabled copy with every plan; switching to it rings the copy's plans, and a change to the copy
    // leaves the original as it was.
    void aCopyIsDisabledAndCarriesEveryPlan() {
        TSchemeYear y;
        y.F.AddPlan(kPlanTypeOnce, "已停的一次", "2016-09-30", "10:00:00", "23:59:59", kNoLimit, kNoLimit,
                    kStatusDisabled);
        y.F.AddPlan(kPlanTypeOnce, "已响过", "2016-09-29", "10:00:00");
        y.F.Folder.Exec(QStringLiteral("update tb_Plan set SchemeID = '%1' where PlanName like '已%'").arg(y.Summer));
        y.F.Folder.Exec("update tb_Plan set Status = '成功完成' where PlanName = '已响过'");
        QString copy;
        QCOMPARE(CopyScheme(y.Summer, "考试周", &copy), QString());
        QCOMPARE(y.F.Folder.Dump(QStringLiteral("select SchemeName, Status, BeginDate, EndDate from tb_Scheme "
                                                "where ID = %1")
                                     .arg(copy)),
                 "考试周,已禁用,2016-05-01,2016-09-30");
        // The same plans, columns and statuses, under new IDs; a plan that has rung is history and stays behind.
        const QString columns = "PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                                "LimitEndDate";
        const QString originals =
            y.F.Folder.Dump(QStringLiteral("select %1 from tb_Plan where SchemeID = '%2' and Status <> '成功完成' "
                                           "order by ID")
                                .arg(columns, y.Summer));
        QCOMPARE(y.F.Folder.Dump(
                     QStringLiteral("select %1 from tb_Plan where SchemeID = '%2' order by ID").arg(columns, copy)),
                 originals);
        QCOMPARE(y.F.Folder.Dump("select count(*) from tb_Plan"), "10");
        y.Load();
        // Disabled: nothing rings twice.
        QCOMPARE(y.Rung("2016-09-30"), (QStringList{"起床", "高中上课", "初中上课", "高中晚自习"}));

        QCOMPARE(EnableOnlyScheme(copy), QString());
        y.F.Folder.Exec(QStringLiteral("update tb_Plan set BeginTime = '07:40:00' where SchemeID = '%1' and "
                                       "PlanName = '高中上课'")
                            .arg(copy));
        y.Load();
        // A switch during the day: the copy's lesson at its new second rings, its evening bell (same kind, name
        // and second as the original's, which rang today) does not ring twice.
        QCOMPARE(y.Rung("2016-09-30"), QStringList{"高中上课"});
        QCOMPARE(y.Rung("2016-09-29"), (QStringList{"高中上课", "高中晚自习"}));
        QCOMPARE(y.F.Playing(6), (QStringList{"07:40:00", "19:00:00"}));
        for (const TRun& run : y.F.State.Queue())
            QCOMPARE(run.Plan.SchemeID, copy);
        QCOMPARE(y.F.Folder.Dump(QStringLiteral("select BeginTime from tb_Plan where SchemeID = '%1' and "
                                                "PlanName = '高中上课'")
                                     .arg(y.Summer)),
                 "07:50:00");

        // A copy needs a name of its own.
        QCOMPARE(CopyScheme(y.Summer, "考试周"), "此方案名称已存在: 考试周");
        QCOMPARE(CopyScheme(y.Summer, ""), "请填写方案名称！");
        QCOMPARE(y.F.Folder.Dump("select count(*) from tb_Plan"), "10");
    }

    void deletingASchemeDeletesItsPlansAndKeepsTheLast() {
        TSchemeYear y;
        QCOMPARE(DeleteScheme(y.Summer), QString());
        QCOMPARE(y.F.Folder.Dump("select PlanName from tb_Plan order by ID"), "起床|初中上课|冬季上课");
        QCOMPARE(DeleteScheme(y.Summer), "方案已不存在，可能已被删除。");
        QCOMPARE(DeleteScheme(y.Junior), QString());
        QCOMPARE(DeleteScheme(y.Winter), QString());
        QCOMPARE(DeleteScheme(y.Default), "至少要保留一个方案：计划都属于某个方案。");
        QCOMPARE(y.F.Folder.Dump("select SchemeName from tb_Scheme"), kDefaultSchemeName);
        QCOMPARE(y.F.Folder.Dump("select PlanName from tb_Plan"), "起床");
    }

    void movingPlansToAnotherScheme() {
        TSchemeYear y;
        int moved = -1;
        QCOMPARE(MoveSchemePlans(y.Summer, y.Junior, &moved), QString());
        QCOMPARE(moved, 2);
        QCOMPARE(y.F.Folder.Dump(
                     QStringLiteral("select PlanName from tb_Plan where SchemeID = '%1' order by ID").arg(y.Junior)),
                 "初中上课|高中上课|高中晚自习");
        y.Load();
        // Now without the summer's range.
        QCOMPARE(y.Rung("2016-10-03"), (QStringList{"起床", "高中上课", "初中上课", "高中晚自习"}));
        // A plan of the same kind and name in the target: nothing moves.
        y.Plan(y.Winter, kPlanTypeDay, "起床", kEveryDay, "06:40:00");
        const QString before = y.F.Folder.Snapshot();
        QCOMPARE(MoveSchemePlans(y.Default, y.Winter), "目标方案已有同名计划，未移动任何计划: 起床");
        QCOMPARE(y.F.Folder.Snapshot(), before);
        QCOMPARE(MoveSchemePlans(y.Winter, y.Winter), "请选择另一个方案。");
    }

    void schemeNamesAndRangesAreChecked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("problem");
        const QString no = kNoLimit;
        QTest::newRow("fine") << "夏季作息"
                              << "2027-05-01"
                              << "2027-09-30"
                              << "";
        QTest::newRow("one day") << "考试"
                                 << "2027-05-01"
                                 << "2027-05-01"
                                 << "";
        QTest::newRow("no name") << "" << no << no << "请填写方案名称！";
        QTest::newRow("taken") << "初中" << no << no << "此方案名称已存在: 初中";
        QTest::newRow("end before begin") << "反"
                                          << "2027-05-02"
                                          << "2027-05-01"
                                          << "必须【开始日期】<=【结束日期】！";
        QTest::newRow("half a range") << "半"
                                      << "2027-05-02" << no << "必须【开始日期】<=【结束日期】！";
        QTest::newRow("no date") << "错"
                                 << "2027-02-30"
                                 << "2027-03-01"
                                 << "必须【开始日期】<=【结束日期】！";
    }
    void schemeNamesAndRangesAreChecked() {
        QFETCH(QString, name);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, problem);
        TSchemeYear y;
        const QString before = y.F.Folder.Dump("select * from tb_Scheme order by ID");
        QCOMPARE(AddScheme({{}, name, kStatusEnabled, begin, end}), problem);
        if (problem.isEmpty()) {
            // A scheme keeping its own name is no clash.
            QCOMPARE(ChangeScheme({y.Winter, "冬季作息", kStatusDisabled, begin, end}), QString());
            return;
        }
        // A change is checked alike; nothing is written.
        QCOMPARE(ChangeScheme({y.Winter, name, kStatusDisabled, begin, end}), problem);
        QCOMPARE(y.F.Folder.Dump("select * from tb_Scheme order by ID"), before);
    }
};

QTEST_GUILESS_MAIN(TestSchemes)
#include "tst_schemes.moc"

/*
 * Drives the plan editor's add mode and checks what a single OK click reports, where the focus
 * goes afterwards and whether a plan is stored. Qt Test calls init before and cleanup after every
 * data row, so each row gets a fresh TEditorFixture and no plan stored for one row is seen by the
 * next. okClick stores one enabled and one disabled weekly plan, fills the form from its row,
 * clicks OK and compares the message, the focused control, the stored rows and the reload list.
 * sameNameElsewhere checks whether a stored plan of another kind or status blocks a new plan with
 * the same name.
 */
#include "EditorTestKit.h"

#include <memory>

namespace {
// The weekly kind is passed both to StorePlan and to MakePlanEditor, and it is the only entry
// expected in F->Reloaded after a successful add.
const QString kWeek = "每周定时播放";
} // namespace

// The checks of one OK click in add mode, in their order, with their messages and focus moves.
class TestPlanEditorChecks : public QObject {
    Q_OBJECT

private slots:
    // The fixture is rebuilt for every data row, not once per test function, because Qt Test runs
    // init and cleanup around each row.
    void init() { F = std::make_unique<TEditorFixture>(); }
    void cleanup() { F.reset(); }

    void okClick_data();
    void okClick();
    void sameNameElsewhere_data();
    void sameNameElsewhere();

private:
    // Owned here and released in cleanup, which drops the fixture's database and the editors built
    // on it.
    std::unique_ptr<TEditorFixture> F;
};

// Most rows break two rules at once, and the row name says which message must win. Together the
// rows pin the order of the checks: name, weekday, music, time, date range, duplicate name. For
// example, the first row has a blank name, no weekday, equal times and a reversed range, and only
// the empty-name message may appear.
void TestPlanEditorChecks::okClick_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("rangeFirst"); // "" leaves the range unticked
    QTest::addColumn<QString>("rangeLast");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // the control holding the focus afterwards
    QTest::addColumn<bool>("stored");

    const QString stays = "cbbBeginHour"; // where the focus was before the click
    // A name made only of spaces and a tab counts as empty, so the name is trimmed before it is
    // checked. This check moves the focus to the name box.
    QTest::newRow("empty name before no weekday") << " \t "
                                                  << ""
                                                  << ""
                                                  << "08:00:00"
                                                  << "08:00:00"
                                                  << "2024-05-02"
                                                  << "2024-05-01"
                                                  << "提示: 请填写计划名称！"
                                                  << "edtPlanName" << false;
    // The weekday check moves no focus, so the focus stays on the begin hour where okClick put it.
    QTest::newRow("no weekday before empty music") << "晨曲"
                                                   << ""
                                                   << ""
                                                   << "08:00:00"
                                                   << "08:00:00"
                                                   << ""
                                                   << ""
                                                   << "提示: 请至少选择一天！" << stays << false;
    // Music made only of spaces counts as empty, and the focus moves to the music box.
    QTest::newRow("empty music before equal times") << "晨曲"
                                                    << "chk2"
                                                    << "   "
                                                    << "08:00:00"
                                                    << "08:00:00"
                                                    << ""
                                                    << ""
                                                    << "提示: 请输入播放内容！"
                                                    << "edtMusicUrl" << false;
    // Equal times are refused, so the end must be strictly later than the begin. This wins over
    // the reversed range in the same row.
    QTest::newRow("equal times before reversed range") << "晨曲"
                                                       << "chk2"
                                                       << "/m.mp3"
                                                       << "08:00:00"
                                                       << "08:00:00"
                                                       << "2024-05-02"
                                                       << "2024-05-01"
                                                       << "提示: 【结束时间】必须大于【开始时间】！" << stays << false;
    // The end is one second before the begin, and it gets the same message as equal times.
    QTest::newRow("end before begin") << "晨曲"
                                      << "chk2"
                                      << "/m.mp3"
                                      << "08:00:01"
                                      << "08:00:00"
                                      << ""
                                      << ""
                                      << "提示: 【结束时间】必须大于【开始时间】！" << stays << false;
    // The name duplicates the stored enabled plan, but the reversed range is reported first. The
    // two dates are one day apart.
    QTest::newRow("reversed range before duplicate name") << "启用曲"
                                                          << "chk2"
                                                          << "/m.mp3"
                                                          << "08:00:00"
                                                          << "08:00:01"
                                                          << "2024-05-02"
                                                          << "2024-05-01"
                                                          << "提示: 必须【开始日期】<=【结束日期】！" << stays << false;
    QTest::newRow("name of an enabled plan") << "启用曲"
                                             << "chk2"
                                             << "/m.mp3"
                                             << "08:00:00"
                                             << "08:00:01"
                                             << ""
                                             << ""
                                             << "提示: 此计划名称已存在: 启用曲" << stays << false;
    // A disabled plan's name also blocks. The blanks around the typed name are trimmed before the
    // comparison, and the message shows the trimmed name.
    QTest::newRow("name of a disabled plan, blanks around") << "  停用曲 "
                                                            << "chk2"
                                                            << "/m.mp3"
                                                            << "08:00:00"
                                                            << "08:00:01"
                                                            << ""
                                                            << ""
                                                            << "提示: 此计划名称已存在: 停用曲" << stays << false;
    // A range whose first and last day are the same is accepted, so the range rule is first <=
    // last.
    QTest::newRow("success, one-day range") << "新曲"
                                            << "chk2"
                                            << "/m.mp3"
                                            << "08:00:00"
                                            << "08:00:01"
                                            << "2024-05-01"
                                            << "2024-05-01"
                                            << "提示: 添加成功！" << stays << true;
}

void TestPlanEditorChecks::okClick() {
    QFETCH(QString, name);
    QFETCH(QString, days);
    QFETCH(QString, music);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, rangeFirst);
    QFETCH(QString, rangeLast);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, stored);
    // These two plans supply the enabled and the disabled duplicate names for the rows above.
    StorePlan(*F, kWeek, "已启用", "启用曲", "周一");
    StorePlan(*F, kWeek, "已禁用", "停用曲", "周二");
    // This snapshot is taken before the click, so a refused click can be shown to have changed
    // nothing.
    const QString before = StoredPlans(*F);
    TfrmEditMaster* editor = MakePlanEditor(kWeek, *F);
    editor->ShowAdd();
    // Focus checks only work in the active window, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    Find<QLineEdit>(editor, "edtPlanName")->setText(name);
    SetDays(editor, kWeek, days);
    Find<QLineEdit>(editor, "edtMusicUrl")->setText(music);
    SetTime(editor, "Begin", begin);
    SetTime(editor, "End", end);
    SetRange(editor, rangeFirst, rangeLast);
    // The focus is placed on the begin hour before the click, so a check that moves no focus is
    // seen leaving it there.
    auto* start = Find<QWidget>(editor, "cbbBeginHour");
    start->setFocus();
    QTRY_VERIFY(start->hasFocus());

    Find<QPushButton>(editor, "btnOK")->click();

    QCOMPARE(Message(editor), message);
    // QTRY_VERIFY retries while events are processed, because a focus change may arrive after the
    // click returns.
    QTRY_VERIFY(Find<QWidget>(editor, focus)->hasFocus());
    // The editor stays open even after a successful add.
    QVERIFY(editor->isVisible());
    if (stored) {
        // The newest row by max(ID) is the one just added. The box chk2 is stored as 周二, and the
        // range is stored as typed.
        QCOMPARE(F->Folder.Dump("select PlanName, PlayDate, LimitBeginDate, LimitEndDate from tb_Plan where ID = "
                                "(select max(ID) from tb_Plan)"),
                 QStringList({name, "周二", rangeFirst, rangeLast}).join(','));
        // A successful add reloads only the weekly kind's list.
        QCOMPARE(F->Reloaded, QStringList{kWeek});
    } else {
        QCOMPARE(StoredPlans(*F), before);
        QVERIFY(F->Reloaded.isEmpty());
        // A refused click keeps the typed name exactly as entered, untrimmed.
        QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), name); // the input stays
    }
}

// A stored daily plan does not block a weekly plan of the same name. Stored one-time plans that
// are completed, waiting or stopped do not block a new one-time plan. A disabled one-time plan and
// an enabled monthly plan do block one of their own kind.
void TestPlanEditorChecks::sameNameElsewhere_data() {
    QTest::addColumn<QString>("storedKind");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("daily plan, weekly added") << "每天定时播放"
                                              << "已启用" << kWeek << true;
    QTest::newRow("one-time plan completed") << "一次性定时播放"
                                             << "成功完成"
                                             << "一次性定时播放" << true;
    QTest::newRow("one-time plan waiting") << "一次性定时播放"
                                           << "等待播放"
                                           << "一次性定时播放" << true;
    QTest::newRow("one-time plan stopped") << "一次性定时播放"
                                           << "用户终止播放"
                                           << "一次性定时播放" << true;
    QTest::newRow("one-time plan disabled") << "一次性定时播放"
                                            << "已禁用"
                                            << "一次性定时播放" << false;
    QTest::newRow("monthly plan enabled") << "每月定时播放"
                                          << "已启用"
                                          << "每月定时播放" << false;
}

void TestPlanEditorChecks::sameNameElsewhere() {
    QFETCH(QString, storedKind);
    QFETCH(QString, storedStatus);
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    StorePlan(*F, storedKind, storedStatus, "晨曲", "每天");
    TfrmEditMaster* editor = MakePlanEditor(kind, *F);
    editor->ShowAdd();
    Find<QLineEdit>(editor, "edtPlanName")->setText("晨曲");
    SetDays(editor, kind, "chk1");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText("/m.mp3");
    // Only the end time is set, to 00:00:01. The accepted rows pass the time check, so the begin
    // time that add mode starts with must be earlier than that.
    SetTime(editor, "End", "00:00:01");
    Find<QPushButton>(editor, "btnOK")->click();

    QCOMPARE(Message(editor), accepted ? QString("提示: 添加成功！") : QString("提示: 此计划名称已存在: 晨曲"));
    // A count of 2 shows the new plan was stored next to the old one. A count of 1 shows the
    // refused click stored nothing.
    QCOMPARE(F->Folder.Dump("select count(*) from tb_Plan where PlanName = '晨曲'"),
             accepted ? QString("2") : QString("1"));
}

// Returns the result of QTest::qExec, which is nonzero when any check failed.
int RunPlanEditorCheckTests(int argc, char** argv) {
    TestPlanEditorChecks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlanEditorChecks.moc"

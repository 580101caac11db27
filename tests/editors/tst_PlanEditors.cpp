/*
 * Qt Test cases drive each plan editor (one-time, daily, weekly, monthly) through its widgets,
 * then check what reaches tb_Plan and what the editor shows afterwards. init gives each test and
 * each data row a fresh TEditorFixture, and cleanup drops it. Because of that, the database, the
 * reload record F->Reloaded and the message sink F->Messages all start empty every time. Editors
 * come from MakePlanEditor for one kind. An edit goes through ShowEdit on a TVirtualTreeAdapter
 * filled by LoadPlanList, so the row passed in must be the row that holds the wanted plan. Checks
 * read the database through F->Folder.Dump, whose expected texts join fields with commas and rows
 * with "|".
 */
#include "EditorTestKit.h"

#include <QFileInfo>

#include <memory>

namespace {
// The four plan kinds, as the editors show them in their titles and as they are stored in
// PlanType; each test or data row picks one of them.
const QString kOnce = "一次性定时播放";
const QString kDay = "每天定时播放";
const QString kWeek = "每周定时播放";
const QString kMonth = "每月定时播放";
} // namespace

// Adding and editing plans of each kind, and what reaches the database.
class TestPlanEditors : public QObject {
    Q_OBJECT

private slots:
    // Each test function and each data row gets a fresh fixture, so no stored plan, reload or
    // message carries over between rows.
    void init() { F = std::make_unique<TEditorFixture>(); }
    void cleanup() { F.reset(); }

    void addStoresEachKind_data();
    void addStoresEachKind();
    void editRoundTrip_data();
    void editRoundTrip();
    void editLoadsAndClearsTheRange();
    void soundSettingsAreStoredAndShown_data();
    void soundSettingsAreStoredAndShown();
    void anAnnouncementIsSpokenWhenSaved();
    void quotesStoredIntact();
    void renameOntoTakenName_data();
    void renameOntoTakenName();
    void editOfPlanGoneFromTheList_data();
    void editOfPlanGoneFromTheList();
    void storeFailureKeepsInput_data();
    void storeFailureKeepsInput();
    void unreadableDateKeepsEditorClosed_data();
    void unreadableDateKeepsEditorClosed();
    void unknownTimePartKeepsSelection();

private:
    // The editor belongs to the current fixture, so its pointer is used only inside the test that
    // made it.
    TfrmEditMaster* Editor(const QString& kind) { return MakePlanEditor(kind, *F); }
    // Saves through the OK button as a user would, so the editor's own click handling runs rather
    // than a direct call.
    void ClickOk(QWidget* editor) { QTest::mouseClick(Find<QPushButton>(editor, "btnOK"), Qt::LeftButton); }

    // Set by init and reset by cleanup, so it is null outside a running test.
    std::unique_ptr<TEditorFixture> F;
};

// The days column is the input SetDays takes and DayControls reads back: a date for one-time
// plans, checkbox names for weekly, a day number for monthly, and empty for daily. playDate is the
// stored PlayDate text, and limits is LimitBeginDate and LimitEndDate joined, with 不限制 when no
// range was set.
void TestPlanEditors::addStoresEachKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("days"); // as DayControls reads them
    QTest::addColumn<QString>("rangeFirst");
    QTest::addColumn<QString>("rangeLast");
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<QString>("limits");

    // A one-time plan takes its day in the date control, and with no range both limits are stored
    // as 不限制.
    QTest::newRow("once") << kOnce << "2024-05-20"
                          << ""
                          << ""
                          << "2024-05-20"
                          << "不限制,不限制";
    // A range whose first and last day are the same is accepted and stored as given.
    QTest::newRow("day, one-day range") << kDay << ""
                                        << "2024-05-03"
                                        << "2024-05-03"
                                        << "每天"
                                        << "2024-05-03,2024-05-03";
    // Weekly days are stored as one text: 周 followed by the chosen day characters joined by 、, so
    // chk1,chk3,chk7 becomes 周一、三、日.
    QTest::newRow("week") << kWeek << "chk1,chk3,chk7"
                          << ""
                          << ""
                          << "周一、三、日"
                          << "不限制,不限制";
    QTest::newRow("week, all days") << kWeek << "chk1,chk2,chk3,chk4,chk5,chk6,chk7"
                                    << ""
                                    << ""
                                    << "周一、二、三、四、五、六、日"
                                    << "不限制,不限制";
    // A monthly plan stores its day number inside 每月 … 号, with a blank on each side of the number.
    QTest::newRow("month 5") << kMonth << "5"
                             << ""
                             << ""
                             << "每月 5 号"
                             << "不限制,不限制";
    // The highest day, 31, together with a May-to-December range, is stored exactly as entered.
    QTest::newRow("month 31, range") << kMonth << "31"
                                     << "2024-05-01"
                                     << "2024-12-31"
                                     << "每月 31 号"
                                     << "2024-05-01,2024-12-31";
}

// Adds one plan per row, then checks four things: how add mode looks, the stored row, the single
// reload, and which inputs the editor empties for the next plan.
void TestPlanEditors::addStoresEachKind() {
    QFETCH(QString, kind);
    QFETCH(QString, days);
    QFETCH(QString, rangeFirst);
    QFETCH(QString, rangeLast);
    QFETCH(QString, playDate);
    QFETCH(QString, limits);
    TfrmEditMaster* editor = Editor(kind);
    editor->ShowAdd();
    QCOMPARE(editor->windowTitle(), "添加: " + kind);
    QCOMPARE(Find<QPushButton>(editor, "btnOK")->text(), "添加");
    // A one-time plan never has a date range.
    QCOMPARE(Find<QCheckBox>(editor, "chkLimitDate")->isEnabled(), kind != kOnce);

    // The name and the music path carry blanks at both ends. The stored row trims them and keeps
    // the inner blank, while the music field itself keeps its blanks after the add, as checked
    // further down.
    Find<QLineEdit>(editor, "edtPlanName")->setText("  晨间 音乐  ");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText(" /音乐/晨曲 1.mp3 ");
    // Begin and end one second apart near midnight: this shortest gap is accepted.
    SetTime(editor, "Begin", "23:59:58");
    SetTime(editor, "End", "23:59:59");
    SetDays(editor, kind, days);
    SetRange(editor, rangeFirst, rangeLast);
    ClickOk(editor);

    // StoredPlans gives the row as kind, status, name, play date, begin, end, music and limits. A
    // newly added plan is stored as 已启用.
    QCOMPARE(StoredPlans(*F),
             QStringList({kind, "已启用", "晨间 音乐", playDate, "23:59:58", "23:59:59", "/音乐/晨曲 1.mp3", limits})
                 .join(','));
    // The editor asks for exactly one reload, of its own kind.
    QCOMPARE(F->Reloaded, QStringList{kind});
    QCOMPARE(Message(editor), "提示: 添加成功！");
    // Add mode stays open after a successful save so that the next plan can be entered.
    QVERIFY(editor->isVisible());
    // Only the name, and the weekly days, are emptied for the next plan.
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), "");
    QCOMPARE(DayControls(editor, kind), kind == kWeek ? QString() : days);
    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), " /音乐/晨曲 1.mp3 ");
    // The time combos keep the last entry too; the end second is still 59.
    QCOMPARE(Find<QComboBox>(editor, "cbbEndSecond")->currentText(), "59");
}

// status checks that an edit keeps whatever status the plan had. days is what the editor shows
// after loading the stored PlayDate; for example, 周二、六 loads as chk2,chk6.
void TestPlanEditors::editRoundTrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<QString>("days"); // as DayControls reads them after loading

    QTest::newRow("once, disabled") << kOnce << "已禁用"
                                    << "2024-06-01"
                                    << "2024-06-01";
    QTest::newRow("day") << kDay << "已启用"
                         << "每天"
                         << "";
    QTest::newRow("week Mon Wed Sun") << kWeek << "已禁用"
                                      << "周一、三、日"
                                      << "chk1,chk3,chk7";
    QTest::newRow("week Tue Sat") << kWeek << "已启用"
                                  << "周二、六"
                                  << "chk2,chk6";
    QTest::newRow("month 7") << kMonth << "已启用"
                             << "每月 7 号"
                             << "7";
    QTest::newRow("month 31, disabled") << kMonth << "已禁用"
                                        << "每月 31 号"
                                        << "31";
}

// Two plans of the same kind are stored, so ShowEdit has to open the right one by row. Only the
// name is changed, so every other stored field must come back unchanged.
void TestPlanEditors::editRoundTrip() {
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QString, playDate);
    QFETCH(QString, days);
    StorePlan(*F, kind, "已启用", "别的计划", playDate);
    const QString id = StorePlan(*F, kind, status, "旧名", playDate);
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kind);
    // Both plans have the same begin time, so their row order is not fixed. The row is therefore
    // found by the ID in cell 1.
    const int row = list.GetCell(1, 0) == id ? 0 : 1;
    TfrmEditMaster* editor = Editor(kind);

    editor->ShowEdit(list, row);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), "修改: " + kind);
    QCOMPARE(Find<QPushButton>(editor, "btnOK")->text(), "修改");
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), "旧名");
    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), "/音乐/晨曲.mp3");
    QCOMPARE(DayControls(editor, kind), days);
    // The duration label is the loaded plan's end minus its begin: 07:45:10 − 07:30:00 = 00:15:10.
    QCOMPARE(Find<QLabel>(editor, "lblPlanLong")->text(), "持续时长: 00:15:10");
    // No limit dates are stored, so the range box loads unchecked.
    QVERIFY(!Find<QCheckBox>(editor, "chkLimitDate")->isChecked());

    Find<QLineEdit>(editor, "edtPlanName")->setText("新名");
    ClickOk(editor);

    // Unlike add mode, a successful edit closes the editor.
    QVERIFY(!editor->isVisible());
    // The other plan is filtered out by name. The unchanged ID shows the save updated the row in
    // place rather than inserting a new one.
    QCOMPARE(
        F->Folder.Dump("select ID, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                       "LimitBeginDate, LimitEndDate from tb_Plan where PlanName <> '别的计划'"),
        QStringList({id, kind, status, "新名", playDate, "07:30:00", "07:45:10", "/音乐/晨曲.mp3", "不限制", "不限制"})
            .join(','));
    QCOMPARE(F->Reloaded, QStringList{kind});
    // The weekly editor empties its name and days after an edit; the others keep the edited plan.
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), kind == kWeek ? QString() : QString("新名"));
    QCOMPARE(DayControls(editor, kind), kind == kWeek ? QString() : days);
}

// The PlayDate each kind stores for the day input the test gives it: chk3 becomes 周三, and day 1
// becomes 每月 1 号.
void TestPlanEditors::soundSettingsAreStoredAndShown_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("playDate");
    QTest::newRow("once") << kOnce << "2024-05-01";
    QTest::newRow("day") << kDay << "每天";
    QTest::newRow("week") << kWeek << "周三";
    QTest::newRow("month") << kMonth << "每月 1 号";
}

// 高级: fades and volume, added with a plan, loaded into the editor with it, changed and stored again; a plan
// stored without them shows the defaults (the file as it is).
void TestPlanEditors::soundSettingsAreStoredAndShown() {
    QFETCH(QString, kind);
    QFETCH(QString, playDate);
    // Renders the five sound controls as one line: the spin boxes' texts with their suffixes, the
    // priority box as 优先 or 排队, and the content choice.
    const auto sound = [](QWidget* editor) {
        return QStringList{Find<QSpinBox>(editor, "speFadeIn")->text(), Find<QSpinBox>(editor, "speFadeOut")->text(),
                           Find<QSpinBox>(editor, "speVolume")->text(),
                           Find<QCheckBox>(editor, "chkPriority")->isChecked() ? "优先" : "排队",
                           Find<QComboBox>(editor, "cbbContent")->currentText()}
            .join(',');
    };
    TfrmEditMaster* editor = Editor(kind);
    editor->ShowAdd();
    // An empty add shows the defaults: no fades, full volume, queued, and a music file.
    QCOMPARE(sound(editor), "0 秒,0 秒,100 %,排队,音乐文件");
    QCOMPARE(Find<QLabel>(editor, "lblAdvanced")->text(), "高级:");
    QCOMPARE(Find<QCheckBox>(editor, "chkPriority")->text(), "优先");
    Find<QLineEdit>(editor, "edtPlanName")->setText("柔和");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText("/音乐/晨曲.mp3");
    SetTime(editor, "Begin", "07:00:00");
    SetTime(editor, "End", "07:10:00");
    // Each kind needs its own day input; the daily editor takes none, so it gets an empty text.
    SetDays(editor, kind, kind == kWeek ? "chk3" : kind == kMonth ? "1" : kind == kOnce ? playDate : "");
    // Typed as a person types: the box takes the number, and no more than its top.
    auto* volume = Find<QSpinBox>(editor, "speVolume");
    volume->selectAll();
    QTest::keyClicks(volume, "250");
    QCOMPARE(volume->value(), 25);
    Find<QSpinBox>(editor, "speFadeIn")->setValue(3);
    // kMaxFadeSeconds is stored as 60, as the database row below expects.
    Find<QSpinBox>(editor, "speFadeOut")->setValue(kMaxFadeSeconds);
    QTest::mouseClick(Find<QCheckBox>(editor, "chkPriority"), Qt::LeftButton);
    Find<QComboBox>(editor, "cbbContent")->setCurrentText("文件夹（随机）");
    ClickOk(editor);
    QCOMPARE(Message(editor), "提示: 添加成功！");
    // Priority is stored as 1 when checked. The content choice is stored as a number: 2 for
    // 文件夹（随机）, and 0 for 音乐文件 in the second plan's row below.
    QCOMPARE(F->Folder.Dump("select PlanName, PlayDate, FadeIn, FadeOut, Volume, Priority, Content from tb_Plan"),
             QStringList({"柔和", playDate, "3", "60", "25", "1", "2"}).join(','));

    // A plan stored without sound fields is loaded alongside the first one. The two are told apart
    // by the name in cell 4.
    StorePlan(*F, kind, "已启用", "照旧", playDate);
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kind);
    QCOMPARE(list.RowCount(), 2);
    const int soft = list.GetCell(4, 0) == "柔和" ? 0 : 1;
    // The editor still holds the values just added. Opening the plain plan first shows that
    // loading resets every sound control to its default instead of keeping the previous plan's
    // values.
    editor->ShowEdit(list, 1 - soft);
    QCOMPARE(sound(editor), "0 秒,0 秒,100 %,排队,音乐文件");
    // Closed before reopening on the other row, so each ShowEdit starts from a closed editor.
    editor->close();
    editor->ShowEdit(list, soft);
    QCOMPARE(sound(editor), "3 秒,60 秒,25 %,优先,文件夹（随机）");
    // Only the fade-in changes. The dump shows the other sound fields kept, and the plain plan
    // untouched.
    Find<QSpinBox>(editor, "speFadeIn")->setValue(0);
    ClickOk(editor);
    QVERIFY(!editor->isVisible());
    QCOMPARE(F->Folder.Dump("select PlanName, FadeIn, FadeOut, Volume, Priority, Content from tb_Plan order by ID"),
             "柔和,0,60,25,1,2|照旧,0,0,100,0,0");
}

// 语音播报: 播放内容 holds the text; saving speaks it into a sound file beside the database, which the plan plays;
// editing shows the text again, and a changed text gets a file of its own.
void TestPlanEditors::anAnnouncementIsSpokenWhenSaved() {
    // A daily plan, so no day input is needed before saving.
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowAdd();
    Find<QLineEdit>(editor, "edtPlanName")->setText("预备铃");
    Find<QComboBox>(editor, "cbbContent")->setCurrentText("语音播报");
    // In 语音播报 mode the music field carries the text. The blanks around it are trimmed before it is
    // stored and spoken.
    Find<QLineEdit>(editor, "edtMusicUrl")->setText(" 请同学们做好上课准备 ");
    SetTime(editor, "Begin", "07:55:00");
    SetTime(editor, "End", "07:56:00");
    ClickOk(editor);
    QCOMPARE(Message(editor), "提示: 添加成功！");
    // MusicUrl then holds a generated .wav path under Data/Speech in the test folder, not the
    // text.
    const QString spoken = F->Folder.Dump("select MusicUrl from tb_Plan");
    QVERIFY2(spoken.startsWith(F->Folder.Path() + "/Data/Speech/") && spoken.endsWith(".wav"), qPrintable(spoken));
    QVERIFY(QFileInfo(spoken).size() > 44 * 100);
    // Content 3 marks a spoken announcement, and SpeechText keeps the trimmed text.
    QCOMPARE(F->Folder.Dump("select Content, SpeechText from tb_Plan"), "3,请同学们做好上课准备");

    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kDay);
    editor->ShowEdit(list, 0);
    // On edit the field shows SpeechText again, not the stored sound file path.
    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), "请同学们做好上课准备");
    QCOMPARE(Find<QComboBox>(editor, "cbbContent")->currentText(), "语音播报");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText("请同学们回教室");
    ClickOk(editor);
    QVERIFY(!editor->isVisible());
    const QString changed = F->Folder.Dump("select MusicUrl from tb_Plan");
    // The new text gets a path different from the old one, and a file exists at that path.
    QVERIFY(changed != spoken && QFileInfo(changed).isFile());
    QCOMPARE(F->Folder.Dump("select SpeechText from tb_Plan"), "请同学们回教室");
}

// A stored range loads with the box checked and both date boxes enabled. Unchecking disables the
// boxes, and saving stores both limits as 不限制.
void TestPlanEditors::editLoadsAndClearsTheRange() {
    StorePlan(*F, kDay, "已启用", "区间", "每天", "2024-06-01", "2024-06-30");
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kDay);
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowEdit(list, 0);

    auto* check = Find<QCheckBox>(editor, "chkLimitDate");
    QVERIFY(check->isChecked());
    for (const auto& [name, date] :
         {std::pair<QString, QString>{"deLimitBeginDate", "2024-06-01"}, {"deLimitEndDate", "2024-06-30"}}) {
        QVERIFY(Find<QDateEdit>(editor, name)->isEnabled());
        QCOMPARE(Find<QDateEdit>(editor, name)->text(), date);
    }
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!Find<QDateEdit>(editor, "deLimitBeginDate")->isEnabled());
    ClickOk(editor);
    QCOMPARE(F->Folder.Dump("select LimitBeginDate, LimitEndDate from tb_Plan"), "不限制,不限制");
}

// Single quotes in a name and a path reach the database unchanged. A second add with the same name
// is refused as a duplicate and leaves only one row.
void TestPlanEditors::quotesStoredIntact() {
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowAdd();
    // The begin time stays at the editor's initial value; this end time is accepted with it.
    SetTime(editor, "End", "00:00:01");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText("/音乐/rock'n'roll.mp3");
    Find<QLineEdit>(editor, "edtPlanName")->setText("it's 'x'");
    ClickOk(editor);
    QCOMPARE(F->Folder.Dump("select PlanName, MusicUrl from tb_Plan"), "it's 'x',/音乐/rock'n'roll.mp3");

    // The name was emptied after the successful add, so it is typed again for the duplicate
    // attempt.
    Find<QLineEdit>(editor, "edtPlanName")->setText("it's 'x'");
    ClickOk(editor);
    // The duplicate message shows the name with its quotes removed, as this expectation fixes.
    QCOMPARE(Message(editor), "提示: 此计划名称已存在: its x");
    QCOMPARE(F->Folder.Dump("select count(*) from tb_Plan"), "1");
}

// Names are compared after trimming, so " 甲 " clashes just like 甲. Keeping the plan's own name is
// not a clash.
void TestPlanEditors::renameOntoTakenName_data() {
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("refused");

    QTest::newRow("another plan's name") << "甲" << true;
    QTest::newRow("another plan's name, blanks around") << " 甲 " << true;
    QTest::newRow("its own name") << "乙" << false;
    QTest::newRow("a free name") << "丙" << false;
}

// On refusal nothing changes: the message names the taken name, the editor stays open, the stored
// name is still 乙, and no reload is asked for.
void TestPlanEditors::renameOntoTakenName() {
    QFETCH(QString, newName);
    QFETCH(bool, refused);
    StorePlan(*F, kMonth, "已禁用", "甲", "每月 1 号");
    const QString id = StorePlan(*F, kMonth, "已启用", "乙", "每月 2 号");
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kMonth);
    TfrmEditMaster* editor = Editor(kMonth);
    // The row is picked by the edited plan's ID in cell 1, because the load order of the two plans
    // is not relied on.
    editor->ShowEdit(list, list.GetCell(1, 0) == id ? 0 : 1);
    Find<QLineEdit>(editor, "edtPlanName")->setText(newName);
    ClickOk(editor);

    const QString stored = F->Folder.Dump("select PlanName from tb_Plan where ID = " + id);
    if (refused) {
        QCOMPARE(Message(editor), "提示: 此计划名称已存在: 甲");
        QVERIFY(editor->isVisible());
        QCOMPARE(stored, "乙");
        QVERIFY(F->Reloaded.isEmpty());
    } else {
        QVERIFY(!editor->isVisible());
        QCOMPARE(stored, newName);
    }
}

// change is the SQL run on the database after the editor has opened the plan.
void TestPlanEditors::editOfPlanGoneFromTheList_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("change"); // what happens to the plan while the editor is open

    QTest::newRow("deleted") << kDay << "delete from tb_Plan";
    // A one-time plan whose status turns to 等待播放 no longer takes the edit, and saving reports
    // 修改失败.
    QTest::newRow("one-time plan fell due") << kOnce << "update tb_Plan set Status = '等待播放'";
}

// The save finds no matching plan. The editor reports failure and stays open with the typed name,
// the database is unchanged, and no reload follows.
void TestPlanEditors::editOfPlanGoneFromTheList() {
    QFETCH(QString, kind);
    QFETCH(QString, change);
    StorePlan(*F, kind, "已启用", "旧名", kind == kOnce ? QString("2024-06-01") : QString("每天"));
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kind);
    TfrmEditMaster* editor = Editor(kind);
    editor->ShowEdit(list, 0);
    F->Folder.Exec(change);
    // before is taken after the outside change, so the comparison covers only what the failed save
    // did.
    const QString before = StoredPlans(*F);
    Find<QLineEdit>(editor, "edtPlanName")->setText("新名");
    ClickOk(editor);

    QCOMPARE(Message(editor), "提示: 修改失败！");
    QVERIFY(editor->isVisible());
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), "新名");
    QCOMPARE(StoredPlans(*F), before);
    QVERIFY(F->Reloaded.isEmpty());
}

// adding picks whether the add path or the edit path hits the blocked statement, and message is
// the text the editor must show.
void TestPlanEditors::storeFailureKeepsInput_data() {
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("message");

    QTest::newRow("insert") << true << "提示: 添加失败！";
    QTest::newRow("update") << false << "提示: 修改失败！";
}

// A trigger makes the chosen statement fail inside SQLite. The error reaches the plain-message
// sink once, and the editor keeps its input.
void TestPlanEditors::storeFailureKeepsInput() {
    QFETCH(bool, adding);
    QFETCH(QString, message);
    StorePlan(*F, kDay, "已启用", "旧名", "每天");
    // raise(abort, ...) aborts the statement with this text, which the message check below looks
    // for.
    F->Folder.Exec("create trigger tBlock before " + QString(adding ? "insert" : "update") +
                   " on tb_Plan begin select raise(abort, 'store blocked'); end");
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kDay);
    TfrmEditMaster* editor = Editor(kDay);
    if (adding)
        editor->ShowAdd();
    else
        editor->ShowEdit(list, 0);
    Find<QLineEdit>(editor, "edtPlanName")->setText("新名");
    Find<QLineEdit>(editor, "edtMusicUrl")->setText("/m.mp3");
    SetTime(editor, "End", "09:00:00");
    ClickOk(editor);

    // Exactly one plain message is expected, the one carrying the database error.
    QCOMPARE(F->Messages->Texts("plain").size(), 1);
    QVERIFY(F->Messages->Texts("plain").constFirst().contains("store blocked"));
    QCOMPARE(Message(editor), message);
    QVERIFY(editor->isVisible());
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), "新名");
    QCOMPARE(F->Folder.Dump("select PlanName from tb_Plan"), "旧名");
    QVERIFY(F->Reloaded.isEmpty());
}

// Each row stores one bad date: a one-time PlayDate written with slashes, a range start with month
// 13, or a range end in words. unreadable is the text the error must quote.
void TestPlanEditors::unreadableDateKeepsEditorClosed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("playDate");
    QTest::addColumn<QString>("limitBegin");
    QTest::addColumn<QString>("limitEnd");
    QTest::addColumn<QString>("unreadable");

    QTest::newRow("one-time day") << kOnce << "2024/06/01"
                                  << "不限制"
                                  << "不限制"
                                  << "2024/06/01";
    QTest::newRow("first day of a range") << kDay << "每天"
                                          << "2024-13-01"
                                          << "2024-12-31"
                                          << "2024-13-01";
    QTest::newRow("last day of a range") << kWeek << "周一"
                                         << "2024-06-01"
                                         << "六月底"
                                         << "六月底";
}

// Loading a plan whose date is not in yyyy-MM-dd form raises one error naming the bad text and the
// format. The editor stays closed, and its earlier input is untouched.
void TestPlanEditors::unreadableDateKeepsEditorClosed() {
    QFETCH(QString, kind);
    QFETCH(QString, playDate);
    QFETCH(QString, limitBegin);
    QFETCH(QString, limitEnd);
    QFETCH(QString, unreadable);
    StorePlan(*F, kind, "已启用", "坏日期", playDate, limitBegin, limitEnd);
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kind);
    TfrmEditMaster* editor = Editor(kind);
    // Typed before ShowEdit, to show that a failed load does not overwrite the fields.
    Find<QLineEdit>(editor, "edtPlanName")->setText("原来的输入");

    editor->ShowEdit(list, 0);

    QVERIFY(!editor->isVisible());
    const QStringList errors = F->Messages->Texts("error");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(unreadable) && errors[0].contains("yyyy-MM-dd"), qPrintable(errors[0]));
    QCOMPARE(Find<QLineEdit>(editor, "edtPlanName")->text(), "原来的输入");
    QVERIFY(!Find<QCheckBox>(editor, "chkLimitDate")->isChecked());
}

// The begin parts 24, 7 and 60 match no entry in the two-digit hour, minute and second lists, so
// the begin boxes keep what was set before. The readable end time loads normally.
void TestPlanEditors::unknownTimePartKeepsSelection() {
    // Only the named fields are given; the insert helper fills in the rest.
    F->Folder.Exec(InsertPlansSql({{.PlanName = "坏时间", .BeginTime = "24:7:60", .EndTime = "08:30:00"}}));
    TVirtualTreeAdapter list(false);
    LoadPlanList(list, kDay);
    TfrmEditMaster* editor = Editor(kDay);
    SetTime(editor, "Begin", "06:10:20");
    editor->ShowEdit(list, 0);
    QCOMPARE(Find<QComboBox>(editor, "cbbBeginHour")->currentText(), "06");
    QCOMPARE(Find<QComboBox>(editor, "cbbBeginMinute")->currentText(), "10");
    QCOMPARE(Find<QComboBox>(editor, "cbbBeginSecond")->currentText(), "20");
    QCOMPARE(Find<QComboBox>(editor, "cbbEndHour")->currentText(), "08");
    QCOMPARE(Find<QComboBox>(editor, "cbbEndMinute")->currentText(), "30");
}

// Runs every slot of the plan editor tests with the given command line and returns qExec's result,
// which is zero when all pass.
int RunPlanEditorTests(int argc, char** argv) {
    TestPlanEditors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PlanEditors.moc"

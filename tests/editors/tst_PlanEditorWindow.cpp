/*
 * Checks the plan editor window's behaviour beyond validation. It covers dropped music files, the
 * file dialog and the folder it remembers, the duration label, the self-clearing hint, Esc and
 * Enter, the first focus and Tab order, the windows' titles and sizes before they are shown,
 * warnings about short months, the work-week button, and names typed as markup. As in the checks
 * suite, init and cleanup give each data row a fresh TEditorFixture. The private helpers build an
 * editor of a given kind from the fixture, press OK with the mouse, and deliver a drag-enter
 * followed by a drop.
 */
#include "uWindowHelpers.h"
#include "uSqlLiteral.h"
#include "EditorTestKit.h"
#include "ufrmEditHoliday.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
// These kind names are what MakePlanEditor receives. Their wording differs from the window titles,
// which the windowsBeforeFirstShowing rows expect.
const QString kDay = "每天定时播放";
const QString kWeek = "每周定时播放";
const QString kMonth = "每月定时播放";
} // namespace

// The plan editor window itself: drops, the file dialog, the duration line, the hint line and the keys.
class TestPlanEditorWindow : public QObject {
    Q_OBJECT

private slots:
    void init() { F = std::make_unique<TEditorFixture>(); }
    void cleanup() { F.reset(); }

    void drop_data();
    void drop();
    void fileDialog();
    void durationLineFollowsUserPicks_data();
    void durationLineFollowsUserPicks();
    void hintLineCleanedOnFifthTickAfterTheLastClick();
    void keys_data();
    void keys();
    void focusStartsAtTheName_data();
    void focusStartsAtTheName();
    void windowsBeforeFirstShowing_data();
    void windowsBeforeFirstShowing();
    void editWithoutRowDoesNothing();
    void shortMonthsAreWarnedOf_data();
    void shortMonthsAreWarnedOf();
    void workWeekInOneClick();
    void typedMarkupShowsAsText_data();
    void typedMarkupShowsAsText();

private:
    TfrmEditMaster* Editor(const QString& kind) { return MakePlanEditor(kind, *F); }
    void ClickOk(QWidget* editor) { QTest::mouseClick(Find<QPushButton>(editor, "btnOK"), Qt::LeftButton); }
    void SendDrop(QWidget* target, const QStringList& files);

    std::unique_ptr<TEditorFixture> F;
};

// Delivers the two events a real drag delivers, in the same order. Both must be accepted: a widget
// that refuses the drag-enter would never get the drop.
void TestPlanEditorWindow::SendDrop(QWidget* target, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    mime.setText(files.join('\n')); // file managers offer the paths as text too
    // The point (5, 5) lies inside the target widget, and only a copy action is offered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

// The rows expect an upper-case or mixed-case .mp3 extension to be accepted. Drops are taken by
// the music box, the name box and the window itself. A drop of several mp3 files onto the name box
// keeps the last one. A drop that mixes in another type still keeps a.mp3 but shows the mp3-only
// message.
void TestPlanEditorWindow::drop_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("music"); // the file left in the box, "" for none
    QTest::addColumn<QString>("message");

    QTest::newRow("upper-case name on the music box") << "edtMusicUrl" << QStringList{"SONG.MP3"} << "SONG.MP3"
                                                      << "";
    QTest::newRow("mp3, text, mp3 on the window") << "frmEditDay" << QStringList{"a.mp3", "b.txt", "c.mp3"} << "a.mp3"
                                                  << "提示: 只能选择mp3！";
    QTest::newRow("two mp3 on the name box: the last")
        << "edtPlanName" << QStringList{"a.mp3", "歌 2.Mp3"} << "歌 2.Mp3"
        << "";
    // A drop with no mp3 file leaves the music box empty and shows the same message.
    QTest::newRow("text only") << "frmEditDay" << QStringList{"list.m3u"} << ""
                               << "提示: 只能选择mp3！";
}

void TestPlanEditorWindow::drop() {
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(QString, music);
    QFETCH(QString, message);
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowAdd();
    // The dropped paths are only built under the fixture folder; the files are never created.
    const QString folder = F->Folder.Path() + "/拖放/";
    for (QString& file : files)
        file.prepend(folder);

    // The target name frmEditDay is the editor's own object name, so that row drops onto the
    // window rather than onto a child widget.
    SendDrop(target == editor->objectName() ? editor : Find<QWidget>(editor, target), files);

    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), music.isEmpty() ? QString() : folder + music);
    QCOMPARE(Message(editor), message);
}

// The label shows end minus begin as hh:mm:ss. For example, 08:45:30 - 08:00:00 gives 00:45:30. An
// end that is equal to or before the begin shows the error text instead.
void TestPlanEditorWindow::durationLineFollowsUserPicks_data() {
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");

    QTest::newRow("45 minutes 30") << "08:00:00"
                                   << "08:45:30"
                                   << "持续时长: 00:45:30";
    QTest::newRow("last second of the day") << "23:59:58"
                                            << "23:59:59"
                                            << "持续时长: 00:00:01";
    QTest::newRow("equal") << "08:00:00"
                           << "08:00:00"
                           << "持续时长:【结束时间】必须大于【开始时间】！";
    QTest::newRow("end before begin") << "09:00:00"
                                      << "08:59:59"
                                      << "持续时长:【结束时间】必须大于【开始时间】！";
}

void TestPlanEditorWindow::durationLineFollowsUserPicks() {
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, line);
    TfrmEditMaster* editor = Editor(kWeek);
    editor->ShowAdd();
    SetTime(editor, "Begin", begin);
    SetTime(editor, "End", end);
    auto* lblPlanLong = Find<QLabel>(editor, "lblPlanLong");
    QCOMPARE(lblPlanLong->text(), "持续时长:"); // times set by the program do not count

    // The user picks the end second with the keyboard, from its neighbour.
    auto* second = Find<QComboBox>(editor, "cbbEndSecond");
    // The combo is moved one step away by code, then brought back with the matching arrow key. The
    // last change is then a user pick, and the end time ends where SetTime put it. At index 0 the
    // combo goes to 1 and Up is pressed.
    const int index = second->currentIndex();
    second->setCurrentIndex(index > 0 ? index - 1 : index + 1);
    QTest::keyClick(second, index > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(second->currentIndex(), index);
    QCOMPARE(lblPlanLong->text(), line);
}

// The count is driven by emitting timeout directly, so no real second passes. The hint is cleared
// on the fifth tick after the last click, and the timer then stops.
void TestPlanEditorWindow::hintLineCleanedOnFifthTickAfterTheLastClick() {
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowAdd();
    auto* timer = Find<QTimer>(editor, "tmrAutoCleanMsg");
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isActive());
    // invokeMethod emits the timer's timeout signal synchronously, just as an expiry would.
    const auto tick = [timer](int times) {
        for (int i = 0; i < times; ++i)
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    };
    // With the form left empty, each click fails at the first check, the name.
    const QString refused = "提示: 请填写计划名称！";

    ClickOk(editor);
    QCOMPARE(Message(editor), refused);
    QVERIFY(timer->isActive());
    tick(3);
    ClickOk(editor); // a click while the count runs starts it again: its hint is read for five seconds
    tick(4);
    QCOMPARE(Message(editor), refused);
    tick(1);
    QCOMPARE(Message(editor), "提示: ");
    QVERIFY(!timer->isActive());

    // A click after the timer has stopped starts a new count of five.
    ClickOk(editor);
    tick(4);
    QCOMPARE(Message(editor), refused);
    tick(1);
    QCOMPARE(Message(editor), "提示: ");
}

// Esc closes the editor from any control. Return and Enter press OK, even on a combo or a
// checkbox. OK then fails at the music check, because the name and a day are filled but the music
// is not.
void TestPlanEditorWindow::keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes"); // else OK is pressed

    QTest::newRow("Esc in the name box") << "edtPlanName" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc in the music box") << "edtMusicUrl" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc on a time list") << "cbbBeginHour" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc in a date box") << "deLimitEndDate" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc on a day box") << "chk3" << int(Qt::Key_Escape) << true;
    QTest::newRow("Enter in the name box") << "edtPlanName" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on a time list") << "cbbEndMinute" << int(Qt::Key_Enter) << false;
    QTest::newRow("Enter on a day box") << "chk3" << int(Qt::Key_Return) << false;
}

void TestPlanEditorWindow::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    TfrmEditMaster* editor = Editor(kWeek);
    editor->ShowAdd();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // Ticking the range makes the date box a valid focus target for the Esc row.
    Find<QCheckBox>(editor, "chkLimitDate")->setChecked(true);
    Find<QLineEdit>(editor, "edtPlanName")->setText("晨曲");
    Find<QCheckBox>(editor, "chk1")->setChecked(true);
    QWidget* target = Find<QWidget>(editor, focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    // The key goes to the widget that actually holds the focus, which need not be the named widget
    // itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    QCOMPARE(editor->isVisible(), !closes);
    // After Esc the hint reads 提示:-.
    QCOMPARE(Message(editor), closes ? QString("提示:-") : QString("提示: 请输入播放内容！"));
}

void TestPlanEditorWindow::fileDialog() {
    TfrmEditMaster* editor = Editor(kMonth);
    editor->ShowAdd();
    const QString file = F->Folder.Path() + "/选 曲.mp3";
    // An empty file is created so the dialog has a real file to select.
    QFile(file).open(QIODevice::WriteOnly);
    auto* button = Find<QPushButton>(editor, "btnSelectFile");
    QCOMPARE(button->toolTip(), "选择音乐文件");

    // Qt's own texts in Chinese, as the program loads them.
    QVERIFY(LoadQtChinese());
    QTest::mouseClick(button, Qt::LeftButton);
    auto* dialog = Find<QFileDialog>(editor, "dlgSelectFile");
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameFilters(), QStringList{"Mp3音乐 (*.mp3)"});
    QStringList captions;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        captions << b->text();
    QVERIFY2(captions.contains("取消") && (captions.contains("打开(&O)") || captions.contains("打开")),
             qPrintable(captions.join('|')));
    // A new plan's music is looked for in the user's music folder (or home), never in the program's folder.
    QCOMPARE(dialog->directory().absolutePath(), QDir(MusicDialogFolder()).absolutePath());
    QVERIFY(dialog->directory().absolutePath() != QCoreApplication::applicationDirPath());
    // The filter reads by its name alone.
    auto* filterBox = dialog->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(filterBox);
    QCOMPARE(filterBox->currentText(), "Mp3音乐");
    dialog->selectFile(file);
    // Invoking accept applies the selected file as the Open button would, and it lands in the
    // music box.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), file);

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(dialog->isVisible());
    // Opened again, it is where the music was chosen from.
    QCOMPARE(dialog->directory().absolutePath(), QDir(F->Folder.Path()).absolutePath());
    // Cancelling the dialog keeps the music already chosen.
    dialog->reject();
    QCOMPARE(Find<QLineEdit>(editor, "edtMusicUrl")->text(), file);
    // Another plan without music starts in the folder last chosen from.
    editor->ShowAdd();
    QCOMPARE(MusicDialogFolder(), QFileInfo(file).absolutePath());
}

// The control reached with Tab from the name box depends on the kind: the date for one-time plans,
// the music box for daily plans, the first day box for weekly plans and the day list for monthly
// plans.
void TestPlanEditorWindow::focusStartsAtTheName_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("next"); // reached with Tab from the name box

    QTest::newRow("once") << "一次性定时播放"
                          << "deDate";
    QTest::newRow("day") << kDay << "edtMusicUrl";
    QTest::newRow("week") << kWeek << "chk1";
    QTest::newRow("month") << kMonth << "cbbDay";
}

void TestPlanEditorWindow::focusStartsAtTheName() {
    QFETCH(QString, kind);
    QFETCH(QString, next);
    TfrmEditMaster* editor = Editor(kind);
    editor->ShowAdd();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    // ShowAdd leaves the focus on the name box.
    QTRY_VERIFY(Find<QWidget>(editor, "edtPlanName")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(Find<QWidget>(editor, next)->hasFocus());
}

// A minimum size equal to the maximum size means each window has a fixed size. The holiday editor
// is smaller than the plan editors.
void TestPlanEditorWindow::windowsBeforeFirstShowing_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");

    QTest::newRow("base") << "frmEditMaster"
                          << "主窗口" << QSize(580, 502);
    QTest::newRow("once") << "frmEditOnce"
                          << "编辑：一次性定时播放" << QSize(580, 502);
    QTest::newRow("day") << "frmEditDay"
                         << "编辑：每天定期播放" << QSize(580, 502);
    QTest::newRow("week") << "frmEditWeek"
                          << "编辑：每周定期播放" << QSize(580, 502);
    QTest::newRow("month") << "frmEditMonth"
                           << "编辑：每月定期播放" << QSize(580, 502);
    QTest::newRow("holiday") << "frmEditHoliday"
                             << "编辑：排除节假日" << QSize(359, 222);
}

void TestPlanEditorWindow::windowsBeforeFirstShowing() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    // The base editor, the four kind editors and the holiday editor are all parented to the main
    // window, so Find can reach each one by object name. None of them is shown.
    new TfrmEditMaster(F->Context, &F->MainWindow);
    for (const QString& kind : QStringList{"一次性定时播放", kDay, kWeek, kMonth})
        Editor(kind);
    new TfrmEditHoliday(F->Context, &F->MainWindow);

    auto* form = Find<QWidget>(&F->MainWindow, window);
    QVERIFY(form->isWindow());
    QVERIFY(!form->isVisible());
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->minimumSize(), size);
    QCOMPARE(form->maximumSize(), size);
}

void TestPlanEditorWindow::editWithoutRowDoesNothing() {
    // Neither an edit of row -1 nor of row 0 of this list shows the window or a message box.
    TVirtualTreeAdapter list(false);
    TfrmEditMaster* editor = Editor(kDay);
    editor->ShowEdit(list, -1);
    editor->ShowEdit(list, 0);
    QVERIFY(!editor->isVisible());
    QVERIFY(F->Messages->Shown().empty());
}

// A monthly plan on a day that shorter months lack says so as the day is chosen; the hint goes with the day.
void TestPlanEditorWindow::shortMonthsAreWarnedOf_data() {
    // Day 28 leaves the idle hint. Days 29, 30 and 31 each name the months they will skip.
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("hint");
    QTest::newRow("28") << "28"
                        << "提示:-";
    QTest::newRow("29") << "29"
                        << "提示: 平年的2月没有29号，那个月不播放";
    QTest::newRow("30") << "30"
                        << "提示: 2月没有30号，那个月不播放";
    QTest::newRow("31") << "31"
                        << "提示: 没有31号的月份不播放（2、4、6、9、11月）";
}

void TestPlanEditorWindow::shortMonthsAreWarnedOf() {
    QFETCH(QString, day);
    QFETCH(QString, hint);
    TfrmEditMaster* editor = Editor(kMonth);
    editor->ShowAdd();
    auto* days = Find<QComboBox>(editor, "cbbDay");
    days->setCurrentText(day);
    QCOMPARE(Message(editor), hint);
    // Picking day 15 removes the warning. Either idle form of the hint is accepted.
    days->setCurrentText("15");
    QVERIFY2(Message(editor) == "提示:-" || Message(editor) == "提示: ", qPrintable(Message(editor)));
}

void TestPlanEditorWindow::workWeekInOneClick() {
    TfrmEditMaster* editor = Editor(kWeek);
    editor->ShowAdd();
    // Saturday is ticked first, so the check shows the button clears the weekend as well as
    // ticking Monday to Friday.
    Find<QCheckBox>(editor, "chk7")->setChecked(true);
    QTest::mouseClick(Find<QPushButton>(editor, "btnWorkWeek"), Qt::LeftButton);
    QString checked;
    for (int day = 1; day <= 7; ++day)
        checked += Find<QCheckBox>(editor, QString("chk%1").arg(day))->isChecked() ? '1' : '0';
    // The characters stand for chk1 to chk7 in order, so 1111100 means Monday to Friday ticked and
    // the weekend unticked.
    QCOMPARE(checked, "1111100");
}

// Returns the result of QTest::qExec, which is nonzero when any check failed.
int RunPlanEditorWindowTests(int argc, char** argv) {
    TestPlanEditorWindow test;
    return QTest::qExec(&test, argc, argv);
}

// The same markup-like name is expected word for word in both messages. Only the plan editor's
// message carries the 提示 prefix.
void TestPlanEditorWindow::typedMarkupShowsAsText_data() {
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<QString>("message");
    const QString name = "<font color=red>AB</font>";
    QTest::newRow("plan editor") << false << "提示: 此计划名称已存在: " + name;
    QTest::newRow("holiday editor") << true << "此节假日名称已存在: " + name;
}

void TestPlanEditorWindow::typedMarkupShowsAsText() {
    // A typed name that reads like markup is shown letter for letter, in the label's own colour.
    QFETCH(bool, holiday);
    QFETCH(QString, message);
    const QString name = "<font color=red>AB</font>";
    QWidget* editor = nullptr;
    if (holiday) {
        // QuotedStr turns the name into an SQL string literal for the insert.
        F->Folder.Exec(QString("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                               "('已启用',%1,'2024-10-01','2024-10-07')")
                           .arg(QuotedStr(name)));
        auto* holidayEditor = new TfrmEditHoliday(F->Context, &F->MainWindow);
        holidayEditor->ShowAdd();
        Find<QLineEdit>(holidayEditor, "edtHolidayName")->setText(name);
        // The holiday editor's OK button is named btnOk, not btnOK as in the plan editor.
        QTest::mouseClick(Find<QPushButton>(holidayEditor, "btnOk"), Qt::LeftButton);
        editor = holidayEditor;
    } else {
        StorePlan(*F, kDay, "已启用", name, "每天");
        TfrmEditMaster* planEditor = Editor(kDay);
        planEditor->ShowAdd();
        // The end time and the music are set so that the duplicate name is the only check that
        // fails.
        SetTime(planEditor, "End", "00:00:01");
        Find<QLineEdit>(planEditor, "edtMusicUrl")->setText("/音乐/a.mp3");
        Find<QLineEdit>(planEditor, "edtPlanName")->setText(name);
        ClickOk(planEditor);
        editor = planEditor;
    }
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto* hint = Find<QLabel>(editor, "lblMsg");
    QCOMPARE(hint->text(), message);
    // Every label in the window must use plain text, not only the hint.
    for (const QLabel* label : editor->findChildren<QLabel*>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));

    // Nothing of the hint is painted red, and it is as wide as the literal text.
    const QImage shot = hint->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    QCOMPARE(red, 0);
    // A width at least that of the whole message shows the tags are laid out as characters.
    QVERIFY(hint->sizeHint().width() >= hint->fontMetrics().horizontalAdvance(message));
}

#include "tst_PlanEditorWindow.moc"

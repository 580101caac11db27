/*
 * Tests the holiday editor dialog by driving its widgets and checking the stored table. init()
 * builds a fresh fixture for each test function: a program folder with its database, recorded
 * message boxes, a fixed clock and a log of reloads. It also creates an editor owned by the
 * fixture's main window. Tests seed tb_Holiday with SQL, open the editor through ShowAdd() or
 * through ShowEdit() on a loaded list, set the fields and press OK. They then compare the status
 * label, the focus, the recorded boxes by kind, a dump of the table and the reloads.
 * RunHolidayEditorTests() is the entry the shared main calls.
 */
#include "uSqlLiteral.h"
#include "EditorTestKit.h"
#include "ufrmEditHoliday.h"

#include <memory>

// The holiday editor: its checks, its own messages, and edits answered in boxes.
class TestHolidayEditor : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so every function starts with an empty database, no recorded
    // boxes and no reloads.
    void init();
    // Resetting the fixture destroys MainWindow and with it the editor, so FEditor dangles until
    // the next init().
    void cleanup();

    void okClickInAddMode_data();
    void okClickInAddMode();
    void editKeepsIdAndStatus();
    void editFailure_data();
    void editFailure();
    void insertFailure();
    void unreadableDateKeepsEditorClosed_data();
    void unreadableDateKeepsEditorClosed();
    void escCloses();
    void aClickThenDigitsTypeADate_data();
    void aClickThenDigitsTypeADate();

private:
    // Inserts one holiday row and returns its ID as text, read back as the largest ID in the
    // table.
    QString StoreHoliday(const QString& status, const QString& name, const QString& first, const QString& last);
    // One row per holiday, ordered by ID, in the same column order as the four arguments of
    // StoreHoliday().
    QString StoredHolidays() {
        return F->Folder.Dump("select Status, HolidayName, BeginDate, EndDate from tb_Holiday order by ID");
    }
    void SetInput(const QString& name, const QString& first, const QString& last);
    // Unlike the direct click() in okClickInAddMode, this sends a real mouse press and release to
    // the button.
    void ClickOk() { QTest::mouseClick(Find<QPushButton>(FEditor, "btnOk"), Qt::LeftButton); }
    // Opens the editor in edit mode on the list row whose second column equals id; if no row
    // matches, the editor stays closed.
    void EditRow(const QString& id);

    std::unique_ptr<TEditorFixture> F;
    // Owned by F->MainWindow, not by the test.
    TfrmEditHoliday* FEditor = nullptr;
};

void TestHolidayEditor::init() {
    F = std::make_unique<TEditorFixture>();
    // Parenting to MainWindow ties the editor's lifetime to the fixture; MainWindow is the
    // fixture's last member, so it is destroyed before the context the editor uses.
    FEditor = new TfrmEditHoliday(F->Context, &F->MainWindow);
}

void TestHolidayEditor::cleanup() {
    F.reset();
}

QString TestHolidayEditor::StoreHoliday(const QString& status, const QString& name, const QString& first,
                                        const QString& last) {
    F->Folder.Exec(QString("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values (%1,%2,%3,%4)")
                       .arg(QuotedStr(status), QuotedStr(name), QuotedStr(first), QuotedStr(last)));
    return F->Folder.Dump("select max(ID) from tb_Holiday");
}

void TestHolidayEditor::SetInput(const QString& name, const QString& first, const QString& last) {
    Find<QLineEdit>(FEditor, "edtHolidayName")->setText(name);
    Find<QDateEdit>(FEditor, "deBeginDate")->setDate(QDate::fromString(first, "yyyy-MM-dd"));
    Find<QDateEdit>(FEditor, "deEndDate")->setDate(QDate::fromString(last, "yyyy-MM-dd"));
}

void TestHolidayEditor::EditRow(const QString& id) {
    // Loads the same list the program shows, so ShowEdit() receives the row as the user would pick
    // it.
    TVirtualTreeAdapter list(false);
    LoadHolidayList(list);
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.GetCell(1, row) == id)
            FEditor->ShowEdit(list, row);
}

void TestHolidayEditor::okClickInAddMode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("message");
    // Focus starts on deEndDate, so a refusal that moves it shows up here.
    QTest::addColumn<QString>("focus");      // the control holding the focus afterwards
    QTest::addColumn<QString>("storedName"); // "" when nothing is stored

    // A name of blanks only counts as empty and is reported before the reversed days, so the name
    // check comes first.
    QTest::newRow("empty name before reversed days") << "  "
                                                     << "2024-10-02"
                                                     << "2024-10-01"
                                                     << "提示: 请填写节假日名称！"
                                                     << "edtHolidayName"
                                                     << "";
    // The name is also taken, but the reversed days are reported first, and focus moves to the end
    // date.
    QTest::newRow("reversed days before duplicate name") << "停用节"
                                                         << "2024-10-02"
                                                         << "2024-10-01"
                                                         << "提示: 【结束日期】不能小于【开始日期】！"
                                                         << "deEndDate"
                                                         << "";
    // After trimming, the name matches a disabled holiday: disabled rows also count as taken.
    QTest::newRow("name of a disabled holiday") << " 停用节 "
                                                << "2024-10-01"
                                                << "2024-10-07"
                                                << "此节假日名称已存在: 停用节"
                                                << "deEndDate"
                                                << "";
    QTest::newRow("name with quotes taken") << "it's"
                                            << "2024-10-01"
                                            << "2024-10-07"
                                            << "此节假日名称已存在: its"
                                            << "deEndDate"
                                            << "";
    // A range of one day, with equal first and last dates, is accepted, and the name is stored
    // trimmed.
    QTest::newRow("one day") << " 国庆 "
                             << "2024-10-01"
                             << "2024-10-01"
                             << "添加成功！"
                             << "deEndDate"
                             << "国庆";
    // Apostrophes reach the table unchanged.
    QTest::newRow("quotes stored") << "Tom's 'day'"
                                   << "2024-10-01"
                                   << "2024-10-07"
                                   << "添加成功！"
                                   << "deEndDate"
                                   << "Tom's 'day'";
}

void TestHolidayEditor::okClickInAddMode() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, storedName);
    // Two rows for the duplicate checks: one disabled, and one whose name holds an apostrophe.
    StoreHoliday("已禁用", "停用节", "2024-01-01", "2024-01-01");
    StoreHoliday("已启用", "it's", "2024-02-01", "2024-02-01");
    const QString before = StoredHolidays();
    FEditor->ShowAdd();
    QCOMPARE(FEditor->windowTitle(), "添加: 排除节假日");
    QCOMPARE(Find<QPushButton>(FEditor, "btnOk")->text(), "添加");
    // Focus can only be set once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(FEditor));
    SetInput(name, first, last);
    auto* start = Find<QWidget>(FEditor, "deEndDate");
    start->setFocus();
    // QTRY_ because focus arrives through events, not at once.
    QTRY_VERIFY(start->hasFocus());

    // click() does not move focus to the button, so the focus check afterwards sees only what the
    // editor itself did.
    Find<QPushButton>(FEditor, "btnOk")->click();

    QCOMPARE(Message(FEditor), message);
    QTRY_VERIFY(Find<QWidget>(FEditor, focus)->hasFocus());
    QVERIFY(FEditor->isVisible());
    // In add mode results appear in lblMsg; no message box is recorded, and the editor stays open
    // for the next entry.
    QVERIFY(F->Messages->Shown().empty());
    if (storedName.isEmpty()) {
        QCOMPARE(StoredHolidays(), before);
        QVERIFY(F->Reloaded.isEmpty());
        // A refused entry keeps the text exactly as typed, blanks included.
        QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), name);
        return;
    }
    // Dump() joins columns with "," and rows with "|"; the new row comes last and is stored with
    // the enabled status.
    QCOMPARE(StoredHolidays(), before + "|" + QStringList({"已启用", storedName, first, last}).join(','));
    QCOMPARE(F->Reloaded, QStringList{"holidays"});
    // The name is emptied for the next holiday; the days stay.
    QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), "");
    QCOMPARE(Find<QDateEdit>(FEditor, "deBeginDate")->text(), first);
    QCOMPARE(Find<QDateEdit>(FEditor, "deEndDate")->text(), last);
}

void TestHolidayEditor::editKeepsIdAndStatus() {
    // Disabled on purpose, so the test can show that a change keeps the status.
    const QString id = StoreHoliday("已禁用", "元旦", "2024-01-01", "2024-01-03");
    StoreHoliday("已启用", "春节", "2024-02-10", "2024-02-17");
    EditRow(id);
    QVERIFY(FEditor->isVisible());
    QCOMPARE(FEditor->windowTitle(), "修改: 排除节假日");
    QCOMPARE(Find<QPushButton>(FEditor, "btnOk")->text(), "修改");
    QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), "元旦");
    QCOMPARE(Find<QDateEdit>(FEditor, "deBeginDate")->text(), "2024-01-01");
    QCOMPARE(Find<QDateEdit>(FEditor, "deEndDate")->text(), "2024-01-03");

    // Another holiday's name is not refused on a change.
    SetInput("春节", "2025-01-28", "2025-02-04");
    ClickOk();

    // Edit mode reports through an info box and then hides the editor, unlike add mode's label.
    QCOMPARE(F->Messages->Texts("info"), QStringList{"修改成功！"});
    QVERIFY(!FEditor->isVisible());
    // The same ID now holds the new name and days, with the status still disabled.
    QCOMPARE(F->Folder.Dump("select ID, Status, HolidayName, BeginDate, EndDate from tb_Holiday where ID = " + id),
             QStringList({id, "已禁用", "春节", "2025-01-28", "2025-02-04"}).join(','));
    QCOMPARE(F->Reloaded, QStringList{"holidays"});
}

void TestHolidayEditor::editFailure_data() {
    QTest::addColumn<QString>("change"); // made while the editor is open
    QTest::addColumn<int>("plainBoxes"); // the store's own error text, when the store refuses

    QTest::newRow("holiday deleted meanwhile") << "delete from tb_Holiday" << 0;
    // An SQLite trigger that aborts every update with its own text, which the editor shows in a
    // plain box.
    QTest::newRow("store refuses") << "create trigger tBlock before update on tb_Holiday "
                                      "begin select raise(abort, 'store blocked'); end"
                                   << 1;
}

void TestHolidayEditor::editFailure() {
    QFETCH(QString, change);
    QFETCH(int, plainBoxes);
    const QString id = StoreHoliday("已启用", "元旦", "2024-01-01", "2024-01-01");
    EditRow(id);
    // The change comes after the editor has loaded the row, so the row it saves is already gone or
    // locked.
    F->Folder.Exec(change);
    const QString before = StoredHolidays();
    SetInput("新年", "2025-01-01", "2025-01-01");
    ClickOk();

    // Both failures end in one info box; only the store's refusal adds a plain box with its error.
    QCOMPARE(F->Messages->Texts("info"), QStringList{"修改失败！"});
    QCOMPARE(F->Messages->Texts("plain").size(), plainBoxes);
    // A failed change keeps the editor open with the typed name, the table unchanged and no
    // reload.
    QVERIFY(FEditor->isVisible());
    QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), "新年");
    QCOMPARE(StoredHolidays(), before);
    QVERIFY(F->Reloaded.isEmpty());
}

void TestHolidayEditor::insertFailure() {
    // Makes every insert fail with the store's own text.
    F->Folder.Exec("create trigger tBlock before insert on tb_Holiday begin select raise(abort, 'store blocked'); end");
    FEditor->ShowAdd();
    SetInput("国庆", "2024-10-01", "2024-10-07");
    ClickOk();

    // The store's error appears once in a plain box, while the failure itself is reported in the
    // label.
    QCOMPARE(F->Messages->Texts("plain").size(), 1);
    QVERIFY(F->Messages->Texts("plain").constFirst().contains("store blocked"));
    QCOMPARE(Message(FEditor), "添加失败！");
    QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), "国庆");
    QVERIFY(F->Reloaded.isEmpty());
}

void TestHolidayEditor::unreadableDateKeepsEditorClosed_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("unreadable");

    // The first date lacks zero padding, so it does not match yyyy-MM-dd.
    QTest::newRow("first day") << "2024-1-1"
                               << "2024-01-02"
                               << "2024-1-1";
    // An empty end date; the error quotes the empty value, so only the quote marks appear.
    QTest::newRow("last day") << "2024-01-01"
                              << ""
                              << "“”";
}

void TestHolidayEditor::unreadableDateKeepsEditorClosed() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, unreadable);
    const QString id = StoreHoliday("已启用", "坏日期", first, last);
    // Text typed before EditRow(); it must survive, so a row with an unreadable date is refused
    // before any field is filled.
    Find<QLineEdit>(FEditor, "edtHolidayName")->setText("原来的输入");
    EditRow(id);

    QVERIFY(!FEditor->isVisible());
    const QStringList errors = F->Messages->Texts("error");
    QCOMPARE(errors.size(), 1);
    // The one error box names both the bad value and the expected format.
    QVERIFY2(errors[0].contains(unreadable) && errors[0].contains("yyyy-MM-dd"), qPrintable(errors[0]));
    QCOMPARE(Find<QLineEdit>(FEditor, "edtHolidayName")->text(), "原来的输入");
}

void TestHolidayEditor::escCloses() {
    // The editor is reopened each round, so Escape is tried from a line edit, a date box and a
    // button.
    for (const QString& name : QStringList{"edtHolidayName", "deBeginDate", "btnCancel"}) {
        FEditor->ShowAdd();
        QVERIFY(QTest::qWaitForWindowActive(FEditor));
        QWidget* target = Find<QWidget>(FEditor, name);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // Sent to whatever widget holds focus, so the key goes where a user's would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(!FEditor->isVisible(), qPrintable(name));
    }
}

// A person clicks into the year, month or day of a date and types: the digits replace that part.
void TestHolidayEditor::aClickThenDigitsTypeADate_data() {
    QTest::addColumn<int>("at"); // a character of "yyyy-MM-dd", clicked on
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("date");
    // Character 2 lies inside the year of "2016-03-28", so 2031 replaces the year and leaves month
    // and day alone.
    QTest::newRow("middle of the year") << 2 << "2031"
                                        << "2031-03-28";
    // Characters 5 and 6 are the month and 8 and 9 the day, so 6 and 9 select those parts.
    QTest::newRow("month") << 6 << "11"
                           << "2016-11-28";
    QTest::newRow("day") << 9 << "05"
                         << "2016-03-05";
}

void TestHolidayEditor::aClickThenDigitsTypeADate() {
    QFETCH(int, at);
    QFETCH(QString, digits);
    QFETCH(QString, date);
    FEditor->ShowAdd();
    QVERIFY(QTest::qWaitForWindowActive(FEditor));
    auto* box = Find<QDateEdit>(FEditor, "deBeginDate");
    // A known starting date, so the parts not typed over can be checked.
    box->setDate(QDate(2016, 3, 28));
    // The QLineEdit inside the date box that takes the clicks and keys.
    auto* line = box->findChild<QLineEdit*>();
    QVERIFY(line);
    // The point whose cursor position is just after character `at`.
    QPoint point;
    // Scans left to right at mid height for the first x whose cursor position falls right after
    // character at; a click there lands inside that part.
    for (int x = 0; x < line->width() && point.isNull(); ++x)
        if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == at + 1)
            point = QPoint(x, line->height() / 2);
    QVERIFY(!point.isNull());
    QTest::mouseClick(line, Qt::LeftButton, {}, point);
    // Typing replaces the part only once the click has selected it.
    QTRY_VERIFY(line->hasSelectedText());
    QTest::keyClicks(line, digits);
    QCOMPARE(box->date().toString("yyyy-MM-dd"), date);
}

int RunHolidayEditorTests(int argc, char** argv) {
    TestHolidayEditor test;
    // qExec returns the number of failed functions, and main treats any nonzero value as failure.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HolidayEditor.moc"

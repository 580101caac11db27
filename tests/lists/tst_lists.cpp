/*
 * Qt Test cases cover the list layer: TVirtualTreeAdapter's cell store and its TGridModel, the
 * ordering rules of IsNumber and CompareCells, the plan, holiday and log column sets, the loaders
 * that fill an adapter from SQLite, and how a shown grid paints, tracks the hot row and moves the
 * focused row. A test builds an adapter, attaches a column set, fills it either by AddRows and
 * SetCell or by a loader, and reads back through GetCell. Most tests also keep a
 * QAbstractItemModelTester on the model. The adapter's constructor flag decides whether header
 * clicks sort: one built with false ignores them. Widget tests show a view, send real mouse, key
 * or focus input, and then read the focused row, the selection or painted pixels. Database tests
 * first create a TTestFolder, which the global query helpers then use.
 */
#include "SqliteHelper.h"
#include "uGridTreeView.h"
#include "uGridView.h"
#include "uListViews.h"
#include "uPlanRow.h"
#include "uTestFolder.h"
#include "uVirtualTreeHelper.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QRandomGenerator>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {
// Qt's checks of the model's rules, run at every change the model announces; a broken rule fails the test.
std::unique_ptr<QAbstractItemModelTester> Tester(TVirtualTreeAdapter& a) {
    // The tester is made after the adapter in each test and is a local declared after it, so it is
    // destroyed first and never outlives the model it watches.
    return std::make_unique<QAbstractItemModelTester>(a.Model(),
                                                      QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Reads one column from top to bottom through GetCell, so it works just as well for cells beyond
// the column set.
QStringList Column(const TVirtualTreeAdapter& a, int col) {
    QStringList out;
    for (int r = 0; r < a.RowCount(); ++r)
        out << a.GetCell(col, r);
    return out;
}

// Replaces every row with one row per value, the value in cell 1, which is the ID column of the
// plan set. All other cells read empty.
void Fill(TVirtualTreeAdapter& a, const QStringList& values) {
    a.Clear();
    a.AddRows(static_cast<int>(values.size()));
    for (int r = 0; r < values.size(); ++r)
        a.SetCell(1, r, values[r]);
}

// Every cell 0..50 of every row, as the callers read them.
QList<QStringList> AllCells(const TVirtualTreeAdapter& a) {
    // Covers 51 cells per row, from 0 to 50, the range the adapter keeps; cell 51 always reads
    // empty.
    QList<QStringList> rows;
    for (int r = 0; r < a.RowCount(); ++r) {
        QStringList row;
        for (int col = 0; col <= 50; ++col)
            row << a.GetCell(col, r);
        rows << row;
    }
    return rows;
}

// A plan list of rows whose name (cell 4) and file (cell 8) repeat: the row above's and two rows above's.
void FillRepeating(TVirtualTreeAdapter& a, int rows) {
    // The begin/end pair bundles all the writes, so the model announces them once at the end
    // instead of cell by cell.
    a.BeginUpdate();
    a.Clear();
    a.AddRows(rows);
    for (int r = 0; r < rows; ++r) {
        // Cell 0 numbers the rows from 1. Even indexes get 上课铃 and odd indexes get 下课铃, so odd row
        // numbers carry 上课铃.
        a.SetCell(0, r, QString::number(r + 1));
        a.SetCell(4, r, r % 2 ? QStringLiteral("下课铃") : QStringLiteral("上课铃"));
        a.SetCell(8, r, QStringLiteral("/music/bell.mp3"));
    }
    a.EndUpdate();
}

// The rows the view shows selected.
QList<int> SelectedRows(TVirtualTreeAdapter& a) {
    // One entry per fully selected row, taken from the view's selection model.
    QList<int> rows;
    for (const QModelIndex& index : a.SelectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

// A shown list of three plan rows; the adapter lives as long as the view.
struct TShownList {
    // Adapter is declared before View, so it is built first and destroyed last, and the view never
    // holds a model that is gone.
    TVirtualTreeAdapter Adapter{true};
    TGridTreeView View{Adapter};

    TShownList() {
        SetupPlanColumns(Adapter);
        Fill(Adapter, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        for (int r = 0; r < 3; ++r)
            Adapter.SetCell(0, r, QString::number(r + 1));
        View.resize(800, 300);
    }
    // The centre of the row's name cell (column 4) in viewport coordinates, the point the tests
    // click or hover on.
    QPoint Row(int row) { return View.visualRect(Adapter.Model()->index(row, 4)).center(); }
};

// Inserts one daily-style plan ending at 23:59:59. A failed insert is recorded against the running
// test.
void InsertPlan(const QString& type, const QString& status, const QString& name, const QString& begin) {
    QVERIFY(InsertRecord(InsertPlansSql({{type, status, name, "每天", begin, "23:59:59"}})));
}

// How many pixels of the image within rect have about this colour.
int PixelsOf(const QImage& image, const QRect& rect, const QColor& colour) {
    // A pixel counts as the colour when its red, green and blue differences add up to under 60.
    // For example, (10,140,20) against (0,128,0) gives 10+12+20 = 42 and counts.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

// How many pixels within rect are strongly of the colour's hue (text drawn in it, whatever the background).
int PixelsOfHue(const QImage& image, const QRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Hue distance wraps around the circle: hues 350 and 10 are 20 apart, not 340. The
            // saturation test leaves out greys and pale antialiasing.
            const int distance = qAbs(c.hsvHue() - colour.hsvHue());
            if (c.hsvSaturation() > 90 && qMin(distance, 360 - distance) < 25)
                ++count;
        }
    return count;
}

// A plan list of four rows on screen (enabled, disabled, enabled, disabled), 1000 pixels wide so that room is left
// right of the last column.
struct TColouredList {
    // Declared before the view for the same lifetime reason as in TShownList.
    TVirtualTreeAdapter Adapter{true};
    QTreeView View;
    TColouredList() {
        AttachGridView(&View, &Adapter);
        SetupPlanColumns(Adapter);
        // Plan-list colours map 已启用 and 已禁用 to the status colours that colours() checks.
        UsePlanListColours(Adapter);
        Adapter.AddRows(4);
        for (int r = 0; r < 4; ++r) {
            // Statuses alternate, so rows 0 and 2 match, and so do rows 1 and 3. The selection
            // test compares each row with its twin two rows down.
            Adapter.SetCell(3, r, r % 2 ? QStringLiteral("已禁用") : QStringLiteral("已启用"));
            Adapter.SetCell(4, r, QStringLiteral("计划%1").arg(r));
        }
        View.resize(1500, 200);
        View.show();
    }
    // The viewport as painted now.
    QImage Shot() { return View.viewport()->grab().toImage(); }
    QRect RowRect(int row, int col) { return View.visualRect(Adapter.Model()->index(row, col)); }
};
} // namespace

class TestLists : public QObject {
    Q_OBJECT

private slots:
    // Valid rows run from 0 to RowCount-1, and valid cells from 0 to 50; GetNode returns an
    // invalid index outside that range. Deleting row 0 moves row 1, with its cell 50, up to row 0.
    void cellAccessOutsideTheGrid() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        // AddRows(0) is allowed and adds nothing.
        a.AddRows(0);
        QCOMPARE(a.RowCount(), 0);
        a.AddRows(2);
        a.SetCell(50, 1, QStringLiteral("last"));
        // A later AddRows appends after the existing rows and keeps their cells.
        a.AddRows(3);
        QCOMPARE(a.RowCount(), 5);
        QCOMPARE(a.GetCell(50, 1), QStringLiteral("last"));
        QCOMPARE(a.GetCell(0, 4), QString());
        // Outside: reads give empty text, writes and deletions do nothing.
        a.SetCell(0, 5, QStringLiteral("x"));
        a.SetCell(51, 0, QStringLiteral("x"));
        a.SetCell(-1, 0, QStringLiteral("x"));
        QCOMPARE(a.GetCell(0, 5), QString());
        QCOMPARE(a.GetCell(51, 0), QString());
        QCOMPARE(a.GetCell(0, -1), QString());
        QVERIFY(!a.GetNode(5).isValid());
        QVERIFY(!a.GetNode(-1).isValid());
        QVERIFY(a.GetNode(4).isValid());
        a.DeleteRow(5);
        a.DeleteRow(-1);
        QCOMPARE(a.RowCount(), 5);
        a.DeleteRow(0);
        QCOMPARE(a.GetCell(50, 0), QStringLiteral("last"));
        a.Clear();
        QCOMPARE(a.RowCount(), 0);
    }

    // Past the column set, a cell that was never written reads empty. A written cell stays with
    // its row through AddRows and DeleteRow, while a refill by Clear drops it.
    void cellsBeyondTheColumnSetReadEmptyAndKeepWhatIsWritten() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a); // cells 0 to 10 shown
        FillRepeating(a, 3);
        for (int col = 11; col <= 50; ++col)
            QCOMPARE(a.GetCell(col, 1), QString());
        a.SetCell(30, 1, QStringLiteral("beyond"));
        a.SetCell(50, 2, QStringLiteral("last"));
        // Writing an empty text where nothing was stored leaves the cell reading empty, as the
        // check on row 0 below shows for cell 30.
        a.SetCell(40, 0, QString()); // an empty text there is nothing to keep
        QCOMPARE(a.GetCell(30, 1), QStringLiteral("beyond"));
        QCOMPARE(a.GetCell(50, 2), QStringLiteral("last"));
        QCOMPARE(a.GetCell(30, 0), QString());
        QCOMPARE(a.GetCell(30, 2), QString());
        // The shown cells are untouched by the wider rows.
        QCOMPARE(Column(a, 4), (QStringList{"上课铃", "下课铃", "上课铃"}));
        QCOMPARE(Column(a, 8), (QStringList(3, QStringLiteral("/music/bell.mp3"))));
        a.AddRows(1);
        QCOMPARE(a.GetCell(30, 3), QString());
        a.SetCell(30, 3, QStringLiteral("new row"));
        a.DeleteRow(0);
        // After DeleteRow(0), the old rows 1 to 3 become rows 0 to 2, so cell 30 reads beyond,
        // empty, then new row.
        QCOMPARE(Column(a, 30), (QStringList{"beyond", QString(), "new row"}));
        QCOMPARE(Column(a, 50), (QStringList{QString(), "last", QString()}));
        // A reload starts from empty cells again.
        FillRepeating(a, 2);
        QCOMPARE(Column(a, 30), (QStringList{QString(), QString()}));
        QCOMPARE(Column(a, 50), (QStringList{QString(), QString()}));
        // The model's column count stays at the plan set's 13, however many cells the rows hold.
        QCOMPARE(a.Model()->columnCount(), 13);
    }

    // The cell store is independent of the column set. A cell written before any columns exist
    // survives SetupLogColumns. ClearColumns only hides it from the model's data until a set with
    // that column comes back.
    void cellsWrittenBeforeTheColumnsAreSetUpStay() {
        TVirtualTreeAdapter a(true);
        a.AddRows(2);
        a.SetCell(5, 1, QStringLiteral("early"));
        SetupLogColumns(a);
        a.SetCell(11, 0, QStringLiteral("log end"));
        QCOMPARE(a.GetCell(5, 1), QStringLiteral("early"));
        QCOMPARE(a.GetCell(11, 0), QStringLiteral("log end"));
        a.Model()->ClearColumns();
        QCOMPARE(a.GetCell(11, 0), QStringLiteral("log end")); // hidden or removed columns keep their cells
        // With no columns, the model's data for column 5 is an empty QVariant, even though the
        // cell holds text.
        QCOMPARE(a.Model()->data(a.Model()->index(1, 5), Qt::DisplayRole), QVariant());
        SetupHolidayColumns(a);
        QCOMPARE(a.Model()->data(a.Model()->index(1, 5), Qt::DisplayRole).toString(), QStringLiteral("early"));
    }

    // Null and empty texts must read alike. The rows cover a null written over text, an empty
    // non-null text written over text, text written into a never-written cell, and text written
    // over text.
    void emptyCells_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("written");
        QTest::newRow("never written") << QString() << QString();
        QTest::newRow("text emptied") << QStringLiteral("已启用") << QString();
        QTest::newRow("text emptied by an empty non-null text") << QStringLiteral("x") << QStringLiteral("");
        QTest::newRow("empty given a text") << QString() << QStringLiteral("计划");
        QTest::newRow("a text over a text") << QStringLiteral("08:00:00") << QStringLiteral("08:00:01");
    }
    // After each write, the cell, its view and its column read exactly the written text. The rows
    // on either side stay empty, and the repeating names in cell 4 stay in place.
    void emptyCells() {
        QFETCH(QString, before);
        QFETCH(QString, written);
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        FillRepeating(a, 3);
        // A null before means the cell is left unwritten before the write under test.
        if (!before.isNull())
            a.SetCell(5, 1, before);
        a.SetCell(5, 1, written);
        QCOMPARE(a.GetCell(5, 1), written);
        QCOMPARE(a.CellView(5, 1).toString(), written);
        QCOMPARE(a.GetCell(5, 1).isEmpty(), written.isEmpty());
        QCOMPARE(Column(a, 5), (QStringList{QString(), written, QString()}));
        QCOMPARE(Column(a, 4), (QStringList{"上课铃", "下课铃", "上课铃"}));
    }

    // FillRepeating puts equal texts in many cells. Changing one of them must change only that
    // cell, whether the equal texts share a column or not.
    void sharedTextsStayIndependentWhenOneChanges() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        FillRepeating(a, 6); // cell 8 equal in every row, cell 4 alternating
        a.SetCell(8, 2, QStringLiteral("/music/other.mp3"));
        a.SetCell(4, 3, QStringLiteral("放学铃"));
        QCOMPARE(Column(a, 8), (QStringList{"/music/bell.mp3", "/music/bell.mp3", "/music/other.mp3", "/music/bell.mp3",
                                            "/music/bell.mp3", "/music/bell.mp3"}));
        QCOMPARE(Column(a, 4), (QStringList{"上课铃", "下课铃", "上课铃", "放学铃", "上课铃", "下课铃"}));
        // The same text in another column is a cell of its own too.
        a.SetCell(9, 0, QStringLiteral("上课铃"));
        a.SetCell(4, 0, QStringLiteral("早读"));
        QCOMPARE(a.GetCell(9, 0), QStringLiteral("上课铃"));
        QCOMPARE(a.GetCell(4, 2), QStringLiteral("上课铃"));
        // A copy taken before a change keeps the old text.
        const QString copy = a.GetCell(8, 1);
        // A QStringView does not own its characters, so it is compared only before the store
        // changes; only the QString copy is checked afterwards.
        const QStringView view = a.CellView(8, 1);
        QCOMPARE(view, QStringLiteral("/music/bell.mp3"));
        a.SetCell(8, 1, QStringLiteral("/music/changed.mp3"));
        QCOMPARE(copy, QStringLiteral("/music/bell.mp3"));
        QCOMPARE(a.GetCell(8, 0), QStringLiteral("/music/bell.mp3"));
    }

    // A sort moves every stored cell of a row, including cell 20 outside the set. Cell 0 keeps the
    // original row numbers, so the new order can be read from it.
    void sortMovesWholeRowsIncludingCellsBeyondTheColumns() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        a.AddRows(4);
        const QStringList names{"丙", "甲", "丁", "乙"};
        for (int r = 0; r < 4; ++r) {
            a.SetCell(0, r, QString::number(r + 1));
            a.SetCell(4, r, names[r]);
            // Begin times run 08:00:03, :02, :01, :00, so the rows start in descending order of
            // cell 6.
            a.SetCell(6, r, QStringLiteral("08:00:0%1").arg(3 - r));
            a.SetCell(20, r, QStringLiteral("extra %1").arg(r + 1));
        }
        a.HeaderClick(6); // descending by begin time: the rows as they were
        QCOMPARE(Column(a, 0), (QStringList{"1", "2", "3", "4"}));
        a.HeaderClick(6); // ascending
        QCOMPARE(Column(a, 0), (QStringList{"4", "3", "2", "1"}));
        QCOMPARE(Column(a, 4), (QStringList{"乙", "丁", "甲", "丙"}));
        QCOMPARE(Column(a, 20), (QStringList{"extra 4", "extra 3", "extra 2", "extra 1"}));
        a.HeaderClick(0); // descending, numerically
        QCOMPARE(Column(a, 0), (QStringList{"4", "3", "2", "1"}));
        a.HeaderClick(4); // ascending by UTF-16 code: 丁 4E01, 丙 4E19, 乙 4E59, 甲 7532
        QCOMPARE(Column(a, 4), (QStringList{"丁", "丙", "乙", "甲"}));
        QCOMPARE(Column(a, 0), (QStringList{"3", "1", "4", "2"}));
        QCOMPARE(Column(a, 20), (QStringList{"extra 3", "extra 1", "extra 4", "extra 2"}));
    }

    // Deleted indexes apply one after another. {1,1} first removes the row numbered 2, then the
    // one numbered 3 that moved into index 1, leaving 1 and 4.
    void deleteAndClearRelease_data() {
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << QList<int>{0} << QStringList{"2", "3", "4"};
        QTest::newRow("middle twice") << QList<int>{1, 1} << QStringList{"1", "4"};
        QTest::newRow("last") << QList<int>{3} << QStringList{"1", "2", "3"};
        QTest::newRow("all") << QList<int>{0, 0, 0, 0} << QStringList{};
    }
    // After the deletions, each remaining row keeps its own texts. The row numbered 3 still has
    // 上课铃, because odd numbers came from even indexes.
    void deleteAndClearRelease() {
        QFETCH(QList<int>, deleted);
        QFETCH(QStringList, left);
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        FillRepeating(a, 4);
        for (const int row : deleted)
            a.DeleteRow(row);
        QCOMPARE(Column(a, 0), left);
        for (int r = 0; r < a.RowCount(); ++r) {
            QCOMPARE(a.GetCell(4, r), left[r].toInt() % 2 ? QStringLiteral("上课铃") : QStringLiteral("下课铃"));
            QCOMPARE(a.GetCell(8, r), QStringLiteral("/music/bell.mp3"));
        }
        // Rows added afterwards are empty, also where deleted rows had texts.
        a.AddRows(2);
        QCOMPARE(a.GetCell(4, a.RowCount() - 1), QString());
        QCOMPARE(a.GetCell(8, a.RowCount() - 2), QString());
        a.SetCell(4, a.RowCount() - 1, QStringLiteral("下课铃"));
        QCOMPARE(a.GetCell(4, a.RowCount() - 1), QStringLiteral("下课铃"));
        a.Clear();
        QCOMPARE(a.RowCount(), 0);
        a.AddRows(1);
        // After Clear and one AddRows, the single row reads as 51 empty texts; nothing is left
        // over from before.
        QCOMPARE(AllCells(a), (QList<QStringList>{QStringList(51)}));
    }

    // Thousands of changes of every kind against a plain table of 51 texts per row: what the callers read never
    // differs, through sharing, rewriting, widening, deleting, sorting and the winning back of unused space.
    void manyChangesReadLikeAPlainTable() {
        // A fixed seed of 15 makes every run repeat the same 40000 steps. The list plain mirrors
        // each change on rows of 51 texts, and the two are compared every 4000 steps and at the
        // last step.
        TVirtualTreeAdapter a(true);
        SetupLogColumns(a);
        QList<QStringList> plain;
        QRandomGenerator random(15);
        // A small pool makes equal texts recur across cells, which exercises shared storage. One
        // text in three is a fresh t-number.
        const QStringList pool{"成功完成", "用户终止播放", "/music/bell.mp3", "08:00:00", "10", "9", "1.5", ""};
        const auto text = [&] {
            return random.bounded(3) == 0 ? QStringLiteral("t%1").arg(random.bounded(100000))
                                          : pool[static_cast<int>(random.bounded(pool.size()))];
        };
        // The first flip gives false, matching the adapter's first header click, which sorts
        // descending.
        bool ascending = true; // the header's one direction, flipped before each sort
        for (int step = 0; step < 40000; ++step) {
            // The action number out of 1000 picks the step. 0–4 add up to 39 rows, and so does any
            // step while the mirror is empty, so that later row picks always have a row. 5–7
            // delete, 8 sorts, 9 clears one time in 20, and everything else writes one cell.
            const int action = static_cast<int>(random.bounded(1000));
            if (action < 5 || plain.isEmpty()) {
                const int n = static_cast<int>(random.bounded(40));
                a.AddRows(n);
                for (int i = 0; i < n; ++i)
                    plain << QStringList(51);
            } else if (action < 8) {
                const int row = static_cast<int>(random.bounded(plain.size()));
                a.DeleteRow(row);
                plain.removeAt(row);
            } else if (action < 9) {
                const int col = static_cast<int>(random.bounded(12));
                a.HeaderClick(col);
                ascending = !ascending;
                // stable_sort keeps rows with equal keys in their order. The comparison therefore
                // holds only if the adapter's sort also keeps equal rows in order.
                std::stable_sort(plain.begin(), plain.end(), [&](const QStringList& x, const QStringList& y) {
                    const int order = CompareCells(x[col], y[col]);
                    return (ascending ? order : -order) < 0;
                });
            } else if (action < 10 && random.bounded(20) == 0) {
                a.Clear();
                plain.clear();
            } else {
                // Mostly the shown cells, now and then one beyond them.
                const int col = random.bounded(10) == 0 ? static_cast<int>(random.bounded(51))
                                                        : static_cast<int>(random.bounded(12));
                const int row = static_cast<int>(random.bounded(plain.size()));
                const QString value = text();
                a.SetCell(col, row, value);
                plain[row][col] = value;
            }
            if (step % 4000 == 0 || step == 39999)
                QCOMPARE(AllCells(a), plain);
        }
    }

    // BeginUpdate calls nest with a count. Only the EndUpdate that brings the count back to zero
    // emits dataChanged, once, spanning from the first to the last changed row (0 to 2). Outside
    // an update, each SetCell emits at once.
    void updatesNestAndNotifyOnceAtTheOutermostEnd() {
        TVirtualTreeAdapter a(false);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        a.AddRows(3);
        QSignalSpy changed(a.Model(), &QAbstractItemModel::dataChanged);
        a.BeginUpdate();
        a.BeginUpdate();
        a.SetCell(4, 0, QStringLiteral("a"));
        a.SetCell(4, 2, QStringLiteral("c"));
        a.EndUpdate();
        QCOMPARE(changed.count(), 0);
        a.EndUpdate();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        a.SetCell(4, 1, QStringLiteral("b"));
        QCOMPARE(changed.count(), 2);
    }

    // IsNumber accepts only ASCII digits with at most one point between digits. A sign, a leading
    // or trailing point, a second point, a separator, a blank or a full-width digit all make it
    // false.
    void isNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("12") << "12" << true;
        QTest::newRow("3.5") << "3.5" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("-3") << "-3" << false;
        QTest::newRow("1.") << "1." << false;
        QTest::newRow(".5") << ".5" << false;
        QTest::newRow("1.2.3") << "1.2.3" << false;
        QTest::newRow("1,000") << "1,000" << false;
        QTest::newRow("blank") << "1 2" << false;
        QTest::newRow("full-width digit") << "１" << false;
    }
    void isNumber() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(IsNumber(text), number);
    }

    // Two numbers compare by their difference rounded half to even: 1.4−1.2 = 0.2 and 1.5−1 = 0.5
    // both round to 0 (equal), while 3.5−2 = 1.5 rounds to 2 (greater). Anything else compares as
    // text by UTF-16 code, folding only ASCII case. So ID equals id, É (U+00C9) comes before é
    // (U+00E9), a prefix comes first, 一 (4E00) comes before 丁 (4E01), and 10 comes before 9a
    // because '1' < '9'.
    void compareCells_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("numbers") << "9"
                                 << "10" << -1;
        QTest::newRow("texts") << "9a"
                               << "10a" << 1;
        QTest::newRow("less than a half apart") << "1.2"
                                                << "1.4" << 0;
        QTest::newRow("a half rounds to even 0") << "1.5"
                                                 << "1" << 0;
        QTest::newRow("a half and a half rounds to even 2") << "3.5"
                                                            << "2" << 1;
        QTest::newRow("ascii case") << "ID"
                                    << "id" << 0;
        QTest::newRow("no other folding") << "É"
                                          << "é" << -1;
        QTest::newRow("prefix first") << "ab"
                                      << "abc" << -1;
        QTest::newRow("chinese by code") << "一"
                                         << "丁" << -1;
        QTest::newRow("number and text") << "10"
                                         << "9a" << -1;
    }
    // Swapping the arguments must negate the result, so each row checks both orders.
    void compareCells() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(CompareCells(a, b), order);
        QCOMPARE(CompareCells(b, a), -order);
    }

    // The header keeps one sort direction for all its columns. Every click flips it, whatever the
    // column and even after a refill, and the first click sorts descending. An adapter built with
    // false leaves its rows where they are.
    void headerClicksFlipOneDirectionForTheWholeHeader() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        Fill(a, {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("100")});
        a.HeaderClick(1);
        // First click: descending, comparing numerically, so 100 comes before 10 and 10 before 9.
        QCOMPARE(Column(a, 1), (QStringList{"100", "10", "9"}));
        a.HeaderClick(1);
        QCOMPARE(Column(a, 1), (QStringList{"9", "10", "100"}));
        QCOMPARE(a.SortDirection(), Qt::AscendingOrder);
        Fill(a, {QStringLiteral("10a"), QStringLiteral("9a"), QStringLiteral("100a")});
        a.HeaderClick(1); // another reload, same header: the direction flips again
        // The third click sorts descending, this time as text: 9a comes above 10a since '9' > '1',
        // and 10a above 100a since 'a' > '0'.
        QCOMPARE(Column(a, 1), (QStringList{"9a", "10a", "100a"}));
        a.HeaderClick(2); // another column flips too
        QCOMPARE(a.SortDirection(), Qt::AscendingOrder);

        TVirtualTreeAdapter fixed(false);
        SetupPlanColumns(fixed);
        Fill(fixed, {QStringLiteral("1"), QStringLiteral("2")});
        fixed.HeaderClick(1);
        QCOMPARE(Column(fixed, 1), (QStringList{"1", "2"}));
    }

    // The focused row follows its data through the sort. b starts at row 0 and is still focused at
    // row 1 once the order is c b a.
    void sortKeepsTheFocusedRowOnItsPlan() {
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        Fill(a, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        a.SetFocusedRow(0);
        a.HeaderClick(1); // descending: c b a
        QCOMPARE(a.GetCell(1, a.FocusedRow()), QStringLiteral("b"));
    }

    // LoadPlanList replaces every row, including the seven added beforehand, with the plans of one
    // type whose status is 已启用 or 已禁用, ordered by begin time. The waiting plan and the weekly plan
    // are left out. Cell 0 numbers the shown rows, and ReadPlanRow turns a row back into a
    // TPlanRecord.
    void loadPlanListShowsEnabledAndDisabledByBeginTime() {
        TTestFolder folder;
        InsertPlan(kPlanTypeDay, kStatusEnabled, QStringLiteral("晚"), QStringLiteral("17:30:00"));
        InsertPlan(kPlanTypeDay, kStatusDisabled, QStringLiteral("早"), QStringLiteral("08:00:00"));
        InsertPlan(kPlanTypeDay, kStatusWaiting, QStringLiteral("等"), QStringLiteral("09:00:00"));
        InsertPlan(kPlanTypeWeek, kStatusEnabled, QStringLiteral("周"), QStringLiteral("07:00:00"));
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        a.AddRows(7); // replaced completely
        LoadPlanList(a, kPlanTypeDay);
        QCOMPARE(Column(a, 0), (QStringList{"1", "2"}));
        QCOMPARE(Column(a, 4), (QStringList{"早", "晚"}));
        const TPlanRecord first = ReadPlanRow(a, 0);
        // ID 2, because the disabled 早 was inserted second but begins earliest.
        QCOMPARE(first.ID, QStringLiteral("2"));
        QCOMPARE(first.PlanType, kPlanTypeDay);
        QCOMPARE(first.Status, kStatusDisabled);
        QCOMPARE(first.MusicUrl, QStringLiteral("/m.mp3"));
        QCOMPARE(first.LimitEndDate, kNoLimit);
        LoadPlanList(a, kPlanTypeMonth);
        QCOMPARE(a.RowCount(), 0);
    }

    // A query that cannot run throws before the adapter is touched, so the two existing rows stay.
    void failedLoadKeepsTheRows() {
        TTestFolder folder;
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupPlanColumns(a);
        a.AddRows(2);
        folder.Exec(QStringLiteral("drop table tb_Plan"));
        QVERIFY_THROWS_EXCEPTION(std::exception, LoadPlanList(a, kPlanTypeDay));
        QCOMPARE(a.RowCount(), 2);
    }

    // A list read straight from a query: cell 0 numbers the rows from 1, then the named columns in order. The old
    // rows stay when the query cannot run at all, and go when it fails half-way (no partial list shown as whole).
    void streamedLoadFollowsTheQuery_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<TSqlParams>("params");
        QTest::addColumn<bool>("throws");
        // FillRows puts the named columns after the numbering cell, so cell 1 is HolidayName and
        // cell 2 is ID.
        QTest::addColumn<QStringList>("rows"); // cells 0 to 2, joined by ","
        QTest::newRow("all rows") << "select * from tb_Holiday order by ID" << TSqlParams{} << false
                                  << QStringList{"1,元旦,1", "2,国庆,2", "3,元旦,3"};
        // The ? placeholders are filled from params in order. The rows come back ID-descending, 元旦
        // 3 then 元旦 1, numbered 1 and 2.
        QTest::newRow("bound values") << "select * from tb_Holiday where HolidayName = ? and ID > ? order by ID desc"
                                      << TSqlParams{QStringLiteral("元旦"), 0} << false
                                      << QStringList{"1,元旦,3", "2,元旦,1"};
        QTest::newRow("no rows") << "select * from tb_Holiday where ID < 0" << TSqlParams{} << false << QStringList{};
        // The query fails at once, so both rows still read old, with cells 1 and 2 empty.
        QTest::newRow("cannot run") << "select * from no_such_table" << TSqlParams{} << true
                                    << QStringList{"old,,", "old,,"};
        // abs of the smallest 64-bit integer raises an integer overflow in SQLite when the row
        // with ID 2 is stepped, after row 1 has been read. The list must then end up empty.
        QTest::newRow("fails half-way")
            << "select ID, case when ID = 2 then abs(-9223372036854775807 - 1) else HolidayName end as HolidayName "
               "from tb_Holiday order by ID"
            << TSqlParams{} << true << QStringList{};
    }
    void streamedLoadFollowsTheQuery() {
        QFETCH(QString, sql);
        QFETCH(TSqlParams, params);
        QFETCH(bool, throws);
        QFETCH(QStringList, rows);
        TTestFolder folder;
        folder.Exec(QStringLiteral("insert into tb_Holiday (HolidayName) values ('元旦'), ('国庆'), ('元旦')"));
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupHolidayColumns(a);
        a.AddRows(2);
        a.SetCell(0, 0, QStringLiteral("old"));
        a.SetCell(0, 1, QStringLiteral("old"));
        const auto fill = [&] { FillRows(a, sql, params, {"HolidayName", "ID"}); };
        if (throws)
            QVERIFY_THROWS_EXCEPTION(std::exception, fill());
        else
            fill();
        QStringList shown;
        for (int r = 0; r < a.RowCount(); ++r)
            shown << QStringList{a.GetCell(0, r), a.GetCell(1, r), a.GetCell(2, r)}.join(QLatin1Char(','));
        QCOMPARE(shown, rows);
    }

    // Reading a log straight from the query or from a whole result shows the same cells, texts shared or not.
    void streamedAndWholeResultLoadsShowTheSame() {
        TTestFolder folder;
        // The recursive query inserts 1000 log rows whose statuses, names and files repeat, with a
        // null MusicUrl every third row, so the streamed load meets both shared and null texts.
        folder.Exec(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999) "
            "insert into tb_Log (CreateTime, PlanType, Status, PlanName, BeginTime, MusicUrl, LimitEndDate) select "
            "'2016-03-28 ' || time(i, 'unixepoch'), '每天定时播放', case when i % 7 = 0 then '用户终止播放' else "
            "'成功完成' end, '第' || (i % 30 + 1) || '节', time(28800 + (i % 30) * 60, 'unixepoch'), "
            "case when i % 3 = 0 then null else '/m/' || (i % 5) || '.mp3' end, '' from n"));
        const std::initializer_list<const char*> fields = {"ID",       "CreateTime",     "PlanType",    "Status",
                                                           "PlanName", "PlayDate",       "BeginTime",   "EndTime",
                                                           "MusicUrl", "LimitBeginDate", "LimitEndDate"};
        const QString sql = QStringLiteral("select * from tb_Log order by CreateTime desc");
        TVirtualTreeAdapter streamed(true), whole(true);
        SetupLogColumns(streamed);
        SetupLogColumns(whole);
        const auto tester = Tester(streamed);
        FillRows(streamed, sql, {}, fields);
        // The same rows read whole, cell by cell.
        const auto table = OpenQuery(sql);
        whole.AddRows(table->Count());
        for (int row = 0; !table->Eof(); ++row, table->Next()) {
            whole.SetCell(0, row, QString::number(row + 1));
            int cell = 1;
            for (const char* field : fields)
                whole.SetCell(cell++, row, table->FieldValByNameAsString(QString::fromLatin1(field)));
        }
        QCOMPARE(streamed.RowCount(), 1000);
        QCOMPARE(AllCells(streamed), AllCells(whole));
        QCOMPARE(streamed.GetCell(TLogCell::No, 999), QStringLiteral("1000"));
        // Newest first: i = 999 has the latest time, and 999 % 30 + 1 = 10 gives 第10节.
        QCOMPARE(streamed.GetCell(TLogCell::PlanName, 0), QStringLiteral("第10节"));
    }

    // LoadHolidayList orders by BeginDate, so 元旦 (ID 2, starting 2016-01-01) comes first although
    // it was inserted second. The cells are number, ID, status, name, begin date and end date.
    void loadHolidayListByBeginDate() {
        TTestFolder folder;
        folder.Exec(
            QStringLiteral("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                           "('已禁用','国庆','2016-10-01','2016-10-07'), ('已启用','元旦','2016-01-01','2016-01-03')"));
        TVirtualTreeAdapter a(true);
        const auto tester = Tester(a);
        SetupHolidayColumns(a);
        LoadHolidayList(a);
        QCOMPARE(a.RowCount(), 2);
        QCOMPARE((QStringList{a.GetCell(0, 0), a.GetCell(1, 0), a.GetCell(2, 0), a.GetCell(3, 0), a.GetCell(4, 0),
                              a.GetCell(5, 0)}),
                 (QStringList{"1", "2", "已启用", "元旦", "2016-01-01", "2016-01-03"}));
        QCOMPARE(a.GetCell(3, 1), QStringLiteral("国庆"));
    }

    // set picks the column set: 0 for plan, 1 for holiday, 2 for log. widths gives one entry per
    // column, and hidden lists the columns the view must hide.
    void columnSets_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("plan") << 0 << QStringList{"序号",          "ID",       "计划类型", "计划状态", "计划名称",
                                                  "播放日期",      "开始时间", "结束时间", "播放内容", "开始限制日期",
                                                  "结束限制日期 ", "方案ID",   "方案"}
                              << QList<int>{70, 80, 120, 80, 150, 100, 100, 100, 270, 125, 125, 60, 100}
                              << QList<int>{1, 2, 11};
        QTest::newRow("holiday") << 1 << QStringList{"序号", "ID", "状态", "节假日名称", "开始日期", "结束日期"}
                                 << QList<int>{70, 70, 70, 150, 160, 160} << QList<int>{1};
        QTest::newRow("log") << 2 << QStringList{"序号",     "ID",       "消息生成时间", "计划类型",
                                                 "计划状态", "计划名称", "播放日期",     "开始时间",
                                                 "结束时间", "播放内容", "开始限制日期", "结束限制日期 ",
                                                 "原因"}
                             << QList<int>{70, 80, 135, 120, 110, 150, 100, 100, 100, 100, 125, 125, 300}
                             << QList<int>{1, 3};
    }
    void columnSets() {
        QFETCH(int, set);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, hidden);
        TVirtualTreeAdapter a(true);
        QTreeView view;
        AttachGridView(&view, &a);
        for (int round = 0; round < 2; ++round) { // building twice gives the set once
            if (set == 0)
                SetupPlanColumns(a);
            else if (set == 1)
                SetupHolidayColumns(a);
            else
                SetupLogColumns(a);
        }
        QCOMPARE(a.Model()->columnCount(), captions.size());
        for (int c = 0; c < captions.size(); ++c) {
            QCOMPARE(a.Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), captions[c]);
            // A hidden section reports size 0 in the header, so the width of a hidden column is
            // read from the model's own column list instead.
            QCOMPARE(hidden.contains(c) ? a.Model()->Columns()[size_t(c)].Width : view.header()->sectionSize(c),
                     widths[c]);
            QCOMPARE(view.isColumnHidden(c), hidden.contains(c));
        }
        // Hidden columns keep their cells.
        a.AddRows(1);
        a.SetCell(1, 0, QStringLiteral("7"));
        QCOMPARE(a.GetCell(1, 0), QStringLiteral("7"));
    }

    // playing chooses the playing-list colours over the plan-list ones. A text the chosen set does
    // not map gives no state, which reads here as an invalid QColor; 已启用 in the playing set is one
    // such case.
    void colours_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("enabled") << false << "已启用" << QColor(0, 128, 0);
        QTest::newRow("disabled") << false << "已禁用" << QColor(255, 0, 0);
        QTest::newRow("waiting in a plan list") << false << "等待播放" << QColor();
        QTest::newRow("playing") << true << "正在播放" << QColor(0, 128, 0);
        QTest::newRow("waiting") << true << "等待播放" << QColor(0, 0, 255);
        QTest::newRow("failed") << true << "播放失败" << QColor(255, 0, 0);
        QTest::newRow("done") << true << "成功完成" << QColor();
        QTest::newRow("enabled in the log") << true << "已启用" << QColor();
    }
    // The state comes from the cell text alone, in whatever column it is written. It is read
    // through kCellStateRole on the index and mapped to a colour by CellStateColour.
    void colours() {
        QFETCH(bool, playing);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        TVirtualTreeAdapter a(true);
        playing ? UsePlayingListColours(a) : UsePlanListColours(a);
        SetupPlanColumns(a);
        a.AddRows(1);
        a.SetCell(4, 0, text); // any column, a name that reads like a status too
        const QVariant state = a.Model()->index(0, 4).data(TGridModel::kCellStateRole);
        QCOMPARE(state.isValid() ? CellStateColour(static_cast<TCellState>(state.toInt())) : QColor(), colour);
    }

    // x is either 40 pixels into the first cell or a distance to the right of where the last
    // column ends.
    void hotRowSpansTheWholeWidth_data() {
        QTest::addColumn<int>("x"); // where the pointer is: in a cell, or this far right of the last column
        QTest::addColumn<bool>("rightOfColumns");
        QTest::newRow("in a cell") << 40 << false;
        QTest::newRow("right of the last column") << 60 << true;
    }
    // Hovering sets the model's HotRow. The view then paints that row in kHotRowColour across the
    // whole viewport width, including the empty part past the columns, wherever on the row the
    // pointer is.
    void hotRowSpansTheWholeWidth() {
        QFETCH(int, x);
        QFETCH(bool, rightOfColumns);
        TColouredList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.View));
        const int columnsEnd = list.View.header()->length();
        QVERIFY(columnsEnd + 200 < list.View.viewport()->width());
        const int y = list.RowRect(2, 4).center().y();
        QTest::mouseMove(list.View.viewport(), QPoint(rightOfColumns ? columnsEnd + x : x, y));
        QTRY_COMPARE(list.Adapter.Model()->HotRow(), 2);

        // Painted in its tint from the first column to the right edge, and on no other row.
        const QImage shot = list.Shot();
        // A 12-pixel band starting 3 pixels below the row's top, inside the row height.
        const QRect band(0, list.RowRect(2, 4).top() + 3, shot.width(), 12);
        const QRect rightPart(columnsEnd + 5, band.top(), shot.width() - columnsEnd - 10, band.height());
        // At least nine pixels in ten of the area right of the columns must be the tint.
        QVERIFY(PixelsOf(shot, rightPart, kHotRowColour) > rightPart.width() * rightPart.height() * 9 / 10);
        // Only 200 of the 480 pixels at the start of the first column are required, since the
        // row's text may cover some of them.
        QVERIFY(PixelsOf(shot, QRect(2, band.top(), 40, band.height()), kHotRowColour) > 200);
        const QRect otherRow(columnsEnd + 5, list.RowRect(0, 4).top() + 3, 50, 12);
        QCOMPARE(PixelsOf(shot, otherRow, kHotRowColour), 0);

        // Moving to the next row right of the columns moves the band with it.
        QTest::mouseMove(list.View.viewport(), QPoint(columnsEnd + 100, list.RowRect(1, 4).center().y()));
        QTRY_COMPARE(list.Adapter.Model()->HotRow(), 1);
        // The repaint after the move arrives through the event loop, so the check waits for the
        // tint to leave the old row.
        QTRY_COMPARE(PixelsOf(list.Shot(), rightPart, kHotRowColour), 0);
    }

    void statusColoursShowOnTheSelectedRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("enabled, green") << 0 << QColor(0, 128, 0);
        QTest::newRow("disabled, red") << 1 << QColor(255, 0, 0);
    }
    // A click focuses and selects the row. The status text in column 3 must keep at least 80% of
    // the coloured pixels it has on its unselected twin row, so the selection highlight does not
    // hide the status colour.
    void statusColoursShowOnTheSelectedRow() {
        QFETCH(int, row);
        QFETCH(QColor, colour);
        TColouredList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.View));
        QTest::mouseClick(list.View.viewport(), Qt::LeftButton, {}, list.RowRect(row, 4).center());
        QCOMPARE(list.Adapter.FocusedRow(), row);
        list.View.setFocus();
        // The view may fail to get focus when no window is active, so having no focus widget at
        // all is accepted.
        QTRY_VERIFY(list.View.hasFocus() || !QApplication::focusWidget());
        const QImage shot = list.Shot();
        // When the environment variable is set, the screenshots are saved into the folder it
        // names.
        if (qEnvironmentVariableIsSet("VELTO_SHOTS"))
            shot.save(QStringLiteral("%1/selected-row-%2.png").arg(qEnvironmentVariable("VELTO_SHOTS")).arg(row));
        // As much of the status colour as on the same status two rows down, which is not selected.
        const int selected = PixelsOfHue(shot, list.RowRect(row, 3), colour);
        const int unselected = PixelsOfHue(shot, list.RowRect(row + 2, 3), colour);
        QVERIFY(unselected > 0);
        // selected × 10 ≥ unselected × 8 is the 80% rule without division; for example, 40 against
        // 50 passes and 39 against 50 fails.
        QVERIFY2(selected * 10 >= unselected * 8, qPrintable(QStringLiteral("%1 vs %2").arg(selected).arg(unselected)));
        // The selection is shown: the name cell's background differs from an unselected row's.
        const QPoint nameCorner = list.RowRect(row, 4).topRight() + QPoint(-3, 3);
        const QPoint otherCorner = list.RowRect(row + 2, 4).topRight() + QPoint(-3, 3);
        // Compares the background just inside the top-right corner of the name cell on the
        // selected row and on its twin.
        QVERIFY(shot.pixelColor(nameCorner) != shot.pixelColor(otherCorner));
    }

    // A name holding HTML tags must appear in its tooltip letter for letter. The tip is found
    // among the top-level widgets by the object name Qt gives its tooltip label.
    void cellTooltipsShowMarkupAsText() {
        TColouredList list;
        QVERIFY(QTest::qWaitForWindowExposed(&list.View));
        const QString name = QStringLiteral("<font color=red>AB</font>");
        list.Adapter.SetCell(4, 0, name);
        const QPoint at = list.RowRect(0, 4).center();
        // A ToolTip help event at the cell centre, sent straight to the viewport the way Qt does
        // on hover.
        QHelpEvent help(QEvent::ToolTip, at, list.View.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.View.viewport(), &help);
        const auto shownTip = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                    return qobject_cast<QLabel*>(w);
            return static_cast<QLabel*>(nullptr);
        };
        QTRY_VERIFY(shownTip());
        const QLabel* tip = shownTip();
        // What the tip shows, after its own markup is read, is the name letter for letter.
        QTextDocument shown;
        // The label's text is read the way the label itself reads it, as plain or as rich text,
        // before comparing it with the name.
        if (tip->textFormat() == Qt::PlainText || !Qt::mightBeRichText(tip->text()))
            shown.setPlainText(tip->text());
        else
            shown.setHtml(tip->text());
        QCOMPARE(shown.toPlainText(), name);
    }

    // input is kind:arg, for example left:2 or key:Down. Only left clicks, the arrow keys, Home
    // and End set the focused row. Focus-in, right and middle clicks, drags, the page keys, typed
    // digits and Space leave it unchanged, and a Ctrl+left click on the focused row keeps it.
    void focusedRowOnlyByLeftClickArrowHomeEnd_data() {
        QTest::addColumn<int>("before"); // the focused row before the input, -1 for none
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("after");
        QTest::newRow("focus in") << -1 << "focus:other" << -1;
        QTest::newRow("focus back from a popup") << -1 << "focus:popup" << -1;
        QTest::newRow("focus in by Tab") << -1 << "focus:tab" << -1;
        QTest::newRow("focus in keeps the chosen row") << 1 << "focus:popup" << 1;
        QTest::newRow("left click") << -1 << "left:2" << 2;
        QTest::newRow("left click moves it") << 0 << "left:2" << 2;
        QTest::newRow("Ctrl+left click on the focused row") << 2 << "ctrlleft:2" << 2;
        QTest::newRow("left double click") << -1 << "double:1" << 1;
        QTest::newRow("right click") << 0 << "right:2" << 0;
        QTest::newRow("right click, none focused") << -1 << "right:2" << -1;
        QTest::newRow("middle click") << 0 << "middle:2" << 0;
        QTest::newRow("middle click, none focused") << -1 << "middle:2" << -1;
        QTest::newRow("left drag from the focused row") << 0 << "drag:0-2" << 0;
        // Down or Right with no focused row goes to row 0, and End goes to the last row, 2.
        QTest::newRow("Down, none focused") << -1 << "key:Down" << 0;
        QTest::newRow("Down") << 0 << "key:Down" << 1;
        QTest::newRow("Up") << 2 << "key:Up" << 1;
        QTest::newRow("Right, none focused") << -1 << "key:Right" << 0;
        QTest::newRow("End") << -1 << "key:End" << 2;
        QTest::newRow("Home") << 2 << "key:Home" << 0;
        QTest::newRow("Page Down") << -1 << "key:PageDown" << -1;
        QTest::newRow("Page Up") << 2 << "key:PageUp" << 2;
        QTest::newRow("a typed digit searches nothing") << -1 << "key:2" << -1;
        QTest::newRow("Space") << -1 << "key:Space" << -1;
    }

    // Besides the focused row, the selection must always be exactly that row, or empty when there
    // is none.
    void focusedRowOnlyByLeftClickArrowHomeEnd() {
        QFETCH(int, before);
        QFETCH(QString, input);
        QFETCH(int, after);
        TShownList l;
        l.View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.View));
        l.Adapter.SetFocusedRow(before);
        QCOMPARE(l.Adapter.FocusedRow(), before);

        const QString kind = input.section(QLatin1Char(':'), 0, 0);
        const QString arg = input.section(QLatin1Char(':'), 1);
        QWidget* area = l.View.viewport();
        // Focus events are sent directly with a reason, so no real focus change or window
        // activation is needed.
        if (kind == "focus") {
            const Qt::FocusReason reason = arg == "popup" ? Qt::PopupFocusReason
                                           : arg == "tab" ? Qt::TabFocusReason
                                                          : Qt::OtherFocusReason;
            QFocusEvent event(QEvent::FocusIn, reason);
            QApplication::sendEvent(&l.View, &event);
        } else if (kind == "left" || kind == "ctrlleft" || kind == "right" || kind == "middle") {
            const Qt::MouseButton button = kind == "right"    ? Qt::RightButton
                                           : kind == "middle" ? Qt::MiddleButton
                                                              : Qt::LeftButton;
            const Qt::KeyboardModifiers modifiers = kind == "ctrlleft" ? Qt::ControlModifier : Qt::NoModifier;
            QTest::mouseClick(area, button, modifiers, l.Row(arg.toInt()));
        } else if (kind == "double") {
            // A double click is sent as press, release, double-click, release, the order a real
            // double click delivers.
            const QPoint at = l.Row(arg.toInt());
            QTest::mousePress(area, Qt::LeftButton, {}, at);
            QTest::mouseRelease(area, Qt::LeftButton, {}, at);
            QTest::mouseDClick(area, Qt::LeftButton, {}, at);
            QTest::mouseRelease(area, Qt::LeftButton, {}, at);
        } else if (kind == "drag") {
            const QPoint from = l.Row(arg.section(QLatin1Char('-'), 0, 0).toInt());
            const QPoint to = l.Row(arg.section(QLatin1Char('-'), 1).toInt());
            QTest::mousePress(area, Qt::LeftButton, {}, from);
            // The move is built by hand so that it carries the held left button.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
            QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        } else {
            static const QHash<QString, Qt::Key> kKeys{
                {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},     {"Right", Qt::Key_Right},
                {"End", Qt::Key_End},       {"Home", Qt::Key_Home}, {"PageDown", Qt::Key_PageDown},
                {"PageUp", Qt::Key_PageUp}, {"2", Qt::Key_2},       {"Space", Qt::Key_Space}};
            // A key name not in the table fails the row instead of sending nothing.
            QVERIFY(kKeys.contains(arg));
            QTest::keyClick(&l.View, kKeys.value(arg), Qt::NoModifier);
        }
        QCOMPARE(l.Adapter.FocusedRow(), after);
        QCOMPARE(SelectedRows(l.Adapter), after < 0 ? QList<int>{} : QList<int>{after});
    }

    // Real focus changes choose no row: moving in by Tab, getting focus back after a popup closes,
    // or setFocus after a reload. Only the click does, and a reload by Fill clears the focused row
    // it set.
    void realFocusChangesChooseNoRow() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        TShownList l;
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(&l.View);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        // Tab moves the focus into the list.
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(l.View.hasFocus());
        QCOMPARE(l.Adapter.FocusedRow(), -1);

        // A popup menu opened and closed over the list gives the focus back to it.
        QMenu menu;
        menu.addAction(QStringLiteral("禁用"));
        // The menu opens over row 1, so that its closing hands focus back to the list.
        menu.popup(l.View.viewport()->mapToGlobal(l.Row(1)));
        QTRY_VERIFY(menu.isVisible());
        QTest::keyClick(&menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu.isVisible());
        QTRY_VERIFY(l.View.hasFocus());
        QCOMPARE(l.Adapter.FocusedRow(), -1);

        // A list reloaded while it has the focus shows no focused row either.
        QTest::mouseClick(l.View.viewport(), Qt::LeftButton, {}, l.Row(2));
        QCOMPARE(l.Adapter.FocusedRow(), 2);
        Fill(l.Adapter, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        QCOMPARE(l.Adapter.FocusedRow(), -1);
        edit->setFocus();
        l.View.setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(l.View.hasFocus());
        QCOMPARE(l.Adapter.FocusedRow(), -1);
        QVERIFY(SelectedRows(l.Adapter).isEmpty());
    }

    // Deleting the focused row leaves no row focused and nothing selected. Deleting a row above
    // the focused one moves the focus index up by one, so it stays with its row.
    void deletingTheFocusedRowLeavesNone() {
        TShownList l;
        l.View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.View));
        l.Adapter.SetFocusedRow(1);
        l.Adapter.DeleteRow(1);
        QCOMPARE(l.Adapter.FocusedRow(), -1);
        QVERIFY(SelectedRows(l.Adapter).isEmpty());
        // A row above the focused one goes: the focus stays on its row, one index up.
        l.Adapter.SetFocusedRow(1);
        // The rows were b, a and c; after deleting row 1, c sits at index 1.
        QCOMPARE(l.Adapter.GetCell(1, 1), QStringLiteral("c"));
        l.Adapter.DeleteRow(0);
        QCOMPARE(l.Adapter.FocusedRow(), 0);
        QCOMPARE(l.Adapter.GetCell(1, l.Adapter.FocusedRow()), QStringLiteral("c"));
        QCOMPARE(SelectedRows(l.Adapter), QList<int>{0});
        // The last row, focused, goes.
        l.Adapter.DeleteRow(0);
        QCOMPARE(l.Adapter.FocusedRow(), -1);
    }
    // AttachGridView sets a 25-pixel header, 22-pixel rows, no frame and a pointing-hand cursor on
    // the header. Hovering marks only that row through kHotRowRole, and the other rows give an
    // invalid variant rather than false. A right click leaves the focused row where it is.
    void viewLookHotRowAndRightClick() {
        TVirtualTreeAdapter a(true);
        QTreeView view;
        AttachGridView(&view, &a);
        SetupPlanColumns(a);
        Fill(a, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        view.resize(800, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.header()->height(), 25);
        QCOMPARE(view.visualRect(a.GetNode(0)).height(), 22);
        QCOMPARE(view.frameShape(), QFrame::NoFrame);
        QCOMPARE(view.header()->cursor().shape(), Qt::PointingHandCursor);

        const QPoint row1 = view.visualRect(a.Model()->index(1, 4)).center();
        QTest::mouseMove(view.viewport(), row1);
        QTRY_COMPARE(a.Model()->HotRow(), 1);
        QVERIFY(a.Model()->index(1, 6).data(TGridModel::kHotRowRole).toBool());
        QVERIFY(!a.Model()->index(0, 6).data(TGridModel::kHotRowRole).isValid());

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row1);
        QCOMPARE(a.FocusedRow(), 1);
        const QPoint row2 = view.visualRect(a.Model()->index(2, 4)).center();
        QTest::mouseClick(view.viewport(), Qt::RightButton, {}, row2);
        QCOMPARE(a.FocusedRow(), 1);

        // A left click on the header sorts descending first.
        const int x = view.header()->sectionViewportPosition(4) + 10;
        // Clicking the header's fifth section sorts column 4.
        QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 10));
        QCOMPARE(a.SortColumn(), 4);
        QCOMPARE(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QTest::mouseClick(view.header()->viewport(), Qt::RightButton, {}, QPoint(x, 10));
        // The right click on the header does not sort, so the direction is still the descending
        // one set by the left click.
        QCOMPARE(a.SortDirection(), Qt::DescendingOrder);
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need and runs every slot of TestLists.
QTEST_MAIN(TestLists)
#include "tst_lists.moc"

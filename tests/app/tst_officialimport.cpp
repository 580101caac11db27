// 导入法定节假日和调休… through the real menus, the preview dialog and the store, and the notice line of the main
// window from 1 November.
#include "uWindowFixture.h"
#include "uWindowHelpers.h"
#include "ufrmOfficialImport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {
// A Saturday in November 2025: the State Council has announced 2026, and the shipped data holds it.
const QDateTime kNovember2025(QDate(2025, 11, 15), QTime(10, 0, 0));

// Acts on the preview once it is open and waiting in its own event loop; the test checks what was seen after the
// dialog has closed.
void WhenPreviewOpens(const std::function<void(TfrmOfficialImport*)>& act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<TfrmOfficialImport*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

template <typename T> T* In(QWidget* dialog, const QString& name) {
    return dialog->findChild<T*>(name);
}

// The table as text: one row a line, cells by " | "; a make-up day's weekday pick shows its choice.
QStringList TableText(QWidget* dialog) {
    auto* table = In<QTableWidget>(dialog, QStringLiteral("tblOfficial"));
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            if (auto* pick = qobject_cast<QComboBox*>(table->cellWidget(r, c)))
                cells << "[" + pick->currentText() + "]";
            else
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        }
        rows << cells.join(" | ");
    }
    return rows;
}

// The weekday pick of the make-up day on date (dates are shown as "yyyy-MM-dd 星期X").
QComboBox* PickOf(QWidget* dialog, const QString& date) {
    auto* table = In<QTableWidget>(dialog, QStringLiteral("tblOfficial"));
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 2) && table->item(r, 2)->text().startsWith(date))
            return qobject_cast<QComboBox*>(table->cellWidget(r, 3));
    return nullptr;
}

const QString kStored = QStringLiteral(
    "select (select group_concat(HolidayName || ' ' || BeginDate || '..' || EndDate, '|') from tb_Holiday) || '/' || "
    "(select group_concat(WorkdayName || ' ' || WorkDate || ' ' || AsWeekDay, '|') from tb_Workday)");
} // namespace

class TestOfficialImport : public QObject {
    Q_OBJECT

private slots:
    // From the notice to the bells: the person opens the import, sees 2026 in the preview, makes one make-up
    // Saturday follow Saturday's timetable, imports, and the notice goes; the bells of a make-up day follow.
    void nextYearIsImportedThroughThePreview() {
        TWindowFixture f{kNovember2025};
        f.AddPlan("每周定时播放", "周五放学", "周五", "16:30:00");
        f.AddPlan("每周定时播放", "周六兴趣班", "周六", "09:00:00");
        f.Show();
        auto* notice = f.Find<QLabel>("lblHolidayNotice");
        QVERIFY(notice->isVisible());
        QCOMPARE(static_cast<TElidedLabel*>(notice)->FullText(),
                 "尚未导入 2026 年的法定节假日和调休：在“☆排除节假日”页点右键，选“导入法定节假日和调休…”");
        f.Save(f.Window.get(), "official-notice.png");

        QString source;
        QString year;
        QStringList table;
        QString summary;
        WhenPreviewOpens([&](TfrmOfficialImport* dialog) {
            source = In<QLabel>(dialog, "lblOfficialSource")->text();
            year = In<QComboBox>(dialog, "cbbOfficialYear")->currentText();
            // This year's festivals are past; from 2026 on.
            auto* years = In<QComboBox>(dialog, "cbbOfficialYear");
            years->setCurrentIndex(years->findText("2026 年起"));
            PickOf(dialog, "2026-02-28")->setCurrentText("星期六");
            table = TableText(dialog);
            summary = In<QLabel>(dialog, "lblOfficialSummary")->text();
            TWindowFixture::Save(dialog, "official-preview.png");
            In<QPushButton>(dialog, "btnOfficialImport")->click();
        });
        f.Trigger("mniImportOfficialHoliday");
        QCOMPARE(source, "数据: 随程序提供的 chinese-days 1.5.7");
        QCOMPARE(year, "2025 年起");
        QCOMPARE(table, (QStringList{
                            "节假日 | 2026年元旦 | 2026-01-01 至 2026-01-03 (3 天) |  | 新增",
                            "调休上班日 | 2026年元旦调休上班 | 2026-01-04 星期日 | [星期五] | 新增",
                            "调休上班日 | 2026年春节调休上班 | 2026-02-14 星期六 | [星期五] | 新增",
                            "节假日 | 2026年春节 | 2026-02-15 至 2026-02-23 (9 天) |  | 新增",
                            "调休上班日 | 2026年春节调休上班 | 2026-02-28 星期六 | [星期六] | 新增",
                            "节假日 | 2026年清明 | 2026-04-04 至 2026-04-06 (3 天) |  | 新增",
                            "节假日 | 2026年劳动节 | 2026-05-01 至 2026-05-05 (5 天) |  | 新增",
                            "调休上班日 | 2026年劳动节调休上班 | 2026-05-09 星期六 | [星期二] | 新增",
                            "节假日 | 2026年端午 | 2026-06-19 至 2026-06-21 (3 天) |  | 新增",
                            "调休上班日 | 2026年国庆节调休上班 | 2026-09-20 星期日 | [星期二] | 新增",
                            "节假日 | 2026年中秋 | 2026-09-25 至 2026-09-27 (3 天) |  | 新增",
                            "节假日 | 2026年国庆节 | 2026-10-01 至 2026-10-07 (7 天) |  | 新增",
                            "调休上班日 | 2026年国庆节调休上班 | 2026-10-10 星期六 | [星期三] | 新增",
                        }));
        QCOMPARE(summary, "将导入节假日 7 个，调休上班日 6 个；已有或不导入 0 个。");
        QCOMPARE(f.Boxes->Texts("info"), QStringList{"导入节假日 7 个，调休上班日 6 个，跳过 0 个"});
        QVERIFY(f.Boxes->Texts("error").isEmpty());
        QCOMPARE(f.Window->Lists().FHolidayAdapter.RowCount(), 7);
        QCOMPARE(f.Window->Lists().FWorkdayAdapter.RowCount(), 6);
        QVERIFY(f.Folder.Dump(kStored).contains("2026年春节调休上班 2026-02-28 星期六"));
        QVERIFY(f.Folder.Dump(kStored).contains("2026年春节调休上班 2026-02-14 星期五"));
        QTRY_VERIFY(!notice->isVisible());

        // Saturday 14 February is worked as a Friday: the Friday bell rings, the Saturday one does not.
        f.Clock.Set(QDateTime(QDate(2026, 2, 14), QTime(8, 0, 0)));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 16:30:00 周五放学");
        // Saturday 28 February follows Saturday, as the person chose.
        f.Clock.Set(QDateTime(QDate(2026, 2, 28), QTime(8, 0, 0)));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 09:00:00 周六兴趣班");
    }

    // Again: everything shows as there already, nothing can be imported twice; cancelling writes nothing.
    void aSecondImportFindsEverythingThere() {
        TWindowFixture f{kNovember2025};
        f.AddWorkday("运动会补课", "2026-09-20", "星期四");
        f.Show();
        WhenPreviewOpens([](TfrmOfficialImport* dialog) {
            auto* years = In<QComboBox>(dialog, "cbbOfficialYear");
            years->setCurrentIndex(years->findText("2026 年起"));
            In<QPushButton>(dialog, "btnOfficialImport")->click();
        });
        f.Trigger("mniImportOfficialWorkday");
        QCOMPARE(f.Boxes->Texts("info"), QStringList{"导入节假日 7 个，调休上班日 5 个，跳过 1 个"});
        const QString before = f.Folder.Snapshot();

        bool importable = true;
        QStringList table;
        WhenPreviewOpens([&](TfrmOfficialImport* dialog) {
            auto* years = In<QComboBox>(dialog, "cbbOfficialYear");
            years->setCurrentIndex(years->findText("2026 年起"));
            importable = In<QPushButton>(dialog, "btnOfficialImport")->isEnabled();
            table = TableText(dialog);
            In<QPushButton>(dialog, "btnOfficialCancel")->click();
        });
        f.Trigger("mniImportOfficialHoliday");
        QVERIFY(!importable);
        QCOMPARE(table.size(), 13);
        QCOMPARE(table.filter(" | 已有，保留").size(), 12);
        QCOMPARE(table.filter("2026-09-20").at(0),
                 "调休上班日 | 2026年国庆节调休上班 | 2026-09-20 星期日 | 星期四 | "
                 "这一天已有调休上班日，保留它，不导入: 运动会补课 (按星期四, 已启用)");
        QCOMPARE(f.Folder.Snapshot(), before);
        QCOMPARE(f.Boxes->Texts("info").size(), 1);
    }

    // A file the person picks: a broken one is refused with a clear message and the preview keeps what it had;
    // the package's .ics is read, its make-up days on Monday since it cannot tell.
    void aPickedFile() {
        QTemporaryDir dir;
        const QString broken = dir.filePath("holidays.json");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"holidays\": {\"2027-02-30\": \"Spring Festival,春节,4\"}, \"workdays\": {}}");
        file.close();
        TWindowFixture f{kNovember2025};
        f.Show();
        const QString before = f.Folder.Snapshot();
        QString pickedFilter;
        QString picking = broken;
        f.Window->SetFileChooser([&](bool, const QString&, const QString&, const QString& filter) {
            pickedFilter = filter;
            return picking;
        });
        QString afterBroken;
        QString afterIcs;
        QStringList icsTable;
        WhenPreviewOpens([&](TfrmOfficialImport* dialog) {
            In<QPushButton>(dialog, "btnOfficialOpen")->click();
            afterBroken = In<QLabel>(dialog, "lblOfficialSource")->text();
            picking = QStringLiteral(VELTO_TEST_DATA_DIR "/chinese-days-2026.ics");
            In<QPushButton>(dialog, "btnOfficialOpen")->click();
            afterIcs = In<QLabel>(dialog, "lblOfficialSource")->text();
            icsTable = TableText(dialog);
            In<QPushButton>(dialog, "btnOfficialCancel")->click();
        });
        f.Trigger("mniImportOfficialHoliday");
        QCOMPARE(pickedFilter, "节假日数据 (*.json *.ics);;所有文件 (*)");
        QCOMPARE(f.Boxes->Texts("error"),
                 QStringList{"不是 chinese-days 的节假日数据 (JSON): \"holidays\" 中的 \"2027-02-30\" 不是日期 "
                             "(yyyy-MM-dd)\r文件: " +
                             broken});
        QCOMPARE(afterBroken, "数据: 随程序提供的 chinese-days 1.5.7");
        QCOMPARE(afterIcs, "数据: " VELTO_TEST_DATA_DIR "/chinese-days-2026.ics");
        QCOMPARE(icsTable.size(), 13);
        QCOMPARE(icsTable.filter("调休上班日 | ").size(), 6);
        QCOMPARE(icsTable.filter("| [星期一] |").size(), 6);
        QCOMPARE(f.Folder.Snapshot(), before);
        QVERIFY(f.Boxes->Texts("info").isEmpty());
    }

    // The notice from 1 November only, and only while next year has no official holiday.
    void theNoticeLine_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("holiday");
        QTest::addColumn<bool>("shown");
        QTest::newRow("31 October") << QDateTime(QDate(2026, 10, 31), QTime(23, 0)) << "" << false;
        QTest::newRow("1 November") << QDateTime(QDate(2026, 11, 1), QTime(7, 0)) << "" << true;
        QTest::newRow("a school holiday of next year")
            << QDateTime(QDate(2026, 11, 1), QTime(7, 0)) << "2027年寒假" << true;
        QTest::newRow("next year's 元旦 typed by hand")
            << QDateTime(QDate(2026, 12, 1), QTime(7, 0)) << "2027年元旦" << false;
    }
    void theNoticeLine() {
        QFETCH(QDateTime, now);
        QFETCH(QString, holiday);
        QFETCH(bool, shown);
        TWindowFixture f{now};
        if (!holiday.isEmpty())
            f.AddHoliday(holiday, "2027-01-01", "2027-01-01");
        f.Show();
        QCOMPARE(f.Find<QLabel>("lblHolidayNotice")->isVisible(), shown);
    }

    // The line comes at the change of day into November, with the window running.
    void theNoticeComesOnTheFirstOfNovember() {
        TWindowFixture f{QDateTime(QDate(2026, 10, 31), QTime(23, 59, 59))};
        f.Show();
        auto* notice = f.Find<QLabel>("lblHolidayNotice");
        QVERIFY(!notice->isVisible());
        f.Clock.Set(QDateTime(QDate(2026, 11, 1), QTime(0, 0, 1)));
        f.Window->tmrDateTimeTimer();
        QVERIFY(notice->isVisible());
        QVERIFY(static_cast<TElidedLabel*>(notice)->FullText().startsWith("尚未导入 2027 年的法定节假日和调休"));
    }
};

QTEST_MAIN(TestOfficialImport)
#include "tst_officialimport.moc"

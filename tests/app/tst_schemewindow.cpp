// Timetable schemes through the real main window: the pick list above the plan tabs, the 方案 column, the 作息方案
// window's commands, the plan editors' scheme, and the day preview and next-bell line following a switch.
#include "uWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include "uListViews.h"
#include "ufrmEditMaster.h"
#include "ufrmSchemes.h"

namespace {

QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList Column(const TVirtualTreeAdapter& list, TPlanCell cell) {
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row)
        texts << list.GetCell(cell, row);
    return texts;
}

QStringList Due(QWidget* preview) {
    QStringList names;
    auto* due = preview->findChild<QTreeWidget*>("vstDue");
    for (int i = 0; i < due->topLevelItemCount(); ++i)
        names << due->topLevelItem(i)->text(2);
    return names;
}

// Picks the item with this text, as a person's click on it does.
void Pick(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TestSchemeWindow : public QObject {
    Q_OBJECT

private slots:
    // A school that never makes a second scheme sees its plans as before, each in 默认方案.
    void oneSchemeLooksAsBefore() {
        TWindowFixture f;
        f.AddPlan("每天定时播放", "上课铃", "每天", "08:30:00");
        f.Show();
        auto* pick = f.Find<QComboBox>("cbbSchemePick");
        QCOMPARE(Items(pick), (QStringList{"全部方案", "默认方案"}));
        QCOMPARE(pick->currentText(), "全部方案");
        QCOMPARE(Column(f.Window->Lists().FDayAdapter, TPlanCell::Scheme), QStringList{"默认方案"});
        // The scheme's column stands right after the plan's name.
        QHeaderView* header = f.Find<QTreeView>("vstDay")->header();
        QCOMPARE(header->visualIndex(static_cast<int>(TPlanCell::Scheme)),
                 header->visualIndex(static_cast<int>(TPlanCell::PlanName)) + 1);
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 08:30:00 上课铃");
    }

    // Make a second scheme, copy it, switch with one click: the lists, the preview and the next-bell line follow.
    void aSecondSchemeACopyAndASwitch() {
        TWindowFixture f{QDateTime(QDate(2016, 3, 28), QTime(7, 0, 0))};
        f.AddPlan("每天定时播放", "上课铃", "每天", "08:30:00");
        f.AddPlan("每周定时播放", "周一升旗", "周一", "08:10:00");
        f.Show();
        f.Save(f.Window.get(), "schemes-main.png");
        auto* pick = f.Find<QComboBox>("cbbSchemePick");
        QTest::mouseClick(f.Find<QPushButton>("btnSchemes"), Qt::LeftButton);
        auto* schemes = f.Find<TfrmSchemes>("frmSchemes");
        QVERIFY(schemes->isVisible());
        QCOMPARE(schemes->windowTitle(), "作息方案");
        auto* list = schemes->findChild<QTreeWidget*>("vstSchemes");
        auto* hint = schemes->findChild<QLabel*>("lblMsg");
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(4), "2");

        // A second scheme: 冬季作息, disabled, for a range.
        schemes->findChild<QLineEdit*>("edtSchemeName")->setText("冬季作息");
        schemes->findChild<QCheckBox*>("chkSchemeEnabled")->setChecked(false);
        schemes->findChild<QCheckBox*>("chkSchemeRange")->setChecked(true);
        schemes->findChild<QDateEdit*>("deSchemeBegin")->setDate(QDate(2016, 3, 1));
        schemes->findChild<QDateEdit*>("deSchemeEnd")->setDate(QDate(2016, 4, 30));
        QTest::mouseClick(schemes->findChild<QPushButton*>("btnAddScheme"), Qt::LeftButton);
        QCOMPARE(hint->text(), "提示: 添加成功！");
        QCOMPARE(Items(pick), (QStringList{"全部方案", "默认方案", "冬季作息 (已禁用)"}));
        QCOMPARE(f.Folder.Dump("select * from tb_Scheme where ID = 2"), "2,冬季作息,已禁用,2016-03-01,2016-04-30");
        // The same name again is refused in the hint line.
        QTest::mouseClick(schemes->findChild<QPushButton*>("btnAddScheme"), Qt::LeftButton);
        QCOMPARE(hint->text(), "提示: 此方案名称已存在: 冬季作息");

        // A plan added while the pick list shows 冬季作息 goes there.
        Pick(pick, "冬季作息 (已禁用)");
        QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 0);
        f.Trigger("mniAddDay");
        auto* editor = f.Find<TfrmEditMaster>("frmEditDay");
        auto* scheme = editor->findChild<QComboBox*>("cbbScheme");
        QCOMPARE(scheme->currentText(), "冬季作息 (已禁用)");
        editor->findChild<QLineEdit*>("edtPlanName")->setText("上课铃");
        editor->findChild<QLineEdit*>("edtMusicUrl")->setText("/音乐/冬.mp3");
        editor->findChild<QComboBox*>("cbbBeginHour")->setCurrentText("08");
        editor->findChild<QComboBox*>("cbbEndHour")->setCurrentText("09");
        QTest::mouseClick(editor->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        // Names are unique within a scheme: 上课铃 of 默认方案 is another plan.
        QCOMPARE(editor->findChild<QLabel*>("lblMsg")->text(), "提示: 添加成功！");
        editor->close();
        QCOMPARE(Column(f.Window->Lists().FDayAdapter, TPlanCell::PlanName), QStringList{"上课铃"});
        QCOMPARE(Column(f.Window->Lists().FDayAdapter, TPlanCell::Scheme), QStringList{"冬季作息"});
        Pick(pick, "全部方案");
        QCOMPARE(Column(f.Window->Lists().FDayAdapter, TPlanCell::Scheme), (QStringList{"冬季作息", "默认方案"}));

        // 复制方案: the winter timetable as 考试周, disabled, with its plan.
        schemes->SelectScheme("2");
        schemes->CopyClick("考试周");
        QCOMPARE(hint->text(), "提示: 已复制为“考试周”（已禁用）");
        QCOMPARE(Items(pick), (QStringList{"全部方案", "默认方案", "冬季作息 (已禁用)", "考试周 (已禁用)"}));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 08:10:00 周一升旗");

        // One click: only 考试周 rings (its range is the winter's: today is in it).
        QCOMPARE(schemes->SelectedScheme(), "3");
        QTest::mouseClick(schemes->findChild<QPushButton*>("btnEnableOnly"), Qt::LeftButton);
        QCOMPARE(hint->text(), "提示: 只有“考试周”启用");
        QCOMPARE(Items(pick), (QStringList{"全部方案", "默认方案 (已禁用)", "冬季作息 (已禁用)", "考试周"}));
        f.Window->tmrDateTimeTimer();
        QCOMPARE(f.Window->NextBellLine(), "下一次播放: 今天 08:00:00 上课铃");
        f.Trigger("mniPreviewDay");
        auto* preview = f.Find<QWidget>("frmDayPreview");
        QCOMPARE(Due(preview), QStringList{"上课铃"});
        auto* notDue = preview->findChild<QTreeWidget*>("vstNotDue");
        QStringList reasons;
        for (int i = 0; i < notDue->topLevelItemCount(); ++i)
            reasons << notDue->topLevelItem(i)->text(2) + ":" + notDue->topLevelItem(i)->text(3);
        QCOMPARE(reasons, (QStringList{"上课铃:方案未启用: 冬季作息", "周一升旗:方案未启用: 默认方案",
                                       "上课铃:方案未启用: 默认方案"}));
        // The bell follows: at 08:00 the exam week's bell is queued, the others are not.
        f.Clock.Set(QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0)));
        f.Window->Checker().Tick();
        QCOMPARE(f.Window->Schedule().Queue().size(), size_t(1));
        QCOMPARE(f.Window->Schedule().Queue().front().Plan.SchemeID, "3");
        f.Save(f.Window.get(), "schemes-switched.png");
        f.Save(schemes, "schemes-window.png");

        // 删除方案 asks first; 否 keeps everything.
        f.Boxes->QueueAnswer(false);
        QTest::mouseClick(schemes->findChild<QPushButton*>("btnDeleteScheme"), Qt::LeftButton);
        QCOMPARE(f.Boxes->Texts("confirm"), QStringList{"确定删除方案“考试周”及其全部 1 个计划吗？"});
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Scheme"), "3");
        f.Boxes->QueueAnswer(true);
        QTest::mouseClick(schemes->findChild<QPushButton*>("btnDeleteScheme"), Qt::LeftButton);
        QCOMPARE(hint->text(), "提示: 已删除方案“考试周”及其 1 个计划");
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Plan where SchemeID = '3'"), "0");
        QCOMPARE(Items(pick), (QStringList{"全部方案", "默认方案 (已禁用)", "冬季作息 (已禁用)"}));
    }

    // With one scheme picked, the list menus' 全部 entries act on the plans shown, never on another scheme's.
    void theAllEntriesActOnTheSchemeShown() {
        TWindowFixture f;
        f.AddPlan("每天定时播放", "上课铃", "每天", "08:30:00");
        f.Folder.Exec("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values "
                      "('夏季作息','已启用','不限制','不限制')");
        f.AddPlan("每天定时播放", "午休", "每天", "12:00:00");
        f.AddPlan("每天定时播放", "放学", "每天", "16:00:00");
        f.Folder.Exec("update tb_Plan set SchemeID = '2' where PlanName <> '上课铃'");
        f.Show();
        Pick(f.Find<QComboBox>("cbbSchemePick"), "夏季作息");
        const QString plans = "select PlanName || ':' || Status from tb_Plan order by ID";
        f.Trigger("mniDisableAllDay");
        QCOMPARE(f.Folder.Dump(plans), "上课铃:已启用|午休:已禁用|放学:已禁用");
        f.Boxes->QueueAnswer(true);
        f.Trigger("mniDeleteAllDay");
        QVERIFY(f.Boxes->Texts("confirm").last().startsWith(
            "即将删除【每天定时播放】的全部计划（仅列表中显示的方案），删除后不能恢复！"));
        QCOMPARE(f.Folder.Dump(plans), "上课铃:已启用");
        // 全部方案: every plan of the kind again.
        Pick(f.Find<QComboBox>("cbbSchemePick"), "全部方案");
        f.Trigger("mniDisableAllDay");
        QCOMPARE(f.Folder.Dump(plans), "上课铃:已禁用");
    }

    // A pick list on a scheme that is then deleted shows all plans again.
    void aFilterOnADeletedSchemeShowsAll() {
        TWindowFixture f;
        f.AddPlan("每天定时播放", "上课铃", "每天", "08:30:00");
        f.Folder.Exec("insert into tb_Scheme (SchemeName, Status, BeginDate, EndDate) values "
                      "('夏季作息','已启用','不限制','不限制')");
        f.Show();
        auto* pick = f.Find<QComboBox>("cbbSchemePick");
        Pick(pick, "夏季作息");
        QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 0);
        QTest::mouseClick(f.Find<QPushButton>("btnSchemes"), Qt::LeftButton);
        auto* schemes = f.Find<TfrmSchemes>("frmSchemes");
        QCOMPARE(schemes->SelectedScheme(), "2");
        f.Boxes->QueueAnswer(true);
        schemes->DeleteClick();
        QCOMPARE(pick->currentText(), "全部方案");
        QCOMPARE(f.Window->Lists().FDayAdapter.RowCount(), 1);
    }
};

QTEST_MAIN(TestSchemeWindow)
#include "tst_schemewindow.moc"

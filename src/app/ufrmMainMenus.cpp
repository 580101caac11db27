// The context menus of the seven lists.
#include "ufrmMain.h"

#include "uListCommands.h"
#include "uListViews.h"
#include "uMenuHelper.h"
#include "uMessages.h"

#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>

// Builds the context menus of all seven lists and attaches each to its view. The views and pgcPlan
// must already exist, because their pointers go into the table and into PopupOn.
void TfrmMain::CreateMenus() {
    struct TPlanList {
        const char* Menu;
        const char* Suffix;
        QString Kind;
        QTreeView* List;
    };
    // The four plan lists share one loop. Each entry gives the menu's object name, the suffix for
    // the item names, the plan kind and the view.
    const TPlanList lists[] = {{"pmOnce", "Once", kPlanTypeOnce, vstOnce},
                               {"pmDay", "Day", kPlanTypeDay, vstDay},
                               {"pmWeek", "Week", kPlanTypeWeek, vstWeek},
                               {"pmMonth", "Month", kPlanTypeMonth, vstMonth}};
    for (const TPlanList& l : lists) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(l.Menu));
        // The suffix is added to every item name, for example "mniTest" + "Day" gives
        // "mniTestDay".
        const QString s = QString::fromLatin1(l.Suffix);
        const QString kind = l.Kind;
        // The lambdas below keep this adapter by reference. It belongs to FLists, which lives as
        // long as the window.
        TVirtualTreeAdapter& adapter = FLists.PlanAdapter(kind);
        QAction* test = Item(menu, QStringLiteral("mniTest") + s, QStringLiteral("试听"), 0, [this, &adapter] {
            // A negative focused row means no row is focused, and nothing is played.
            if (const int row = adapter.FocusedRow(); row >= 0)
                FPlayback.TestListen(adapter.GetCell(TPlanCell::MusicUrl, row));
        });
        menu->addSeparator();
        // The one-time list's add item is named mniNAddOnce, not mniAddOnce; tests and menus find it by that name.
        Item(menu, (kind == kPlanTypeOnce ? QStringLiteral("mniNAdd") : QStringLiteral("mniAdd")) + s,
             QStringLiteral("添加"), 1, [this, kind] { AddPlan(kind); });
        QAction* edit =
            Item(menu, QStringLiteral("mniEdit") + s, QStringLiteral("修改"), 2, [this, kind] { EditPlan(kind); });
        QAction* remove = Item(menu, QStringLiteral("mniDelete") + s, QStringLiteral("删除"), 3,
                               [kind, &adapter] { DeletePlans(kind, adapter, true); });
        menu->addSeparator();
        QAction* enable = Item(menu, QStringLiteral("mniEnable") + s, QStringLiteral("启用"), 4,
                               [&adapter] { SetPlanStatus(adapter, kStatusEnabled); });
        QAction* disable = Item(menu, QStringLiteral("mniDisable") + s, QStringLiteral("禁用"), 5,
                                [&adapter] { SetPlanStatus(adapter, kStatusDisabled); });
        menu->addSeparator();
        QAction* enableAll =
            Item(menu, QStringLiteral("mniEnableAll") + s, QStringLiteral("启用全部"), -1,
                 [this, kind, &adapter] { SetAllPlansStatus(kind, adapter, kStatusEnabled, FLists.SchemeFilter()); });
        QAction* disableAll =
            Item(menu, QStringLiteral("mniDisableAll") + s, QStringLiteral("禁用全部"), -1,
                 [this, kind, &adapter] { SetAllPlansStatus(kind, adapter, kStatusDisabled, FLists.SchemeFilter()); });
        QAction* removeAll = Item(menu, QStringLiteral("mniDeleteAll") + s, QStringLiteral("删除全部"), -1,
                                  [this, kind, &adapter] { DeletePlans(kind, adapter, false, FLists.SchemeFilter()); });
        // The one-time list leaves out the plans that have rung, which the 全部 entries act on as well.
        GreyWithoutRows(menu, adapter, {test, edit, remove, enable, disable},
                        kind == kPlanTypeOnce ? QList<QAction*>{} : QList<QAction*>{enableAll, disableAll, removeAll});
        if (kind == kPlanTypeOnce) {
            // The item toggles whether finished one-time plans show. aboutToShow sets the tick
            // from the current flag each time the menu opens, so it always matches FLists.
            QAction* showFinished = Item(menu, QStringLiteral("mniShowFinishedOnce"), QStringLiteral("显示已完成"), -1,
                                         [this] { FLists.SetShowFinishedOnce(!FLists.ShowFinishedOnce()); });
            showFinished->setCheckable(true);
            connect(menu, &QMenu::aboutToShow, showFinished,
                    [this, showFinished] { showFinished->setChecked(FLists.ShowFinishedOnce()); });
        }
        // The day preview item goes at the end of the menu, after everything else.
        AddPreviewItem(menu, s);
        // The menu opens on the list's viewport, the area that holds the rows.
        PopupOn(l.List, l.List->viewport(), menu);
        if (kind == kPlanTypeMonth) // the monthly menu belongs to the page control: the tab strip opens it too
            PopupOn(pgcPlan, pgcPlan, menu);
    }

    auto* pmHoliday = new QMenu(this);
    pmHoliday->setObjectName(QStringLiteral("pmHoliday"));
    TVirtualTreeAdapter& holidays = FLists.FHolidayAdapter;
    // The holiday menu has no 试听 item, so the row entries start with 修改.
    Item(pmHoliday, QStringLiteral("mniAddHoliday"), QStringLiteral("添加"), 1, [this] { AddHoliday(); });
    QAction* edit =
        Item(pmHoliday, QStringLiteral("mniEditHoliday"), QStringLiteral("修改"), 2, [this] { EditHoliday(); });
    QAction* remove = Item(pmHoliday, QStringLiteral("mniDeleteHoliday"), QStringLiteral("删除"), 3,
                           [&holidays] { DeleteHolidays(holidays, true); });
    pmHoliday->addSeparator();
    // The second argument of SetHolidayStatus is the state to set. The third is true for the
    // selected rows, as here, and false for all holidays, as in the 全部 items.
    QAction* enable = Item(pmHoliday, QStringLiteral("mniEnableHoliday"), QStringLiteral("启用"), 4,
                           [&holidays] { SetHolidayStatus(holidays, true, true); });
    QAction* disable = Item(pmHoliday, QStringLiteral("mniDisableHoliday"), QStringLiteral("禁用"), 5,
                            [&holidays] { SetHolidayStatus(holidays, false, true); });
    pmHoliday->addSeparator();
    QAction* enableAll = Item(pmHoliday, QStringLiteral("mniEnableAllHoliday"), QStringLiteral("启用全部"), -1,
                              [&holidays] { SetHolidayStatus(holidays, true, false); });
    QAction* disableAll = Item(pmHoliday, QStringLiteral("mniDisableAllHoliday"), QStringLiteral("禁用全部"), -1,
                               [&holidays] { SetHolidayStatus(holidays, false, false); });
    QAction* removeAll = Item(pmHoliday, QStringLiteral("mniDeleteAllHoliday"), QStringLiteral("删除全部"), -1,
                              [&holidays] { DeleteHolidays(holidays, false); });
    GreyWithoutRows(pmHoliday, holidays, {edit, remove, enable, disable}, {enableAll, disableAll, removeAll});
    AddPreviewItem(pmHoliday, QStringLiteral("Holiday"));
    PopupOn(vstHoliday, vstHoliday->viewport(), pmHoliday);
    // Builds the workday list's menu right after the holiday menu.
    CreateWorkdayMenu();

    auto* pmPlaying = new QMenu(this);
    pmPlaying->setObjectName(QStringLiteral("pmPlaying"));
    QAction* stop = Item(pmPlaying, QStringLiteral("mniStopThisPlan"), QStringLiteral("停止所选计划"), 5, [this] {
        // If no run is focused, the item does nothing.
        if (const std::optional<quint64> run = FLists.FocusedRun())
            FPlayback.StopRun(*run);
    });
    GreyWithoutRows(pmPlaying, FLists.FPlayingAdapter, {stop});
    PopupOn(vstPlaying, vstPlaying->viewport(), pmPlaying);

    auto* pmLog = new QMenu(this);
    pmLog->setObjectName(QStringLiteral("pmLog"));
    // ShowLog(true) shows only today's entries; ShowLog(false) shows the whole log.
    Item(pmLog, QStringLiteral("mniShowTodayLog"), QStringLiteral("显示今天运行日志"), 4,
         [this] { FRunLog.ShowLog(true); });
    Item(pmLog, QStringLiteral("mniShowAllLog"), QStringLiteral("显示全部运行日志"), 4,
         [this] { FRunLog.ShowLog(false); });
    Item(pmLog, QStringLiteral("mniDeleteAllLog"), QStringLiteral("删除全部运行日志"), 3,
         [this] { FRunLog.DeleteAllLog(); });
    PopupOn(vstLog, vstLog->viewport(), pmLog);
}

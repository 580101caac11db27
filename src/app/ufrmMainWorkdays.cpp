// The sixth tab ☆调休上班日: its list, context menu and editor, built like those of the holiday list.
#include "ufrmMain.h"

#include "uEditorContext.h"
#include "uGridTreeView.h"
#include "uMenuHelper.h"
#include "uMessages.h"
#include "uWorkdayCommands.h"
#include "uWorkdayList.h"
#include "uWorkdayStore.h"
#include "ufrmEditWorkday.h"

#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

// The list shows the rows of FLists.FWorkdayAdapter. An edit request goes through EditWorkday,
// which does nothing without a focused row, while an add request opens the editor empty; both run
// inside RunGuarded.
void TfrmMain::CreateWorkdayTab() {
    auto* list = new TGridTreeView(FLists.FWorkdayAdapter, pgcPlan);
    vstWorkday = list;
    vstWorkday->setObjectName(QStringLiteral("vstWorkday"));
    vstWorkday->setProperty("tabName", QStringLiteral("tbshtWorkday"));
    pgcPlan->addTab(vstWorkday, QStringLiteral("☆调休上班日"));
    connect(list, &TGridTreeView::EditRequested, this, [this] { RunGuarded([this] { EditWorkday(); }); });
    connect(list, &TGridTreeView::AddRequested, this, [this] { RunGuarded([this] { frmEditWorkday->ShowAdd(); }); });
}

// FocusedRow() below zero means no row has focus, and then no editor opens.
void TfrmMain::EditWorkday() {
    if (FLists.FWorkdayAdapter.FocusedRow() >= 0)
        frmEditWorkday->ShowEdit(FLists.FWorkdayAdapter, FLists.FWorkdayAdapter.FocusedRow());
}

// The lambdas hold a reference to FLists.FWorkdayAdapter, a member of this window. In each call
// the last argument is true for the items that act on the chosen rows and false for the 全部 items,
// which act on every row.
void TfrmMain::CreateWorkdayMenu() {
    auto* pmWorkday = new QMenu(this);
    pmWorkday->setObjectName(QStringLiteral("pmWorkday"));
    TVirtualTreeAdapter& workdays = FLists.FWorkdayAdapter;
    Item(pmWorkday, QStringLiteral("mniAddWorkday"), QStringLiteral("添加"), 1, [this] { frmEditWorkday->ShowAdd(); });
    QAction* edit =
        Item(pmWorkday, QStringLiteral("mniEditWorkday"), QStringLiteral("修改"), 2, [this] { EditWorkday(); });
    QAction* remove = Item(pmWorkday, QStringLiteral("mniDeleteWorkday"), QStringLiteral("删除"), 3,
                           [&workdays] { DeleteWorkdays(workdays, true); });
    pmWorkday->addSeparator();
    QAction* enable = Item(pmWorkday, QStringLiteral("mniEnableWorkday"), QStringLiteral("启用"), 4,
                           [&workdays] { SetWorkdayStatus(workdays, true, true); });
    QAction* disable = Item(pmWorkday, QStringLiteral("mniDisableWorkday"), QStringLiteral("禁用"), 5,
                            [&workdays] { SetWorkdayStatus(workdays, false, true); });
    pmWorkday->addSeparator();
    QAction* enableAll = Item(pmWorkday, QStringLiteral("mniEnableAllWorkday"), QStringLiteral("启用全部"), -1,
                              [&workdays] { SetWorkdayStatus(workdays, true, false); });
    QAction* disableAll = Item(pmWorkday, QStringLiteral("mniDisableAllWorkday"), QStringLiteral("禁用全部"), -1,
                               [&workdays] { SetWorkdayStatus(workdays, false, false); });
    QAction* removeAll = Item(pmWorkday, QStringLiteral("mniDeleteAllWorkday"), QStringLiteral("删除全部"), -1,
                              [&workdays] { DeleteWorkdays(workdays, false); });
    // The first group holds the actions that need chosen rows and the second holds the ones over
    // the whole list, matching the last argument above.
    GreyWithoutRows(pmWorkday, workdays, {edit, remove, enable, disable}, {enableAll, disableAll, removeAll});
    AddPreviewItem(pmWorkday, QStringLiteral("Workday"));
    PopupOn(vstWorkday, vstWorkday->viewport(), pmWorkday);
}

// The editor shares the window's editor context, whose ReloadWorkdayList refills the workday list
// from its adapter.
void TfrmMain::CreateWorkdayEditor() {
    FEditorContext->ReloadWorkdayList = [this] { FLists.FWorkdayAdapter.Reload(); };
    frmEditWorkday = new TfrmEditWorkday(*FEditorContext, this);
}

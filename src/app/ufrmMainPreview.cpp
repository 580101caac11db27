// The day preview window and the menu items that open it.
#include "ufrmMain.h"

#include "uMenuHelper.h"
#include "uMessages.h"
#include "ufrmDayPreview.h"

#include <QMenu>

void TfrmMain::AddPreviewItem(QMenu* menu, const QString& suffix) {
    menu->addSeparator();
    Item(menu, QStringLiteral("mniPreview") + suffix, QStringLiteral("查看某天的播放安排"), -1,
         [this] { frmDayPreview->ShowDay(); });
}

void TfrmMain::CreateScheduleViews() {
    frmDayPreview = new TfrmDayPreview(FState, FDeps.Clock, this);

    // Any change of a list the due rules read makes an open preview stale.
    for (TVirtualTreeAdapter* list : {&FState.FOnceAdapter, &FState.FDayAdapter, &FState.FWeekAdapter,
                                      &FState.FMonthAdapter, &FState.FHolidayAdapter, &FState.FWorkdayAdapter}) {
        const auto changed = [this] { ScheduleChanged(); };
        TGridModel* model = list->Model();
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [changed](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    // Hot-row and colour repaints change nothing that rings.
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                        changed();
                });
    }
}

void TfrmMain::ScheduleChanged() {
    if (frmDayPreview->isVisible())
        RunGuarded([this] { frmDayPreview->Refresh(); });
}

// Plans in and out through the list menus: the JSON plan file, holidays from an iCalendar file, the log as CSV.
#include "ufrmMain.h"

#include "uCalendarImport.h"
#include "uListViews.h"
#include "uMenuHelper.h"
#include "uMessages.h"
#include "uPlanTransfer.h"
#include "uWorkdayList.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>

namespace {
const QString kJsonFilter = QStringLiteral("计划文件 (*.json)");
} // namespace

void TfrmMain::CreateTransferItems() {
    if (!FChooseFile)
        FChooseFile = [this](bool save, const QString& caption, const QString& fileName, const QString& filter) {
            const QString start = QDir::home().filePath(fileName);
            return save ? QFileDialog::getSaveFileName(this, caption, start, filter)
                        : QFileDialog::getOpenFileName(this, caption, start, filter);
        };
    for (const char* suffix : {"Once", "Day", "Week", "Month"}) {
        auto* menu = findChild<QMenu*>(QStringLiteral("pm") + QLatin1String(suffix));
        menu->addSeparator();
        Item(menu, QStringLiteral("mniExportPlans") + QLatin1String(suffix), QStringLiteral("导出全部计划…"), -1,
             [this] { ExportAllPlans(); });
        Item(menu, QStringLiteral("mniImportPlans") + QLatin1String(suffix), QStringLiteral("导入计划…"), -1,
             [this] { ImportPlanFile(); });
    }
    for (const char* suffix : {"Holiday", "Workday"}) {
        auto* menu = findChild<QMenu*>(QStringLiteral("pm") + QLatin1String(suffix));
        menu->addSeparator();
        Item(menu, QStringLiteral("mniImportIcs") + QLatin1String(suffix), QStringLiteral("导入节假日日历 (.ics)…"), -1,
             [this] { ImportHolidayCalendar(); });
    }
    auto* pmLog = findChild<QMenu*>(QStringLiteral("pmLog"));
    pmLog->addSeparator();
    Item(pmLog, QStringLiteral("mniExportLog"), QStringLiteral("导出日志 (CSV)…"), -1, [this] { ExportLog(); });
}

void TfrmMain::ExportAllPlans() {
    const QString path = FChooseFile(true, QStringLiteral("导出全部计划"), QStringLiteral("计划.json"), kJsonFilter);
    if (path.isEmpty())
        return;
    if (const QString error = ExportPlans(path); !error.isEmpty())
        Messages().ShowError(error);
    else
        Messages().ShowInfo(QStringLiteral("已导出到: ") + path);
}

void TfrmMain::ImportPlanFile() {
    const QString path = FChooseFile(false, QStringLiteral("导入计划"), QString(), kJsonFilter);
    if (path.isEmpty())
        return;
    const TImportResult result = ImportPlans(path);
    if (!result.Error.isEmpty()) {
        Messages().ShowError(result.Error);
        return;
    }
    FScheduler.LoadAllPlans();
    FScheduler.LoadHolidays();
    FScheduler.LoadWorkdays();
    Messages().ShowInfo(result.Report());
}

void TfrmMain::ImportHolidayCalendar() {
    const QString path =
        FChooseFile(false, QStringLiteral("导入节假日日历"), QString(), QStringLiteral("iCalendar 日历 (*.ics)"));
    if (path.isEmpty())
        return;
    const TCalendarImport result = ImportCalendar(path);
    if (!result.Error.isEmpty()) {
        Messages().ShowError(result.Error);
        return;
    }
    FScheduler.LoadHolidays();
    FScheduler.LoadWorkdays();
    Messages().ShowInfo(result.Report());
}

void TfrmMain::ExportLog() {
    const QString path = FChooseFile(true, QStringLiteral("导出日志"), QStringLiteral("运行日志.csv"),
                                     QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    if (const QString error = ExportListCsv(FLists.FLogAdapter, path); !error.isEmpty())
        Messages().ShowError(error);
    else
        Messages().ShowInfo(QStringLiteral("已导出到: ") + path);
}

// Plans in and out through the list menus: the JSON plan file, holidays from an iCalendar file, the log as CSV.
#include "ufrmMain.h"

#include "ESQLiteException.h"
#include "uCalendarImport.h"
#include "uClock.h"
#include "uImportControl.h"
#include "uListViews.h"
#include "uMenuHelper.h"
#include "uMessages.h"
#include "uMusicCheck.h"
#include "uOffThread.h"
#include "uOfficialCalendar.h"
#include "uPlanTransfer.h"
#include "uWindowHelpers.h"
#include "uWorkdayList.h"
#include "ufrmOfficialImport.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {
const QString kJsonFilter = QStringLiteral("计划文件 (*.json)");

// Runs work on a thread of its own, with its own connections, while a progress box shows how far it is and
// offers 取消. The window's events go on meanwhile, and with them the timers that ring the bells: a long import
// never holds a bell. Returns once work has returned; false when it was cut short by the program quitting.
bool RunWithProgress(QWidget* parent, const QString& label, TImportControl& control,
                     const std::function<void()>& work) {
    QProgressDialog dialog(label, QStringLiteral("取消"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("dlgImportProgress"));
    dialog.setWindowTitle(QStringLiteral("导入"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&control] { control.Cancel(); });
    QTimer progress;
    progress.setInterval(100);
    QObject::connect(&progress, &QTimer::timeout, &dialog, [&dialog, &control] {
        if (control.Total() > 0 && !dialog.wasCanceled()) {
            dialog.setMaximum(control.Total());
            dialog.setValue(control.Done());
        }
    });
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued to this thread: quit arrives inside exec below, however soon work is done.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    progress.start();
    dialog.show();
    loop.exec();
    // The loop also ends when the program quits: the import then stops as if cancelled.
    const bool finished = thread->isFinished();
    if (!finished)
        control.Cancel();
    thread->wait();
    return finished;
}

// How long an import's report waits for the look at the new plans' music: a file share that hangs holds it no
// longer.
constexpr int kMusicCheckWaitMs = 3000;

// Lists the stored plans whose music cannot play in the result, looking at the files off the window's thread.
void CheckImportedMusic(TImportResult& result) {
    if (result.Added.empty())
        return;
    QEventLoop loop;
    std::optional<QStringList> lines;
    RunOffThread<QStringList>(
        &loop, [plans = result.Added] { return MusicProblemLines(plans, MusicProblem); },
        [&lines, &loop](QStringList found) {
            lines = std::move(found);
            loop.quit();
        });
    QTimer::singleShot(kMusicCheckWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (lines)
        result.MusicProblems = *lines;
    else
        result.MusicUnchecked = true;
}

// A failure to open the database on the worker thread becomes the import's error, never an exception that
// escapes the thread.
template <typename TResult> std::function<void()> Guarded(TResult& result, std::function<TResult()> work) {
    return [&result, work = std::move(work)] {
        try {
            result = work();
        } catch (const ESQLiteException& e) {
            result.Error = kImportFailed + e.Message();
        } catch (const std::exception& e) {
            result.Error = kImportFailed + QString::fromLocal8Bit(e.what());
        }
    };
}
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
        Item(menu, QStringLiteral("mniImportOfficial") + QLatin1String(suffix), QStringLiteral("导入法定节假日和调休…"),
             -1, [this] { ImportOfficialCalendar(); });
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
    TImportControl control;
    TImportResult result;
    if (!RunWithProgress(this, QStringLiteral("正在导入计划…"), control,
                         Guarded<TImportResult>(result, [&path, &control] { return ImportPlans(path, &control); })))
        return;
    if (result.Cancelled) {
        Messages().ShowInfo(kImportCancelled);
        return;
    }
    if (!result.Error.isEmpty()) {
        Messages().ShowError(result.Error);
        return;
    }
    FScheduler.LoadAllPlans();
    FScheduler.LoadHolidays();
    FScheduler.LoadWorkdays();
    CheckImportedMusic(result);
    Messages().ShowInfo(result.Report());
}

void TfrmMain::ImportHolidayCalendar() {
    const QString path =
        FChooseFile(false, QStringLiteral("导入节假日日历"), QString(), QStringLiteral("iCalendar 日历 (*.ics)"));
    if (path.isEmpty())
        return;
    // Read first, on the worker; the person sees what would be stored and says yes before anything is.
    const QDate today = FDeps.Clock.Now().date();
    TImportControl reading;
    TCalendarFile file;
    if (!RunWithProgress(this, QStringLiteral("正在读取日历文件…"), reading,
                         Guarded<TCalendarFile>(file, [&path, today] { return ReadCalendarFile(path, today); })))
        return;
    if (reading.Cancelled()) {
        Messages().ShowInfo(kImportCancelled);
        return;
    }
    if (!file.Error.isEmpty()) {
        Messages().ShowError(file.Error);
        return;
    }
    if (!file.Days.empty() && !Messages().ShowConfirm(CalendarSummary(file)))
        return;
    TImportControl storing;
    TCalendarImport result;
    if (!RunWithProgress(this, QStringLiteral("正在导入节假日和调休上班日…"), storing,
                         Guarded<TCalendarImport>(result, [&file, &storing] { return StoreCalendar(file, &storing); })))
        return;
    if (result.Cancelled) {
        Messages().ShowInfo(kImportCancelled);
        return;
    }
    if (!result.Error.isEmpty()) {
        Messages().ShowError(result.Error);
        return;
    }
    FScheduler.LoadHolidays();
    FScheduler.LoadWorkdays();
    Messages().ShowInfo(result.Report());
}

void TfrmMain::ImportOfficialCalendar() {
    const QDate today = FDeps.Clock.Now().date();
    // Reads a data file and sets it against the database, on the worker; false when the program quits meanwhile.
    const auto read = [today](QWidget* parent, const std::function<TOfficialCalendar()>& readFile,
                              TOfficialPreview& preview) {
        TImportControl reading;
        return RunWithProgress(parent, QStringLiteral("正在读取节假日数据…"), reading,
                               Guarded<TOfficialPreview>(preview, [&readFile] {
                                   TOfficialPreview p;
                                   p.Calendar = readFile();
                                   p.Error = p.Calendar.Error;
                                   if (p.Error.isEmpty())
                                       p.Rows = PlanOfficial(p.Calendar);
                                   return p;
                               }));
    };
    TOfficialPreview shipped;
    if (!read(
            this, [today] { return ReadShippedOfficial(today); }, shipped))
        return;
    TfrmOfficialImport* dialog = nullptr;
    const auto pick = [this, today, &read, &dialog]() -> std::optional<TOfficialPreview> {
        const QString path = FChooseFile(false, QStringLiteral("选择节假日数据文件"), QString(),
                                         QStringLiteral("节假日数据 (*.json *.ics);;所有文件 (*)"));
        if (path.isEmpty())
            return std::nullopt;
        TOfficialPreview picked;
        if (!read(
                dialog, [&path, today] { return ReadOfficialFile(path, today); }, picked))
            return std::nullopt;
        // A file that cannot be read changes nothing: the preview keeps what it showed.
        if (!picked.Error.isEmpty()) {
            Messages().ShowError(picked.Error);
            return std::nullopt;
        }
        return picked;
    };
    TfrmOfficialImport preview(this, today, pick);
    dialog = &preview;
    preview.SetPreview(std::move(shipped));
    if (preview.exec() != QDialog::Accepted)
        return;
    const std::vector<TOfficialRow> rows = preview.Rows();
    TImportControl storing;
    TCalendarImport result;
    if (!RunWithProgress(this, QStringLiteral("正在导入法定节假日和调休…"), storing,
                         Guarded<TCalendarImport>(result, [&rows, &storing] { return StoreOfficial(rows, &storing); })))
        return;
    if (result.Cancelled) {
        Messages().ShowInfo(kImportCancelled);
        return;
    }
    if (!result.Error.isEmpty()) {
        Messages().ShowError(result.Error);
        return;
    }
    FScheduler.LoadHolidays();
    FScheduler.LoadWorkdays();
    Messages().ShowInfo(result.Report());
}

void TfrmMain::CreateHolidayNotice() {
    // Above the plan tabs, under their tip: where a person looks at the plans and the holidays.
    auto* pnlPlan = findChild<QWidget*>(QStringLiteral("pnlPlan"));
    // One line: shortened in a narrow window, whole in its tooltip.
    lblHolidayNotice = new TElidedLabel(pnlPlan);
    lblHolidayNotice->setObjectName(QStringLiteral("lblHolidayNotice"));
    QFont font = lblHolidayNotice->font();
    font.setPixelSize(14);
    font.setBold(true);
    lblHolidayNotice->setFont(font);
    lblHolidayNotice->setStyleSheet(QStringLiteral("color: #b35900;"));
    lblHolidayNotice->hide();
    if (auto* layout = qobject_cast<QVBoxLayout*>(pnlPlan->layout()))
        layout->insertWidget(1, lblHolidayNotice);
}

void TfrmMain::UpdateHolidayNotice(const QDate& today) {
    const QString text = OfficialHolidayNotice(Schedule().Calendar().Holidays, today);
    lblHolidayNotice->SetFullText(text);
    lblHolidayNotice->setVisible(!text.isEmpty());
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

/*
 * Logs each ended run in tb_Log. LogRun queues the run with its end time and calls WritePending,
 * which writes every queued run, and with storeStatus the plan's new status, in one transaction. A
 * failure keeps the queue, marks the log unwritable and emits WriteStateChanged. CheckWritable
 * probes the database ahead of time, and ShowLog fills the list adapter from the table.
 */
#include "uRunLog.h"

#include "SqliteHelper.h"
#include "ESQLiteException.h"
#include "uClock.h"
#include "uMessages.h"
#include "uListViews.h"
#include "uVirtualTreeHelper.h"

const QString TRunLog::kTodayTip = QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
const QString TRunLog::kAllTip = QStringLiteral("↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");

TRunLog::TRunLog(TVirtualTreeAdapter& logAdapter, const TClock& clock, QObject* parent)
    : QObject(parent), FLogAdapter(logAdapter), FClock(clock) {}

namespace {
const QString kInsertLog =
    QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                   "MusicUrl, LimitBeginDate, LimitEndDate, Reason) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

TSqlParams LogParams(const QString& createTime, const TPlanRecord& p, const QString& outcome,
                     const QString& reason = {}) {
    // These eleven values follow the column order of kInsertLog, with reason last for the Reason
    // column.
    return {createTime, p.PlanType, outcome,          p.PlanName,     p.PlayDate, p.BeginTime,
            p.EndTime,  p.MusicUrl, p.LimitBeginDate, p.LimitEndDate, reason};
}
} // namespace

void TRunLog::AddLog(const TPlanRecord& p, const QString& outcome) {
    InsertRecord(kInsertLog, LogParams(FClock.Now().toString(kDateTimeFormat), p, outcome));
}

void TRunLog::LogRun(const TPlanRecord& plan, const QString& outcome, bool storeStatus, const QString& reason) {
    // The time is taken here, so a run written on a later retry still shows when it ended.
    FPending.push_back({FClock.Now().toString(kDateTimeFormat), plan, outcome, storeStatus, reason});
    WritePending();
}

bool TRunLog::WritePending() {
    if (FPending.empty())
        return true;
    QString error;
    try {
        error = RunInTransaction([this](TSQLiteDatabase& db) {
            for (const TPendingRun& run : FPending) {
                db.ExecSQL(kInsertLog, LogParams(run.CreateTime, run.Plan, run.Outcome, run.Reason));
                if (run.StoreStatus)
                    db.ExecSQL(QStringLiteral("update tb_Plan set Status = ? where ID = ?"),
                               {run.Outcome, run.Plan.ID});
            }
        });
    } catch (const ESQLiteException& e) {
        error = e.Message();
    }
    // The queue is cleared only when the whole batch went through; after a failure, every kept run
    // is tried again on the next call, oldest first.
    if (error.isEmpty())
        FPending.clear();
    SetWritable(error.isEmpty(), error);
    // Emitted on every try, since the pending count may have changed even when writability did
    // not.
    emit WriteStateChanged();
    return error.isEmpty();
}

bool TRunLog::CheckWritable() {
    QString error;
    try {
        TSQLiteDatabase db(AppFile(kDataDll), DatabaseKey());
        // Writes the file's first page and its journal, then rolls back: nothing changes.
        TSQLiteTransaction transaction(db);
        db.SetUserVersion(db.UserVersion());
    } catch (const ESQLiteException& e) {
        error = e.Message();
    }
    // Only a change of state is signalled, so a repeated check that gets the same result stays
    // quiet.
    const bool changed = FWritable != error.isEmpty();
    SetWritable(error.isEmpty(), error);
    if (changed)
        emit WriteStateChanged();
    return error.isEmpty();
}

void TRunLog::SetWritable(bool writable, const QString& error) {
    // Said when it starts, not at every retry: the window's line says it for as long as it lasts.
    if (FWritable && !writable)
        Messages().ShowError(QStringLiteral("数据库无法写入，运行日志暂存在内存中，稍后自动重试：\r") + error);
    FWritable = writable;
}

void TRunLog::ShowLog(bool today) {
    FLogTip = today ? kTodayTip : kAllTip;
    // The tip changes before the query runs, so it names the filter even if the list cannot be
    // filled.
    emit LogTipChanged(FLogTip);
    QString sql = QStringLiteral("select * from tb_Log");
    TSqlParams params;
    if (today) {
        // A date holds no "%" or "_", so the pattern matches exactly the day's times.
        sql += QStringLiteral(" where CreateTime like ?");
        params << QString(FClock.Now().date().toString(kDateFormat) + QLatin1Char('%'));
    }
    // Newest first, whether showing today's rows or all rows.
    sql += QStringLiteral(" order by CreateTime desc");
    FillRows(FLogAdapter, sql, params,
             {"ID", "CreateTime", "PlanType", "Status", "PlanName", "PlayDate", "BeginTime", "EndTime", "MusicUrl",
              "LimitBeginDate", "LimitEndDate", "Reason"});
}

void TRunLog::DeleteAllLog() {
    DeleteRecord(QStringLiteral("delete from tb_Log"));
    // Clears the list directly instead of querying the now-empty table again.
    FLogAdapter.Clear();
}

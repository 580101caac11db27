#include "uRunLog.h"

#include "SqliteHelper.h"
#include "uClock.h"
#include "uListViews.h"
#include "uVirtualTreeHelper.h"

const QString TRunLog::kTodayTip = QStringLiteral("↓ 今天运行日志 (筛选: 请在列表框中点击鼠标右键)");
const QString TRunLog::kAllTip = QStringLiteral("↓ 全部运行日志 (筛选: 请在列表框中点击鼠标右键)");

TRunLog::TRunLog(TVirtualTreeAdapter& logAdapter, const TClock& clock, QObject* parent)
    : QObject(parent), FLogAdapter(logAdapter), FClock(clock) {}

void TRunLog::AddLog(const TPlanRecord& p, const QString& outcome) {
    InsertRecord(
        QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, "
                       "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {FClock.Now().toString(kDateTimeFormat), p.PlanType, outcome, p.PlanName, p.PlayDate, p.BeginTime, p.EndTime,
         p.MusicUrl, p.LimitBeginDate, p.LimitEndDate});
}

void TRunLog::ShowLog(bool today) {
    FLogTip = today ? kTodayTip : kAllTip;
    emit LogTipChanged(FLogTip);
    QString sql = QStringLiteral("select * from tb_Log");
    TSqlParams params;
    if (today) {
        // A date holds no "%" or "_", so the pattern matches exactly the day's times.
        sql += QStringLiteral(" where CreateTime like ?");
        params << QString(FClock.Now().date().toString(kDateFormat) + QLatin1Char('%'));
    }
    sql += QStringLiteral(" order by CreateTime desc");
    FillRows(FLogAdapter, sql, params,
             {"ID", "CreateTime", "PlanType", "Status", "PlanName", "PlayDate", "BeginTime", "EndTime", "MusicUrl",
              "LimitBeginDate", "LimitEndDate"});
}

void TRunLog::DeleteAllLog() {
    DeleteRecord(QStringLiteral("delete from tb_Log"));
    FLogAdapter.Clear();
}

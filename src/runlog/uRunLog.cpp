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
    const QString now = FClock.Now().toString(kDateTimeFormat);
    const QString comma = QStringLiteral(",");
    InsertRecord(JoinSql({
        QStringLiteral(" insert into tb_Log (CreateTime, "),
        QStringLiteral(" PlanType, Status,"),
        QStringLiteral(" PlanName, PlayDate, "),
        QStringLiteral(" BeginTime, EndTime, "),
        QStringLiteral(" MusicUrl, "),
        QStringLiteral(" LimitBeginDate, LimitEndDate ) "),
        QStringLiteral(" values(") + QuotedStr(now) + comma,
        QuotedStr(p.PlanType) + comma + QuotedStr(outcome) + comma,
        QuotedStr(p.PlanName) + comma + QuotedStr(p.PlayDate) + comma,
        QuotedStr(p.BeginTime) + comma + QuotedStr(p.EndTime) + comma,
        QuotedStr(p.MusicUrl) + comma,
        QuotedStr(p.LimitBeginDate) + comma + QuotedStr(p.LimitEndDate) + QStringLiteral(")"),
    }));
}

void TRunLog::ShowLog(bool today) {
    FLogTip = today ? kTodayTip : kAllTip;
    emit LogTipChanged(FLogTip);
    QStringList lines{QStringLiteral(" select * "), QStringLiteral(" from tb_Log ")};
    if (today)
        lines << QStringLiteral(" where CreateTime like ") +
                     QuotedStr(FClock.Now().date().toString(kDateFormat) + QStringLiteral("%"));
    lines << QStringLiteral(" order by CreateTime desc ");
    const auto table = OpenQuery(JoinSql(lines));

    FillRows(FLogAdapter, *table,
             {"ID", "CreateTime", "PlanType", "Status", "PlanName", "PlayDate", "BeginTime", "EndTime", "MusicUrl",
              "LimitBeginDate", "LimitEndDate"});
}

void TRunLog::DeleteAllLog() {
    DeleteRecord(JoinSql({QStringLiteral(" delete from tb_Log ")}));
    FLogAdapter.Clear();
}

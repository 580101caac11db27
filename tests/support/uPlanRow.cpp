/*
 * Builds a single multi-row INSERT into tb_Plan from test plan rows, quoting all ten fields with
 * QuotedStr in the table's column order.
 */
#include "uSqlLiteral.h"
#include "uPlanRow.h"

#include "uRecords.h"

#include <QStringList>

QString InsertPlansSql(const QList<TPlanRow>& rows) {
    QStringList values;
    for (const TPlanRow& r : rows) {
        // Each row becomes "(v1,...,v10)". The field order here must match the column list below,
        // or values land in the wrong columns.
        values << QLatin1Char('(') +
                      QStringList{QuotedStr(r.PlanType), QuotedStr(r.Status),         QuotedStr(r.PlanName),
                                  QuotedStr(r.PlayDate), QuotedStr(r.BeginTime),      QuotedStr(r.EndTime),
                                  QuotedStr(r.MusicUrl), QuotedStr(r.LimitBeginDate), QuotedStr(r.LimitEndDate),
                                  QuotedStr(r.SchemeID)}
                          .join(QLatin1Char(',')) +
                      QLatin1Char(')');
    }
    // An empty list leaves nothing after "values ".
    return QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                          "LimitBeginDate, LimitEndDate, SchemeID) values ") +
           values.join(QLatin1Char(','));
}

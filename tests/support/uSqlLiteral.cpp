/*
 * Turns text into SQL string literals, one at a time or as a parenthesised comma-separated list.
 */
#include "uSqlLiteral.h"

QString QuotedStr(const QString& value) {
    QString out = value;
    // Doubling inner quotes turns it's into 'it''s', still one literal.
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString QuotedList(const QStringList& values) {
    QStringList quoted;
    for (const QString& value : values)
        quoted << QuotedStr(value);
    return QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

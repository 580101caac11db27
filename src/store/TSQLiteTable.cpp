/*
 * Reads values out of a query result held in memory. FieldValByNameAsString finds the column with
 * FieldIndex and passes it to FieldValByIndexAsString, which turns the current row's value into
 * text according to the column's kind.
 */
#include "TSQLiteTable.h"

#include "ESQLiteException.h"

QString TSQLiteTable::FieldValByNameAsString(const QString& fieldName) const {
    return FieldValByIndexAsString(FieldIndex(fieldName));
}

int TSQLiteTable::FieldIndex(const QString& fieldName) const {
    // The row check comes before the name search, so a result with no rows reports every name as
    // not found.
    if (FRows.empty())
        throw ESQLiteException(QStringLiteral("Field ") + fieldName + QStringLiteral(" Not found. Empty dataset"));
    for (int i = 0; i < ColumnCount(); ++i)
        if (FNames[static_cast<size_t>(i)].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    throw ESQLiteException(QStringLiteral("Field not found in dataset: ") + fieldName);
}

QString TSQLiteTable::FieldValByIndexAsString(int column) const {
    if (Eof())
        throw ESQLiteException(QStringLiteral("Table is at End of File"));
    const TValue& value = FRows[static_cast<size_t>(FRow)][static_cast<size_t>(column)];
    // The column's kind decides the text. A value of another type, null included, gives "0" for
    // Integer and Real and empty text for Blob and Text.
    switch (FKinds[static_cast<size_t>(column)]) {
    case TColumnKind::Integer:
        if (const auto* i = std::get_if<qint64>(&value))
            return QString::number(*i);
        return QStringLiteral("0");
    case TColumnKind::Real:
        if (const auto* d = std::get_if<double>(&value))
            return QString::number(*d, 'g', 15);
        return QStringLiteral("0");
    case TColumnKind::Blob:
        if (const auto* b = std::get_if<QByteArray>(&value))
            return QString::fromUtf8(*b);
        return {};
    // Date and DateTime columns always give empty text, whatever value they hold.
    case TColumnKind::Date:
    case TColumnKind::DateTime:
        return {};
    case TColumnKind::Text:
        if (const auto* s = std::get_if<QString>(&value))
            return *s;
        return {};
    }
    return {};
}

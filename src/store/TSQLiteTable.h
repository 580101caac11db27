#pragma once

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

// The whole result of one query, read into memory; it needs no open connection.
class TSQLiteTable {
public:
    enum class TColumnKind { Integer, Real, Blob, Date, DateTime, Text };
    using TValue = std::variant<std::monostate, qint64, double, QByteArray, QString>;

    int Count() const { return static_cast<int>(FRows.size()); }
    // True when the current row has passed the last one (at once for an empty result).
    bool Eof() const { return FRow >= Count(); }
    void Next() {
        if (!Eof())
            ++FRow;
    }
    int ColumnCount() const { return static_cast<int>(FNames.size()); }
    // The value of the named column (letter case ignored) in the current row, as text.
    QString FieldValByNameAsString(const QString& fieldName) const;
    // The position of the named column (letter case ignored), with the errors of FieldValByNameAsString.
    int FieldIndex(const QString& fieldName) const;
    // The value by column position, with the rules of FieldValByNameAsString.
    QString FieldValByIndexAsString(int column) const;

private:
    friend class TSQLiteDatabase;

    std::vector<QString> FNames;
    std::vector<TColumnKind> FKinds;
    std::vector<std::vector<TValue>> FRows;
    int FRow = 0;
};

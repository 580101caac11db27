#include "uTestFolder.h"

#include "ESQLiteException.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uAppFile.h"
#include "uCreateDatabase.h"

#include <QDir>
#include <QTest>

TTestFolder::TTestFolder(bool withDatabase) {
    QDir(FDir.path()).mkpath(QStringLiteral("Data"));
    if (withDatabase) {
        const QString problem = CreateDatabase(DataFile(), DatabaseKey());
        if (!problem.isEmpty())
            qFatal("cannot create test database: %s", qPrintable(problem));
    }
    SetAppFolder(FDir.path());
}

TTestFolder::~TTestFolder() {
    SetAppFolder(QString());
}

void TTestFolder::Exec(const QString& sql) const {
    TSQLiteDatabase db(DataFile(), DatabaseKey());
    db.ExecSQL(sql);
}

QString TTestFolder::Dump(const QString& sql) const {
    TSQLiteDatabase db(DataFile(), DatabaseKey());
    auto table = db.GetTable(sql);
    QStringList rows;
    for (; !table->Eof(); table->Next()) {
        QStringList cells;
        for (int c = 0; c < table->ColumnCount(); ++c)
            cells << table->FieldValByIndexAsString(c);
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

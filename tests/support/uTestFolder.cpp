/*
 * Builds a temporary program folder with a Data subfolder and, if asked, a new database in it, and
 * registers the folder through SetAppFolder until the destructor clears it. Exec and Dump each
 * open their own connection to the file. Snapshot renders the whole database as text through Dump.
 */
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
        // Without its database the test cannot go on, so this aborts the run.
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
    // Cells join with commas and rows with bars, so rows (1,a) and (2,b) give "1,a|2,b".
    return rows.join(QLatin1Char('|'));
}

QString TTestFolder::Snapshot() const {
    QStringList parts{Dump(QStringLiteral("PRAGMA user_version")),
                      Dump(QStringLiteral("select type || ' ' || name || ': ' || ifnull(sql, '') from sqlite_master "
                                          "order by type, name"))};
    const QStringList tables =
        Dump(QStringLiteral("select name from sqlite_master where type = 'table' order by name")).split(u'|');
    for (const QString& table : tables)
        parts << table + QStringLiteral(": ") +
                     Dump(QStringLiteral("select * from ") + table + QStringLiteral(" order by 1"));
    return parts.join(QLatin1Char('\n'));
}

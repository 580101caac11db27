#pragma once

#include <QByteArray>
#include <QString>

// Creates the encrypted database with its tables at path, at the latest schema version (kSchemaVersion). Refuses an
// existing file that holds data; an empty one is replaced. A failure leaves no file behind. Returns an empty text on
// success, otherwise the reason.
QString CreateDatabase(const QString& path, const QByteArray& key);

// For the program's first start: creates the folder of path when it is missing, then the database when path
// holds none (missing, or an empty file). A file that holds data is left alone, whatever it holds: when it
// cannot be read, the store says so at its first statement.
// Returns an empty text when a database is there (made now or before), otherwise the reason.
QString EnsureDatabase(const QString& path, const QByteArray& key);

// The program's start: EnsureDatabase, then the upgrade to the latest schema version. Shows what went wrong in an
// error box. Gives false when the program must not run on the file: one made by a newer version (left untouched),
// or one whose upgrade failed. A file that cannot be read at all is left to the first statement to report, as
// every other database error is.
bool PrepareDatabaseAtStart(const QString& path, const QByteArray& key);

#pragma once

#include <QByteArray>
#include <QString>

// Creates the encrypted database with its three tables at path. Refuses an existing file that holds data; an
// empty one is replaced. A failure leaves no file behind.
// Returns an empty text on success, otherwise the reason.
QString CreateDatabase(const QString& path, const QByteArray& key);

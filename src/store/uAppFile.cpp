/*
 * Builds file paths under the program's folder, or under the folder that SetAppFolder stored.
 * AppFile adds a missing "/" and turns backslashes into slashes.
 */
#include "uAppFile.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString gFolder;
}

QString AppFile(const QString& fileName) {
    QString folder = gFolder.isEmpty() ? QCoreApplication::applicationDirPath() : gFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder + name;
}

void SetAppFolder(const QString& folder) {
    gFolder = folder;
}

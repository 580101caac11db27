#include "uAppFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString gFolder;

QString SameFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}
} // namespace

QString AppFile(const QString& fileName) {
    // Decided once: a program that created its Data folder in the user's folder must not move it beside
    // itself later (or back), whatever happens to its own folder meanwhile.
    static const QString chosen = DataRoot(QCoreApplication::applicationDirPath(), InstalledProgramFolder());
    QString folder = gFolder.isEmpty() ? chosen : gFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder + name;
}

void SetAppFolder(const QString& folder) {
    gFolder = folder;
}

QString DataRoot(const QString& programFolder, const QString& installedFolder) {
    const QString folder = SameFolder(programFolder);
    if (QFileInfo(folder + QStringLiteral("/Data")).isDir())
        return folder;
    if (folder != SameFolder(installedFolder) && QFileInfo(folder).isWritable())
        return folder;
    return UserDataRoot();
}

QString UserDataRoot() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/veltoTimingPlayMusic"));
}

QString InstalledProgramFolder() {
    return QStringLiteral(VELTO_INSTALL_BINDIR);
}

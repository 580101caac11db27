/*
 * Decides where the program's Data folder lives and creates its files there with owner-only
 * rights. AppFile joins a relative name onto the folder DataRoot chose at the first call, or onto
 * one set by SetAppFolder. DataRoot prefers the program's own folder for portable or build copies
 * and falls back to the user's XDG data folder. MakeDataFolder and OpenDataFile then create the
 * folder and the files in it.
 */
#include "uAppFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Empty unless SetAppFolder set it; when set, it wins over the folder chosen at the first call.
QString gFolder;

// Makes two spellings of one folder comparable: "/opt/x/../bin/" gives "/opt/bin".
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
    // For example "Data\\error.log" on folder "/home/a/.local/share/veltoTimingPlayMusic" gives
    // ".../veltoTimingPlayMusic/Data/error.log".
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
    // A writable folder that is not the install folder counts as portable even before its Data
    // folder exists.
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

bool MakeDataFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir().mkpath(info.absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // The umask can only remove bits from mkdir's 0700, so chmod sets the mode exactly; a folder
    // that already exists makes mkdir fail and keeps its mode.
    if (mkdir(native.constData(), 0700) == 0)
        chmod(native.constData(), 0700);
    return QFileInfo(path).isDir();
}

int OpenDataFile(const QString& path, int flags) {
    const QByteArray native = QFile::encodeName(path);
    const int common = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags;
    // O_EXCL makes this fail when anything, a symbolic link included, is already at path, so only
    // a file this call made gets fchmod.
    const int made = open(native.constData(), common | O_CREAT | O_EXCL, 0600);
    if (made >= 0) {
        fchmod(made, 0600); // the umask may have taken the owner's rights
        return made;
    }
    // An existing file is opened without O_CREAT, and O_NOFOLLOW makes that fail on a symbolic
    // link; any other create failure gives -1 with its errno.
    return errno == EEXIST ? open(native.constData(), common) : -1;
}

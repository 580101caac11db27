/*
 * Creates and removes the XDG autostart entry that starts the program at log-on. AutostartFolder
 * resolves the config home and AutostartFilePath adds "<name>.desktop" to it. WriteAutostart
 * creates that folder, quotes the program path through DesktopExecArgument and writes the entry in
 * a single commit. DeleteAutostart removes the same path.
 */
#include "uAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString ProgramFilePath() {
    return QCoreApplication::applicationFilePath();
}

QString AutostartFolder() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is treated like an unset one, so the entry never lands in a folder that
    // depends on the current directory.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart");
}

QString AutostartFilePath(const QString& name) {
    return AutostartFolder() + u'/' + name + QStringLiteral(".desktop");
}

QString DesktopExecArgument(const QString& programPath) {
    // Quoting rule: inside double quotes, " ` $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    // Example: /opt/a$b becomes "/opt/a\$b" after this loop, and "/opt/a\\$b" after the escape
    // pass below doubles the backslash.
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // A literal % would start a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    // The string-value escapes are undone before the quoting, so they go on last.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case u'\\':
            value += QStringLiteral("\\\\");
            break;
        case u'\n':
            value += QStringLiteral("\\n");
            break;
        case u'\t':
            value += QStringLiteral("\\t");
            break;
        case u'\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

bool WriteAutostart(const QString& name, const QString& programPath) {
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
    // stops the write.
    if (!QDir().mkpath(AutostartFolder()))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(name, DesktopExecArgument(programPath));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry whole.
    QSaveFile file(AutostartFilePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool DeleteAutostart(const QString& name) {
    const QString path = AutostartFilePath(name);
    // A path that no longer exists also counts as success, so removing an absent entry returns
    // true.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

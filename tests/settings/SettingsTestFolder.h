#pragma once

#include "uAppFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// One test's own world: a program folder with an empty Data folder (AppFile points there) and a
// config home for the autostart entry (XDG_CONFIG_HOME points there). Both go back on destruction.
class TSettingsTestFolder {
public:
    TSettingsTestFolder()
        : FOldConfigHome(qgetenv("XDG_CONFIG_HOME")), FHadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        QDir(FDir.path()).mkpath(QStringLiteral("Data"));
        SetAppFolder(FDir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path(QStringLiteral("config"))));
    }
    ~TSettingsTestFolder() {
        SetAppFolder({});
        if (FHadConfigHome)
            qputenv("XDG_CONFIG_HOME", FOldConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TSettingsTestFolder(const TSettingsTestFolder&) = delete;
    TSettingsTestFolder& operator=(const TSettingsTestFolder&) = delete;

    QString Path(const QString& relative) const { return FDir.path() + u'/' + relative; }
    QString ConfigPath() const { return Path(QStringLiteral("Data/Config.ini")); }
    QString AutostartEntry() const { return Path(QStringLiteral("config/autostart/veltoTimingPlayMusic.desktop")); }

    static bool WriteFile(const QString& path, const QByteArray& data) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The lines of a text file without their line endings.
    static QStringList ReadLines(const QString& path) {
        QStringList lines = QString::fromUtf8(ReadFile(path)).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        return lines;
    }

private:
    QTemporaryDir FDir;
    QByteArray FOldConfigHome;
    bool FHadConfigHome;
};

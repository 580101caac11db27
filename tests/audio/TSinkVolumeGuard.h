#pragma once

#include "../support/uPactl.h"

#include <QRegularExpression>
#include <QStringList>

// Puts the default sink's volume back as it was, raw levels and all (above 100 % too), when the scope ends,
// also when the test fails half-way: the next test hears the sink at the level it expects.
class TSinkVolumeGuard {
public:
    TSinkVolumeGuard() : FLevels(Levels()) {}
    ~TSinkVolumeGuard() {
        if (!FLevels.isEmpty())
            Pactl(QStringList{QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@")} + FLevels);
    }
    TSinkVolumeGuard(const TSinkVolumeGuard&) = delete;
    TSinkVolumeGuard& operator=(const TSinkVolumeGuard&) = delete;

    // The raw level of each channel of a sink (the default one unless named), as the server reports them; empty
    // without a server.
    static QStringList Levels(const QString& sink = QStringLiteral("@DEFAULT_SINK@")) {
        QByteArray out;
        if (!Pactl({QStringLiteral("get-sink-volume"), sink}, &out))
            return {};
        QStringList levels;
        static const QRegularExpression level(QStringLiteral("[a-z][a-z0-9-]*: (\\d+) /"));
        for (auto it = level.globalMatch(QString::fromUtf8(out)); it.hasNext();)
            levels << it.next().captured(1);
        return levels;
    }

private:
    QStringList FLevels;
};

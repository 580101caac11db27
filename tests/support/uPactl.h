#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// Runs pactl against the sound server of the environment; false when it fails or takes longer than 5 s.
inline bool Pactl(const QStringList& args, QByteArray* output = nullptr) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return false;
    if (output)
        *output = pactl.readAllStandardOutput();
    return true;
}

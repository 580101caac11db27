#pragma once

#include "uPactl.h"

#include <QString>
#include <QStringList>

// A second null sink on the private sound server, for the tests of the output choice. Other tests share the
// server, so the sink's module is unloaded when this goes out of scope, however the test ends.
class TExtraSink {
public:
    TExtraSink(const QString& name, const QString& description) : FName(name) {
        QByteArray out;
        // The server's own argument syntax: the property list is one quoted value holding a quoted description.
        if (Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=") + name, QStringLiteral("rate=44100"), QStringLiteral("channels=2"),
                   QStringLiteral("sink_properties='device.description=\"%1\"'").arg(description)},
                  &out))
            FModule = QString::fromUtf8(out).trimmed();
    }
    ~TExtraSink() { Unload(); }
    TExtraSink(const TExtraSink&) = delete;
    TExtraSink& operator=(const TExtraSink&) = delete;

    bool Loaded() const { return !FModule.isEmpty(); }
    const QString& Name() const { return FName; }
    QByteArray Monitor() const { return (FName + QStringLiteral(".monitor")).toUtf8(); }
    // The output goes away now, as an unplugged one does.
    bool Unload() {
        if (FModule.isEmpty())
            return false;
        const bool done = Pactl({QStringLiteral("unload-module"), FModule});
        FModule.clear();
        return done;
    }

private:
    QString FName;
    QString FModule;
};

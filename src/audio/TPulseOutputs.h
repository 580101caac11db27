#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TPulseConnection;

// One output of the sound server: the name it is chosen and saved by, and the text a person recognises it by.
struct TOutputDevice {
    QString Name;
    QString Description;
};

// The sound server's outputs (sinks) in the server's order. Empty when no server answers; the wait is bounded by
// TPulseConnection::kTimeout for the connection and again for the answer.
QList<TOutputDevice> ListOutputDevices();

// The output that the player and the device volume are to use. An output that is not there (unplugged, its
// module unloaded) gives way to the server's default output, with one warning per output name: a bell rings
// every few minutes, and each one must not repeat the same line. Seen again, the name may be warned about anew.
class TOutputChoice {
public:
    void SetDevice(const QString& name) { FDevice = name.trimmed(); }
    const QString& Device() const { return FDevice; }
    // With the connection's lock held and the connection up: the sink name to hand to the server, empty for the
    // default output.
    QByteArray SinkName(TPulseConnection& connection) const;

private:
    QString FDevice;
};

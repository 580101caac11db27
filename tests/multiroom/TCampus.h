#pragma once

#include "../audio/TSinkRecorder.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <array>

// The campus of scripts/multiroom-demo.sh (bell machine, snapserver, two rooms and the program with a plan due a
// few seconds ahead), started under a temporary folder and stopped by its pids however the caller ends. Records
// the bell machine's pipe sink and both rooms from the moment the servers are up.
class TCampus {
public:
    // Where the demo script is and where the program was built.
    TCampus(QString script, QString binDir);
    ~TCampus();
    TCampus(const TCampus&) = delete;
    TCampus& operator=(const TCampus&) = delete;

    // Names the first tool of the campus that is not installed; empty when all are.
    static QString MissingTool();

    // Starts it all with the plan `inSeconds` ahead (and Snapcast's buffer at bufferMs, or the script's default
    // when 0) and connects the three recorders; false with Error() set.
    bool Start(int inSeconds, int bufferMs = 0);
    QString Error() const { return FError; }
    // The script's figures: SNAP_BUFFER, OUTPUT_DELAY, PLAN_BEGIN, the servers and ports.
    QString Value(const QString& key) const { return FValues.value(key); }
    qint64 BeginMs() const { return Value(QStringLiteral("PLAN_BEGIN")).toLongLong() * 1000; }

    enum TPlace { kBell = 0, kRoom1 = 1, kRoom2 = 2 };
    static constexpr int kPlaces = 3;
    static const char* PlaceName(int place);
    const TSinkRecorder& Recorder(int place) const { return FRecorders[size_t(place)]; }

    // Waits until every place has heard a sound and then 300 ms of silence; false after timeoutMs.
    bool WaitForSoundToEnd(int timeoutMs) const;
    // When a place first heard sound after its recording began, as wall-clock ms since the epoch; NaN if never.
    double FirstSoundMs(int place) const;
    // How long a place heard sound, in ms.
    int HeardMs(int place) const;

private:
    QString FScript;
    QString FBinDir;
    QTemporaryDir FDir;
    bool FStarted = false;
    QString FError;
    QMap<QString, QString> FValues;
    std::array<TSinkRecorder, kPlaces> FRecorders;
};

#pragma once

#include <QObject>
#include <QTimer>

class TClock;

// A repeating timer whose ticks fall just after the start of each slot of the clock's second (three slots for
// a third of a second, one for a whole second). It is re-aimed at every tick, so it never drifts.
class TAlignedTimer : public QObject {
    Q_OBJECT

public:
    TAlignedTimer(const TClock& clock, int slotsPerSecond, QObject* parent = nullptr);
    void Start();
    void Stop();
    bool IsActive() const { return FActive; }
    // Milliseconds from msOfSecond to the next tick (at least a quarter of a slot away).
    int DelayFrom(int msOfSecond) const;

signals:
    void Timeout();

private:
    void Aim();

    const TClock& FClock;
    int FSlotsPerSecond;
    bool FActive = false;
    QTimer FTimer;
};

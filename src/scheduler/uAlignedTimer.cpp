#include "uAlignedTimer.h"

#include "uClock.h"

namespace {
// Ticks land this long after a slot starts, so that "now" reads the new slot's second even with a
// slightly early wake-up.
constexpr int kTickOffsetMs = 2;
} // namespace

TAlignedTimer::TAlignedTimer(const TClock& clock, int slotsPerSecond, QObject* parent)
    : QObject(parent), FClock(clock), FSlotsPerSecond(slotsPerSecond) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        Aim();
        emit Timeout();
    });
}

void TAlignedTimer::Start() {
    if (FActive)
        return;
    FActive = true;
    Aim();
}

void TAlignedTimer::Stop() {
    FActive = false;
    FTimer.stop();
}

int TAlignedTimer::DelayFrom(int msOfSecond) const {
    const int minimumGap = 1000 / FSlotsPerSecond / 4;
    for (int slot = 0; slot <= FSlotsPerSecond * 2; ++slot) {
        // Slot starts at 0, 334, 667 ms for thirds (rounded up so a tick never lands in the slot before).
        const int start = (slot * 1000 + FSlotsPerSecond - 1) / FSlotsPerSecond + kTickOffsetMs;
        if (start - msOfSecond >= minimumGap)
            return start - msOfSecond;
    }
    return 1000 / FSlotsPerSecond;
}

void TAlignedTimer::Aim() {
    if (FActive)
        FTimer.start(DelayFrom(FClock.Now().time().msec()));
}

#pragma once

#include "uClock.h"

#include <QDateTime>

// A clock that stands still until told otherwise.
class TFixedClock final : public TClock {
public:
    explicit TFixedClock(QDateTime now = {}) : FNow(std::move(now)) {}
    QDateTime Now() const override { return FNow; }
    void Set(const QDateTime& now) { FNow = now; }
    void AddMSecs(qint64 ms) { FNow = FNow.addMSecs(ms); }

private:
    QDateTime FNow;
};

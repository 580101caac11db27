#pragma once

#include <QDateTime>

// The only way the program reads the current local date and time, so tests can set it.
class TClock {
public:
    virtual ~TClock() = default;
    virtual QDateTime Now() const = 0;
};

class TSystemClock final : public TClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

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

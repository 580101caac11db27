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

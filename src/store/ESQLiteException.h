#pragma once

#include <QString>

#include <stdexcept>

// An error of the database layer, carrying the text shown to the user and the engine's result code (0 when the
// error did not come from the engine).
class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), FMessage(message), FCode(code) {}
    const QString& Message() const { return FMessage; }
    int Code() const { return FCode; }

private:
    QString FMessage;
    int FCode;
};

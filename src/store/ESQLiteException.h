#pragma once

#include <QString>

#include <stdexcept>

// An error of the database layer, carrying the text shown to the user.
class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

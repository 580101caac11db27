#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Sets or clears the real-time clock's wake alarm through the helper that the package installs
// (velto-wakealarm), started through pkexec: polkit lets the active local user do it without a password. Runs it
// without a shell and without waiting: the outcome comes through a callback.
class TWakeAlarm : public QObject {
    Q_OBJECT

public:
    // The command that starts the helper: the program and the arguments before "set SECONDS" or "clear". The
    // default is pkexec and the installed helper; tests run the test copy of the helper directly.
    static QStringList DefaultCommand();
    explicit TWakeAlarm(QStringList command = DefaultCommand(), QObject* parent = nullptr);
    void SetCommand(QStringList command) { FCommand = std::move(command); }
    const QStringList& Command() const { return FCommand; }

    // done gets an empty text when the helper did it, or why it could not be done, in words for the user.
    using TDone = std::function<void(const QString& error)>;
    void Set(const QDateTime& at, TDone done);
    void Clear(TDone done);

    // Runs the helper's command no longer than this before giving up on it.
    static constexpr int kTimeoutMs = 20000;

private:
    void Run(const QStringList& args, TDone done);

    QStringList FCommand;
};

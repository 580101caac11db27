#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TClock;

// The error log: errors raised while nobody watches (a timer tick, start-up, the player, the sound server) are
// kept in a file beside the database, so that what went wrong on an unattended machine can be read after a
// restart. Each error is one line: "yyyy-MM-dd HH:mm:ss [source] text".

// Where the log is written: Data/error.log of the program's folder (AppFile).
QString ErrorLogFile();
// The file grows to this size at most; then it becomes error.log.1 (replacing the one before) and a new one starts.
inline constexpr qint64 kErrorLogMaxBytes = 1024 * 1024;

// Appends one line for an error from source. Never throws and never shows anything: a log that cannot be
// written must not raise another error. The same error again from the same source within a minute is not written
// again (a tick repeats it three times a second). With JOURNAL_STREAM set (a systemd unit) the line also goes to
// stderr with the journal's error priority.
void LogError(const QString& source, const QString& text);

// Appends one line for something the program did on its own that a person may look for afterwards (a timed
// shutdown): written every time, with the journal's notice priority.
void LogEvent(const QString& source, const QString& text);

// The line as written: line breaks of text folded, the database key masked.
QString ErrorLogLine(const QDateTime& time, const QString& source, const QString& text);

// The clock whose time the lines carry (not owned; the program's clock, or a test's); nullptr: the system time.
// Returns the one installed before.
const TClock* SetErrorLogClock(const TClock* clock);
// A text that must never reach the log (the database key in use); VELTO_DB_KEY's value is masked as well.
void SetErrorLogSecret(const QByteArray& secret);

#include "uErrorLog.h"

#include "uAppFile.h"
#include "uClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
// One error is kept to a few lines' worth, so that a single huge text cannot push the rest out.
constexpr qsizetype kMaxTextChars = 4000;
const QString kMask = QStringLiteral("***");

QMutex gMutex; // ticks run on one thread, but the player's threads may report too
const TClock* gClock = nullptr;
QByteArray gSecret;
// An error that repeats at every tick (a sound server that is gone) is written once a minute, so that it does not
// rotate the morning's other errors out of the log.
constexpr qint64 kRepeatAfterMs = 60 * 1000;
QString gLastError;
QElapsedTimer gSinceLast;

QString Masked(QString text) {
    for (const QByteArray& secret : {qgetenv("VELTO_DB_KEY"), gSecret})
        if (!secret.isEmpty())
            text.replace(QString::fromUtf8(secret), kMask);
    return text;
}

QString OneLine(const QString& text) {
    static const QRegularExpression kBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString line = text.trimmed();
    line.replace(kBreaks, QStringLiteral(" | "));
    return line;
}

// Moves a full log aside (replacing the older one), so that the two files together stay within twice the limit.
void Rotate(const QString& file, qint64 adding) {
    const QFileInfo info(file);
    if (!info.exists() || info.size() + adding <= kErrorLogMaxBytes)
        return;
    const QString old = file + QStringLiteral(".1");
    QFile::remove(old);
    if (!QFile::rename(file, old))
        QFile::remove(file); // a log that cannot be moved aside is given up rather than let grow
}
} // namespace

QString ErrorLogFile() {
    return AppFile(QStringLiteral("Data/error.log"));
}

QString ErrorLogLine(const QDateTime& time, const QString& source, const QString& text) {
    // Masked before and after folding: the key must not appear, nor be made up by the folding.
    QString message = Masked(OneLine(Masked(text)));
    if (message.size() > kMaxTextChars)
        message = message.left(kMaxTextChars) + QStringLiteral("…");
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" [") + Masked(OneLine(source)) +
           QStringLiteral("] ") + message;
}

namespace {
// Writes one line; gMutex is held.
void WriteLine(const QString& source, const QString& text, const char* priority) {
    const QDateTime now = gClock ? gClock->Now() : QDateTime::currentDateTime();
    const QByteArray line = ErrorLogLine(now, source, text).toUtf8() + '\n';
    const QString file = ErrorLogFile();
    Rotate(file, line.size());
    // The log lives in the Data folder: made 0600, like every file there.
    if (const int fd = OpenDataFile(file, O_APPEND); fd >= 0) {
        QFile out;
        if (out.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
            out.write(line);
        else
            close(fd);
    }
    // Under a systemd unit stderr is the journal: "<3>" gives the line the error priority there, "<5>" notice.
    if (qEnvironmentVariableIsSet("JOURNAL_STREAM")) {
        std::fputs(priority, stderr);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
}
} // namespace

void LogError(const QString& source, const QString& text) {
    const QMutexLocker lock(&gMutex);
    const QString key = source + QLatin1Char('\n') + text;
    if (key == gLastError && gSinceLast.isValid() && gSinceLast.elapsed() < kRepeatAfterMs)
        return;
    gLastError = key;
    gSinceLast.start();
    WriteLine(source, text, "<3>");
}

void LogEvent(const QString& source, const QString& text) {
    const QMutexLocker lock(&gMutex);
    WriteLine(source, text, "<5>");
}

const TClock* SetErrorLogClock(const TClock* clock) {
    const QMutexLocker lock(&gMutex);
    return std::exchange(gClock, clock);
}

void SetErrorLogSecret(const QByteArray& secret) {
    const QMutexLocker lock(&gMutex);
    gSecret = secret;
}

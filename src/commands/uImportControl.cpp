/*
 * Shared checks for every import, each returning an error or report text that is empty when all is
 * well, so callers chain them with isEmpty tests: a whole-file read held to kMaxImportFileBytes, a
 * row-count limit, the shortened problem list of a report, and a search for control characters in
 * single-line fields.
 */
#include "uImportControl.h"

#include <QFile>

QString ReadImportFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件: ") + path + QStringLiteral("\r") + file.errorString();
    const QString tooLarge =
        QStringLiteral("文件太大，一次最多导入 %1 MiB: ").arg(kMaxImportFileBytes / (1024 * 1024)) + path;
    // A regular file is refused by its size before any byte is read; a sequential device has no
    // size to go by, so only the loop below holds it to the cap.
    if (!file.isSequential() && file.size() > kMaxImportFileBytes)
        return tooLarge;
    // Read in pieces up to one byte past the cap: a pipe or a file that grows meanwhile is held to it as well.
    bytes.clear();
    while (bytes.size() <= kMaxImportFileBytes) {
        const QByteArray piece = file.read(qMin<qint64>(1024 * 1024, kMaxImportFileBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取文件: ") + path + QStringLiteral("\r") + file.errorString();
    // Holding kMaxImportFileBytes + 1 bytes proves the source is over the cap; the partial bytes
    // are dropped so the caller never works on a cut-off file.
    if (bytes.size() > kMaxImportFileBytes) {
        bytes.clear();
        return tooLarge;
    }
    return {};
}

QString TooManyRows(qsizetype count, const QString& path) {
    if (count <= kMaxImportRows)
        return {};
    return QStringLiteral("文件的记录太多 (%1 条)，一次最多导入 %2 条: ").arg(count).arg(kMaxImportRows) + path;
}

QString ListLines(const QStringList& lines) {
    QString text;
    const qsizetype shown = qMin<qsizetype>(lines.size(), kMaxReportedProblems);
    for (qsizetype i = 0; i < shown; ++i)
        text += QStringLiteral("\r") + lines.at(i);
    if (lines.size() > shown)
        text += QStringLiteral("\r…以及另外 %1 处").arg(lines.size() - shown);
    return text;
}

QString ControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return {};
}

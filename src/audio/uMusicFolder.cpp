/*
 * Lists the MP3 files directly in a folder, either shuffled or sorted by NameBefore, which
 * compares runs of digits by their value so that "track2" comes before "track10". MusicFilesOf
 * sets `state` on every path before it returns, so callers can tell a missing or unreadable folder
 * from an empty one.
 */
#include "uMusicFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <random>

namespace {

// Name order as a person reads it: runs of digits compare as numbers ("2" before "10"), the rest by character.
bool NameBefore(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros do not count: "02" and "2" are the same number.
            const QString numberA = a.mid(i, endA - i).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            const QString numberB = b.mid(j, endB - j).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
            // With leading zeros gone, a longer run is a larger number: "10" against "9" has sizes
            // 2 and 1, so "9" comes first.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (numberA != numberB)
                return numberA < numberB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // The name with less left over comes first. Names that tie on number value, such as "a02" and
    // "a2", fall back to a plain comparison ("a02" first), so the order stays strict for
    // std::sort.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

} // namespace

QStringList MusicFilesOf(const QString& folder, bool shuffled, TFolderState& state) {
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir() || !dir.isReadable()) {
        state = QFileInfo::exists(folder) ? TFolderState::Unreadable : TFolderState::Missing;
        return {};
    }
    state = TFolderState::Readable;
    QStringList files;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort))
        if (entry.fileName().endsWith(QStringLiteral(".mp3"), Qt::CaseInsensitive))
            files << entry.absoluteFilePath();
    if (shuffled) {
        // The generator is seeded anew on each call, so each call gives a new order.
        std::shuffle(files.begin(), files.end(), std::mt19937(std::random_device{}()));
        return files;
    }
    std::sort(files.begin(), files.end(), NameBefore);
    return files;
}

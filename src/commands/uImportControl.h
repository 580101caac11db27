#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// What an import shares with the window while it runs on a worker thread: how far it is, and whether the person
// asked to stop. The worker only writes Done/Total and reads Cancelled; the window only reads and cancels.
class TImportControl {
public:
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }
    void SetTotal(int total) {
        FTotal = total;
        FDone = 0;
    }
    void Step() { ++FDone; }
    int Total() const { return FTotal; }
    int Done() const { return FDone; }

private:
    std::atomic<bool> FCancelled{false};
    std::atomic<int> FTotal{0};
    std::atomic<int> FDone{0};
};

// Thrown inside an import's transaction when the person cancelled it, so that the transaction rolls back whole.
struct EImportCancelled {};

// Gives up at once when the person cancelled the import; a no-op without a control.
inline void StopIfCancelled(const TImportControl* control) {
    if (control && control->Cancelled())
        throw EImportCancelled{};
}

// What one import reads at most: a larger file or more rows is refused whole before anything is stored, so a
// mistaken or hostile file cannot hold the program for minutes.
inline constexpr qint64 kMaxImportFileBytes = 16 * 1024 * 1024;
inline constexpr int kMaxImportRows = 100000;
// The problem lines a report lists before it only counts the rest: a screenful.
inline constexpr int kMaxReportedProblems = 20;

// The text of an import the person cancelled.
inline const QString kImportCancelled = QStringLiteral("已取消导入，数据库未做任何修改。");

// Reads the whole file at path into bytes; gives an error text (nothing read, or larger than
// kMaxImportFileBytes), or nothing.
QString ReadImportFile(const QString& path, QByteArray& bytes);

// "文件的记录太多 (N 条)，一次最多导入 100000 条: path", or nothing when count is within kMaxImportRows.
QString TooManyRows(qsizetype count, const QString& path);

// The lines, one per line after a "\r", at most kMaxReportedProblems of them, then "…以及另外 N 处".
QString ListLines(const QStringList& lines);

// The first control character (U+0000 to U+001F, U+007F) of a single-line text, as "U+001B"; nothing when there
// is none. Imported names, dates and paths are single lines: such a character is a damaged or hostile file.
QString ControlCharacter(const QString& text);

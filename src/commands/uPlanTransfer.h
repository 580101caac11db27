#pragma once

#include "uRecords.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TImportControl;
class TVirtualTreeAdapter;

// Plans in and out: one JSON file with the plans of all four kinds, the holidays and the make-up workdays,
// statuses included (UTF-8, pretty-printed, with a format version), and the shown log rows as CSV.

inline constexpr int kPlanFileVersion = 1;

// Writes every enabled and disabled plan, every holiday and every workday to path. Gives an error text, or
// nothing when the file was written.
QString ExportPlans(const QString& path);

struct TImportResult {
    QString Error;          // the file could not be read as a whole: nothing was changed
    bool Cancelled = false; // the person cancelled the import: nothing was changed
    int Schemes = 0;        // schemes the store did not have
    int Plans = 0;
    int Holidays = 0;
    int Workdays = 0;
    int Skipped = 0;                // already present
    QStringList Problems;           // rows refused by the checks, by position
    std::vector<TPlanRecord> Added; // the plans stored
    // Lines of MusicProblemLines for the plans stored, and whether that check gave up waiting for a file.
    QStringList MusicProblems;
    bool MusicUnchecked = false;
    // "导入计划 N 个，节假日 M 个，调休上班日 K 个，跳过 S 个" (and "，新建方案 N 个" when it made any), then one line
    // per refused row (a screenful at most, then "…以及另外 N 处"), then the plans stored whose music cannot play.
    QString Report() const;
};

// "“上课铃”的音乐无法播放（找不到音乐文件）：/music/a.mp3" for each plan whose music problemOf finds a problem
// with; each file is looked at once. problemOf reads files: never call this on the window's thread.
QStringList MusicProblemLines(const std::vector<TPlanRecord>& plans,
                              const std::function<QString(const QString&)>& problemOf);

// Adds what the file holds and the store does not (schemes: same name; plans: same kind, name and scheme, where a
// plan without a scheme, from a file written before schemes, goes to 默认方案; holidays: same name and dates;
// workdays: same name and date), checking each row as the editors check their input; a row that fails is
// reported by its position and left out, as is a workday on a date that has another one (one timetable per day).
// A file over kMaxImportFileBytes or kMaxImportRows is refused whole. Everything is stored in one transaction
// on one connection, so it may run on a worker thread: control (when given) counts the rows, and once it is
// cancelled the import stops, rolls back and gives Cancelled.
TImportResult ImportPlans(const QString& path, TImportControl* control = nullptr);

// Writes the rows of the list as CSV (UTF-8 with a byte-order mark, so spreadsheet programs read the Chinese
// texts), with the captions of the visible columns as the header. Gives an error text, or nothing.
QString ExportListCsv(TVirtualTreeAdapter& list, const QString& path);

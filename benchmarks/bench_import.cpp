// Imports of many rows, as the menus run them (on the worker, in one transaction on one connection), each into a
// fresh database, against the parse of the same file alone.
#include "SqliteHelper.h"
#include "uAppFile.h"
#include "uBenchUtil.h"
#include "uCalendarImport.h"
#include "uCreateDatabase.h"
#include "uImportControl.h"
#include "uPlanTransfer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTime>
#include <QTemporaryDir>

namespace {

// Builds a plan import file of `plans` daily entries in the shape the importer reads. Every entry
// is enabled, and each differs in name, in begin time and, among 40 paths, in music file.
QByteArray PlanFile(int plans) {
    QByteArray text = R"({"format": "veltoTimingPlayMusic plans", "version": 1, "plans": [)";
    for (int i = 0; i < plans; ++i) {
        // Begin times step 7 seconds from 06:00. The modulo keeps the offset under 50,000 s (about
        // 13.9 hours), so begin plus one minute never passes midnight. For 5,000 plans the last is
        // i = 4999: 34,993 s, so 15:43:13 to 15:44:13, with no wrap and no two plans sharing a
        // begin.
        const QTime begin = QTime(6, 0).addSecs(i * 7 % 50000);
        // The comma goes before every entry but the first, so the array stays valid JSON.
        text += (i ? "," : "") + QStringLiteral(R"(
  {"PlanType": "每天定时播放", "Status": "已启用", "PlanName": "第 %1 节课", "PlayDate": "每天",
   "BeginTime": "%2", "EndTime": "%3", "MusicUrl": "/音乐/铃声 %4.mp3", "LimitBeginDate": "不限制",
   "LimitEndDate": "不限制"})")
                                     .arg(i)
                                     .arg(begin.toString(QStringLiteral("HH:mm:ss")),
                                          begin.addSecs(60).toString(QStringLiteral("HH:mm:ss")))
                                     .arg(i % 40)
                                     .toUtf8();
    }
    return text + "]}";
}

// As many holidays as one import takes (kMaxImportRows), all stored: the longest an import holds the write lock.
QByteArray HolidayFile(int holidays) {
    QByteArray text = R"({"format": "veltoTimingPlayMusic plans", "version": 1, "holidays": [)";
    const QDate first(2000, 1, 1);
    for (int i = 0; i < holidays; ++i) {
        // Dates cycle through 3,650 days from 2000-01-01, so holiday i and holiday i + 3650 fall
        // on the same day under different names. Each holiday begins and ends on that one day.
        const QByteArray day = first.addDays(i % 3650).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        text += (i ? ",\n" : "") + QByteArray(R"({"Status": "已启用", "HolidayName": "假)") + QByteArray::number(i) +
                R"(", "BeginDate": ")" + day + R"(", "EndDate": ")" + day + "\"}";
    }
    return text + "]}";
}

// About 800 KB: a holiday a day over the years, with a make-up weekend now and then.
QByteArray CalendarFile(int events) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//velto bench//ZH\r\n";
    const QDate first(2000, 1, 1);
    for (int i = 0; i < events; ++i) {
        // One all-day event per consecutive day from 2000-01-01, each ending on the next day;
        // 4,000 events reach into 2010.
        const QDate day = first.addDays(i);
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "@velto.bench\r\nDTSTAMP:20160101T000000Z\r\n";
        // Every tenth event (i = 0, 10, 20, …) gets the other summary prefix. The long description
        // only pads the file.
        text += "SUMMARY:" + (i % 10 == 0 ? QByteArray("调休上班 ") : QByteArray("假日 ")) + QByteArray::number(i) +
                "\r\nDESCRIPTION:一个很长的说明，让文件大小接近真实的日历文件。一个很长的说明。\r\n";
        text += "DTSTART;VALUE=DATE:" + day.toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                "\r\nDTEND;VALUE=DATE:" + day.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Returns the path even when the file cannot be opened. A failed write then shows up as the
// import's count check failing, not here.
QString Written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Milliseconds of work, each run on a fresh database (made outside the measurement).
TSamples OnFreshDatabases(int runs, const std::function<void()>& work) {
    TSamples samples;
    // Each run gets its own temporary folder, database and app folder, all made before Measure
    // starts. Creation is thus outside the timing, and no run sees rows of another.
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        CreateDatabase(dir.path() + QStringLiteral("/Data/Data.dll"), DatabaseKey());
        SetAppFolder(dir.path());
        const TSamples one = Measure(1, work);
        // One timed call per run, so the samples hold one figure per fresh database.
        samples.push_back(one.front());
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir files;
    const QString plans = Written(files, QStringLiteral("plans.json"), PlanFile(5000));
    const QString calendar = Written(files, QStringLiteral("calendar.ics"), CalendarFile(4000));
    QTextStream(stdout) << "plan file " << QFile(plans).size() / 1024 << " KiB, calendar file "
                        << QFile(calendar).size() / 1024 << " KiB\n";
    constexpr int kRuns = 5;

    // The import runs as the menus run it. Any count other than 5,000 stops the benchmark with the
    // error and report, so a partial import never yields a timing.
    const TSamples imported = OnFreshDatabases(kRuns, [&plans] {
        TImportControl control;
        const TImportResult result = ImportPlans(plans, &control);
        if (result.Plans != 5000)
            qFatal("imported %d plans: %s", result.Plans, qPrintable(result.Error + result.Report()));
    });
    // Reference: the same file only read and parsed, with nothing stored.
    const TSamples parsed = Measure(kRuns, [&plans] {
        QFile file(plans);
        file.open(QIODevice::ReadOnly);
        QJsonDocument::fromJson(file.readAll());
    });
    Report(QStringLiteral("import of 5,000 plans (JSON)"), imported, parsed, 2000.0);

    // A bell's log row written meanwhile waits for the write lock up to the store's busy timeout (5 s).
    const QString holidays = Written(files, QStringLiteral("holidays.json"), HolidayFile(kMaxImportRows));
    // Three runs rather than kRuns, for the largest import.
    const TSamples most = OnFreshDatabases(3, [&holidays] {
        TImportControl control;
        const TImportResult result = ImportPlans(holidays, &control);
        if (result.Holidays != kMaxImportRows)
            qFatal("imported %d holidays: %s", result.Holidays, qPrintable(result.Error + result.Report()));
    });
    const TSamples mostParsed = Measure(3, [&holidays] {
        QFile file(holidays);
        file.open(QIODevice::ReadOnly);
        QJsonDocument::fromJson(file.readAll());
    });
    Report(QStringLiteral("import of 100,000 holidays (JSON, the row cap)"), most, mostParsed, 5000.0);

    const TSamples ics = OnFreshDatabases(kRuns, [&calendar] {
        TImportControl control;
        // Reading and storing are both timed here, with the same date argument as the reference
        // below.
        const TCalendarImport result = StoreCalendar(ReadCalendarFile(calendar, QDate(2016, 3, 28)), &control);
        // Every event must land as either a holiday or a workday, 4,000 in total.
        if (result.Holidays + result.Workdays != 4000)
            qFatal("imported %d days: %s", result.Holidays + result.Workdays, qPrintable(result.Error));
    });
    // Reference: reading the calendar file alone, without storing it.
    const TSamples icsRead = Measure(kRuns, [&calendar] { ReadCalendarFile(calendar, QDate(2016, 3, 28)); });
    Report(QStringLiteral("import of a calendar of 4,000 events (.ics)"), ics, icsRead, 2000.0);
    return 0;
}

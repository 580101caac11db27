#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Plan kinds, statuses and the no-range marker, stored and compared as these exact texts.
inline const QString kPlanTypeOnce = QStringLiteral("一次性定时播放");
inline const QString kPlanTypeDay = QStringLiteral("每天定时播放");
inline const QString kPlanTypeWeek = QStringLiteral("每周定时播放");
inline const QString kPlanTypeMonth = QStringLiteral("每月定时播放");

// The four plan kinds, in the order the lists show them and the checks scan them.
enum class TPlanKind { Once, Day, Week, Month };
inline constexpr std::array<TPlanKind, 4> kPlanKinds = {TPlanKind::Once, TPlanKind::Day, TPlanKind::Week,
                                                        TPlanKind::Month};
// The stored text of a kind ("一次性定时播放" ...).
const QString& PlanKindText(TPlanKind kind);
// The kind of a stored text; nothing for a text that names none.
std::optional<TPlanKind> PlanKindOf(const QString& planType);

inline const QString kStatusEnabled = QStringLiteral("已启用");
inline const QString kStatusDisabled = QStringLiteral("已禁用");
inline const QString kStatusWaiting = QStringLiteral("等待播放");
inline const QString kStatusPlaying = QStringLiteral("正在播放");
inline const QString kStatusDone = QStringLiteral("成功完成");
inline const QString kStatusUserStopped = QStringLiteral("用户终止播放");
// A run whose music could not be opened.
inline const QString kStatusPlayFailed = QStringLiteral("播放失败");

inline const QString kNoLimit = QStringLiteral("不限制");
inline const QString kEveryDay = QStringLiteral("每天");

inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString kTimeFormat = QStringLiteral("HH:mm:ss");
inline const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// What a plan plays, stored as its number.
enum class TPlanContent { File = 0, FolderByName = 1, FolderShuffled = 2, Speech = 3 };

// How a plan's music sounds and gives way (tb_Plan's columns of schema version 4). The defaults are how every plan
// sounded before they existed: at the level of the file, starting and stopping dead, queued behind a run that plays.
struct TPlanSound {
    int FadeInSeconds = 0;
    int FadeOutSeconds = 0;
    int VolumePercent = 100;
    // 优先: falling due while another run plays, it pauses that run, plays, and lets it go on.
    bool Priority = false;
    // What MusicUrl names: a file, or a folder whose MP3 files play one after another; for 语音播报, the sound
    // file that SpeechText was spoken into.
    TPlanContent Content = TPlanContent::File;
    QString SpeechText;
    bool operator==(const TPlanSound&) const = default;
};
inline constexpr int kMaxFadeSeconds = 60;
// tb_Plan's sound columns, in TPlanSound's order: numbers, then the text of 语音播报.
inline const QStringList kPlanSoundColumns = {QStringLiteral("FadeIn"),  QStringLiteral("FadeOut"),
                                              QStringLiteral("Volume"),  QStringLiteral("Priority"),
                                              QStringLiteral("Content"), QStringLiteral("SpeechText")};
// The sound settings of the stored texts of kPlanSoundColumns: each one that is no number in its range reads as
// its default, so a row damaged by hand still sounds as plans did before.
TPlanSound PlanSoundOf(const QStringList& texts);
// The texts stored for them, in column order.
QStringList PlanSoundTexts(const TPlanSound& sound);

// One row of tb_Plan, texts in column order, then its scheme and the sound settings.
struct TPlanRecord {
    QString ID, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate;
    // The timetable scheme (tb_Scheme's ID) it belongs to.
    QString SchemeID = {};
    TPlanSound Sound{};
    bool operator==(const TPlanRecord&) const = default;
};

// One row of tb_Scheme: a timetable scheme (作息方案). On a day, the plans of an enabled scheme are candidates when
// the day lies in its range (both ends included) or it has none (both dates kNoLimit).
struct TSchemeRecord {
    QString ID, SchemeName, Status, BeginDate, EndDate;
    bool operator==(const TSchemeRecord&) const = default;
};
// The scheme every plan of a database from before schemes belongs to, and where plans without one are put.
inline const QString kDefaultSchemeName = QStringLiteral("默认方案");

// One row of tb_Holiday.
struct THolidayRecord {
    QString ID, Status, HolidayName, BeginDate, EndDate;
    bool operator==(const THolidayRecord&) const = default;
};

// One row of tb_Workday: a make-up workday (调休上班日), a day off that is worked and follows the timetable of
// AsWeekDay ("星期一" to "星期日").
struct TWorkdayRecord {
    QString ID, Status, WorkdayName, WorkDate, AsWeekDay;
    bool operator==(const TWorkdayRecord&) const = default;
};

// One row of tb_Log.
struct TLogRecord {
    QString ID, CreateTime, PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate,
        LimitEndDate;
    bool operator==(const TLogRecord&) const = default;
};

// Statement text: every line followed by "\r\n".
QString JoinSql(const QStringList& lines);

// The text after the first startMark up to the first endMark; empty when a mark is missing.
QString TextBetween(const QString& text, const QString& startMark, const QString& endMark);

// Weekdays Monday..Sunday and their marks.
using TWeekDays = std::array<bool, 7>;
inline const std::array<QString, 7> kWeekDayMarks = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                                     QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                                     QStringLiteral("日")};
// "周一、三、日"; nothing when no day is chosen.
std::optional<QString> BuildWeekPlayDate(const TWeekDays& days);
TWeekDays ReadWeekPlayDate(const QString& playDate);
// "每月 5 号"
QString BuildMonthPlayDate(int day);
// The day number of a monthly PlayDate, blanks removed ("5").
QString ReadMonthPlayDate(const QString& playDate);

// Hours, minutes and seconds of a "HH:mm:ss" text, taken by position.
struct TTimeParts {
    QString Hours, Minutes, Seconds;
};
TTimeParts SplitTime(const QString& time);

// "HH:mm:ss" of a millisecond count (a music's length, a plan's duration); hours wrap at 60.
QString MsToTimeText(qint64 milliseconds);

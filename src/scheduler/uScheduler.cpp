#include "uScheduler.h"

#include "ESQLiteException.h"
#include "SqliteHelper.h"
#include "uClock.h"
#include "uDueRules.h"
#include "uErrorLog.h"
#include "uMessages.h"
#include "uOffThread.h"
#include "uPlanStore.h"
#include "uRunLog.h"
#include "uSchema.h"
#include "uSchemeStore.h"

namespace {
// Where the error log says an error of a tick came from.
const QString kPlanCheckSource = QStringLiteral("计划检查");
const QString kPlaybackSource = QStringLiteral("播放");
} // namespace

TScheduler::TScheduler(const TClock& clock, TMediaPlayer& player, TRunLog& runLog, QObject* parent)
    : QObject(parent), FClock(clock), FRunLog(runLog), FChecker(FSchedule, clock),
      FPlayback(FSchedule, clock, player, runLog) {
    // A status the checks or the playback stored changes what the kind's list holds.
    connect(&FSchedule, &TSchedule::PlanStatusStored, this, &TScheduler::LoadPlans);
    connect(&FRunLog, &TRunLog::WriteStateChanged, this, &TScheduler::AlertChanged);
    // Music that was mended, or a plan that now has other music, is looked at again.
    connect(&FSchedule, &TSchedule::PlansChanged, this, [this] { FMusicCheckWanted = true; });
    connect(&FSchedule, &TSchedule::CalendarChanged, this, [this] { FMusicCheckWanted = true; });
    connect(&FSchedule, &TSchedule::MusicProblemsChanged, this, &TScheduler::AlertChanged);
}

std::vector<TPlanRecord> TScheduler::PlansToday() const {
    const QDate today = FClock.Now().date();
    std::vector<TPlanRecord> due;
    for (const TPlanRecord& plan : FSchedule.AllPlans())
        if (plan.Status == kStatusEnabled && DayVerdict(plan, today, FSchedule.Calendar()).Due())
            due.push_back(plan);
    return due;
}

std::vector<TPlanRecord> TScheduler::BrokenMusicToday() const {
    std::vector<TPlanRecord> broken;
    for (const TPlanRecord& plan : PlansToday())
        if (FSchedule.MusicProblems().contains(plan.MusicUrl))
            broken.push_back(plan);
    return broken;
}

void TScheduler::PollMusicCheck() {
    const QDate today = FClock.Now().date();
    if (!FMusicProbe || FMusicChecking || (!FMusicCheckWanted && FMusicCheckedDay == today))
        return;
    FMusicCheckWanted = false;
    FMusicCheckedDay = today;
    FMusicChecking = true;
    QStringList paths;
    for (const TPlanRecord& plan : PlansToday())
        if (!paths.contains(plan.MusicUrl))
            paths << plan.MusicUrl;
    RunOffThread<QHash<QString, QString>>(
        this,
        [paths, probe = FMusicProbe] {
            QHash<QString, QString> problems;
            for (const QString& path : paths)
                if (const QString why = probe(path); !why.isEmpty())
                    problems.insert(path, why);
            return problems;
        },
        [this](QHash<QString, QString> problems) {
            FMusicChecking = false;
            FSchedule.SetMusicProblems(std::move(problems));
        });
}

void TScheduler::LoadPlans(TPlanKind kind) {
    FSchedule.SetPlans(kind, ReadPlans(PlanKindText(kind)));
}

void TScheduler::LoadAllPlans() {
    for (TPlanKind kind : kPlanKinds)
        LoadPlans(kind);
}

void TScheduler::LoadHolidays() {
    FSchedule.SetHolidays(ReadHolidays());
}

void TScheduler::LoadWorkdays() {
    FSchedule.SetWorkdays(ReadWorkdays());
}

void TScheduler::LoadSchemes() {
    FSchedule.SetSchemes(ReadSchemes());
}

void TScheduler::LoadAll() {
    LoadSchemes();
    LoadAllPlans();
    LoadHolidays();
    // Guarded on its own: a database whose workday table cannot be read still restores the queue and the rest.
    RunUnattended(kStartUpSource, [this] { LoadWorkdays(); });
    FSchedule.RestoreQueue(ReadQueuedOncePlans());
    FChecker.RememberLoggedRuns();
}

void TScheduler::Start() {
    FStarted = true;
    FStartedAt = FClock.Now();
    TryLoad();
}

void TScheduler::TryLoad() {
    const bool first = FLoadProblem.isEmpty();
    QString problem;
    try {
        // A backup that holds the file at boot must not hold up the window: the next try comes soon enough.
        const TBusyWait wait(kRetryBusyMs);
        const TUpgradeResult upgrade = UpgradeDatabase(AppFile(kDataDll), DatabaseKey());
        if (upgrade.Outcome == TUpgradeOutcome::Refused)
            throw ESQLiteException(upgrade.Message);
        // An unreadable version is left to the reads, which say what is wrong.
        LoadAll();
        FRunLog.ShowLog(true);
        FRunLog.CheckWritable();
    } catch (const ESQLiteException& e) {
        problem = e.Message();
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    if (!problem.isEmpty()) {
        const QString text = QStringLiteral("无法载入计划，将每 %1 秒重试一次：\r").arg(kRetrySeconds) + problem;
        // Shown once; every try that fails again is in the error log.
        if (first)
            Messages().ShowError(text);
        else
            LogError(kStartUpSource, text);
        FLoadProblem = problem;
        emit AlertChanged();
        return;
    }
    FLoaded = true;
    // The seconds since the start were not examined: the plans that began in them still ring while their end
    // time has not come. (With catch-up on, the whole day is examined anyway.)
    if (!first && !FChecker.CatchUp())
        FChecker.ExamineFrom(FStartedAt);
    FLoadProblem.clear();
    emit AlertChanged();
}

bool TScheduler::RetryDue() {
    if (++FRetryTicks < kRetrySeconds)
        return false;
    FRetryTicks = 0;
    return true;
}

void TScheduler::RetryWrites() {
    const TBusyWait wait(kRetryBusyMs);
    if (FRunLog.PendingCount() > 0) {
        if (FRunLog.WritePending())
            FSchedule.RunLogged();
    } else {
        FRunLog.CheckWritable();
    }
}

QString TScheduler::Alert() const {
    if (FStarted && !FLoaded)
        return QStringLiteral("未能载入计划，正在重试，载入前不会按计划播放");
    QStringList lines;
    if (FRunLog.PendingCount() > 0)
        lines << QStringLiteral("数据库无法写入，%1 条运行日志等待写入").arg(FRunLog.PendingCount());
    else if (!FRunLog.Writable())
        lines << QStringLiteral("数据库无法写入，运行日志无法保存");
    if (const size_t broken = BrokenMusicToday().size(); broken > 0)
        lines << QStringLiteral("今天有 %1 个计划的音乐无法播放").arg(broken);
    return lines.join(QLatin1Char('\n'));
}

QString TScheduler::AlertDetails() const {
    QStringList lines;
    for (const TPlanRecord& plan : BrokenMusicToday())
        lines << QStringLiteral("%1 %2：%3（%4）")
                     .arg(plan.BeginTime, plan.PlanName, FSchedule.MusicProblems().value(plan.MusicUrl), plan.MusicUrl);
    return lines.join(QLatin1Char('\n'));
}

void TScheduler::Shutdown() {
    RunUnattended(kPlaybackSource, [this] {
        FPlayback.StopAll();
        FRunLog.WritePending();
    });
}

void TScheduler::CheckTick() {
    if (FLoaded || !FStarted)
        PollMusicCheck();
    if (FStarted && !FLoaded) {
        if (RetryDue())
            RunTick(kStartUpSource, [this] { TryLoad(); });
        if (!FLoaded)
            return;
    } else if ((FRunLog.PendingCount() > 0 || !FRunLog.Writable()) && RetryDue()) {
        RunTick(kPlaybackSource, [this] { RetryWrites(); });
    }
    PlanCheck();
    PlayingCheck();
    PrepareNext();
}

void TScheduler::PlanCheck() {
    RunTick(kPlanCheckSource, [this] { FChecker.Tick(); });
}

void TScheduler::PlayingCheck() {
    RunTick(kPlaybackSource, [this] { FPlayback.CheckPlaying(); });
}

void TScheduler::PrepareNext() {
    RunTick(kPlaybackSource, [this] { FPlayback.Prepare(FChecker.Upcoming(FPlayback.PrepareSeconds())); });
}

void TScheduler::MusicTick() {
    RunTick(kPlaybackSource, [this] { FPlayback.MusicTick(); });
}

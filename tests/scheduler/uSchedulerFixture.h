#pragma once

#include "SqliteHelper.h"
#include "uFixedClock.h"
#include "uFakePlayer.h"
#include "uListViews.h"
#include "uRecordingMessages.h"
#include "uPlanCheck.h"
#include "uPlanRow.h"
#include "uPlayback.h"
#include "uRunLog.h"
#include "uSchedulerState.h"
#include "uTestFolder.h"

#include <QTest>

// A fresh database, the lists, the scheduler, a fixed clock and a fake player.
struct TSchedulerFixture {
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock{QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0))}; // a Monday
    TSchedulerState State;
    TRunLog RunLog{State.FLogAdapter, Clock};
    TFakePlayer Player;
    TPlanChecker Checker{State, Clock};
    TPlayback Playback{State, Clock, Player, RunLog};

    void At(const QString& dateTime) { Clock.Set(QDateTime::fromString(dateTime, kDateTimeFormat)); }
    void AtMs(const QString& dateTime, int ms) {
        Clock.Set(QDateTime::fromString(dateTime, kDateTimeFormat).addMSecs(ms));
    }

    void AddPlan(const QString& type, const QString& name, const QString& playDate, const QString& begin,
                 const QString& end = QStringLiteral("23:59:59"), const QString& limitBegin = kNoLimit,
                 const QString& limitEnd = kNoLimit, const QString& status = kStatusEnabled,
                 const QString& music = QStringLiteral("/music/bell.mp3")) {
        QVERIFY(
            InsertRecord(InsertPlansSql({{type, status, name, playDate, begin, end, music, limitBegin, limitEnd}})));
    }
    void AddHoliday(const QString& status, const QString& begin, const QString& end) {
        QVERIFY(InsertRecord(QStringLiteral("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) "
                                            "values (%1,'假',%2,%3)")
                                 .arg(QuotedStr(status), QuotedStr(begin), QuotedStr(end))));
    }
    void LoadAll() {
        for (const QString& type : {kPlanTypeOnce, kPlanTypeDay, kPlanTypeWeek, kPlanTypeMonth})
            LoadPlanList(State.PlanAdapter(type), type);
        LoadHolidayList(State.FHolidayAdapter);
    }
    QStringList Playing(int col = 4) const {
        QStringList out;
        for (int r = 0; r < State.FPlayingAdapter.RowCount(); ++r)
            out << State.FPlayingAdapter.GetCell(col, r);
        return out;
    }
    QString StoredStatus(const QString& name) const {
        return Folder.Dump(QStringLiteral("select Status from tb_Plan where PlanName=") + QuotedStr(name));
    }
};

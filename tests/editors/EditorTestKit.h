#pragma once

#include "uFixedClock.h"
#include "uEditorContext.h"
#include "uFindChild.h"
#include "uListViews.h"
#include "uPlanRow.h"
#include "uRecordingMessages.h"
#include "uTestFolder.h"
#include "uVirtualTreeHelper.h"
#include "ufrmEditDay.h"
#include "ufrmEditMonth.h"
#include "ufrmEditOnce.h"
#include "ufrmEditWeek.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

// Everything an editor test needs: a fresh program folder and database, recorded message boxes, a fixed
// clock, the reloads the editors asked for, and a main window to centre on.
struct TEditorFixture {
    TTestFolder Folder;
    TScopedRecordingMessages Messages;
    TFixedClock Clock{QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0))};
    QStringList Reloaded; // the kinds whose list was reloaded, "holidays" for the holiday list
    TEditorContext Context{Clock, [this](const QString& kind) { Reloaded << kind; },
                           [this] { Reloaded << QStringLiteral("holidays"); }};
    QWidget MainWindow; // owns the editors
};

inline QString Message(QWidget* form) {
    return Find<QLabel>(form, "lblMsg")->text();
}

inline TfrmEditMaster* MakePlanEditor(const QString& kind, TEditorFixture& f) {
    if (kind == "一次性定时播放")
        return new TfrmEditOnce(f.Context, &f.MainWindow);
    if (kind == "每天定时播放")
        return new TfrmEditDay(f.Context, &f.MainWindow);
    if (kind == "每周定时播放")
        return new TfrmEditWeek(f.Context, &f.MainWindow);
    if (kind == "每月定时播放")
        return new TfrmEditMonth(f.Context, &f.MainWindow);
    qFatal("unknown kind %s", qPrintable(kind));
}

// Picks "HH:mm:ss" in the three boxes of "Begin" or "End".
inline void SetTime(QWidget* form, const QString& which, const QString& time) {
    const QStringList parts = time.split(':');
    Find<QComboBox>(form, "cbb" + which + "Hour")->setCurrentText(parts[0]);
    Find<QComboBox>(form, "cbb" + which + "Minute")->setCurrentText(parts[1]);
    Find<QComboBox>(form, "cbb" + which + "Second")->setCurrentText(parts[2]);
}

// Stores a plan directly; gives its ID.
inline QString StorePlan(TEditorFixture& f, const QString& kind, const QString& status, const QString& name,
                         const QString& playDate, const QString& limitBegin = "不限制",
                         const QString& limitEnd = "不限制") {
    f.Folder.Exec(InsertPlansSql(
        {{kind, status, name, playDate, "07:30:00", "07:45:10", "/音乐/晨曲.mp3", limitBegin, limitEnd}}));
    return f.Folder.Dump("select max(ID) from tb_Plan");
}

// The stored plans as "PlanType,Status,PlanName,PlayDate,BeginTime,EndTime,MusicUrl,LimitBeginDate,LimitEndDate"
// rows, joined by "|".
inline QString StoredPlans(TEditorFixture& f) {
    return f.Folder.Dump("select PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                         "LimitEndDate from tb_Plan order by ID");
}

// The kind's day controls as text: the one-time date, the ticked weekday boxes ("chk1,chk3"), the day of the
// month; nothing for the daily editor.
inline QString DayControls(QWidget* editor, const QString& kind) {
    if (kind == "一次性定时播放")
        return Find<QDateEdit>(editor, "deDate")->date().toString("yyyy-MM-dd");
    if (kind == "每周定时播放") {
        QStringList ticked;
        for (int i = 1; i <= 7; ++i)
            if (Find<QCheckBox>(editor, QString("chk%1").arg(i))->isChecked())
                ticked << QString("chk%1").arg(i);
        return ticked.join(',');
    }
    if (kind == "每月定时播放")
        return Find<QComboBox>(editor, "cbbDay")->currentText();
    return {};
}

// Sets the day controls from the text DayControls gives.
inline void SetDays(QWidget* editor, const QString& kind, const QString& days) {
    if (kind == "一次性定时播放")
        Find<QDateEdit>(editor, "deDate")->setDate(QDate::fromString(days, "yyyy-MM-dd"));
    if (kind == "每周定时播放")
        for (int i = 1; i <= 7; ++i)
            Find<QCheckBox>(editor, QString("chk%1").arg(i))
                ->setChecked(days.split(',').contains(QString("chk%1").arg(i)));
    if (kind == "每月定时播放")
        Find<QComboBox>(editor, "cbbDay")->setCurrentText(days);
}

// Ticks the date range and sets its two days; empty texts leave it unticked.
inline void SetRange(QWidget* editor, const QString& first, const QString& last) {
    auto* check = Find<QCheckBox>(editor, "chkLimitDate");
    check->setChecked(!first.isEmpty());
    if (first.isEmpty())
        return;
    Find<QDateEdit>(editor, "deLimitBeginDate")->setDate(QDate::fromString(first, "yyyy-MM-dd"));
    Find<QDateEdit>(editor, "deLimitEndDate")->setDate(QDate::fromString(last, "yyyy-MM-dd"));
}

#pragma once

#include "uFixedClock.h"
#include "uRecordingMessages.h"
#include "uFakePlayer.h"
#include "uClock.h"
#include "uMessages.h"
#include "uPowerControl.h"
#include "uTestFolder.h"
#include "ufrmMain.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>

// The real main window over a fresh database with a fixed clock, recorded boxes and a fake player.
struct TFeatureWindow {
    struct TNoLauncher final : TCommandLauncher {
        void Start(const QString&, const QStringList&) override {}
    };
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock{QDateTime(QDate(2016, 10, 9), QTime(7, 30, 0))}; // a make-up Sunday in the tests
    TFakePlayer Player;
    TFakeVolume Volume;
    TNoLauncher Launcher;
    std::unique_ptr<TfrmMain> Window;

    void Create() { Window = std::make_unique<TfrmMain>(TMainDeps{Clock, Player, Volume, Launcher}); }
    void Show() {
        if (!Window)
            Create();
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    }
    template <typename T> T* Find(const char* name) const {
        T* found = Window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    void Trigger(const char* item) const { Find<QAction>(item)->trigger(); }
    QStringList MenuItems(const char* menu) const {
        QStringList items;
        for (QAction* a : Find<QMenu>(menu)->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        return items;
    }
    void AddPlan(const QString& type, const QString& name, const QString& playDate, const QString& begin,
                 const QString& status = QStringLiteral("已启用"), const QString& limit = QStringLiteral("不限制")) {
        Folder.Exec(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, "
                                   "MusicUrl, LimitBeginDate, LimitEndDate) values (%1,%2,%3,%4,%5,'23:00:00',"
                                   "'/音乐/铃.mp3',%6,%6)")
                        .arg(QuotedStr(type), QuotedStr(status), QuotedStr(name), QuotedStr(playDate), QuotedStr(begin),
                             QuotedStr(limit)));
    }
    void AddHoliday(const QString& name, const QString& begin, const QString& end) {
        Folder.Exec(QStringLiteral("insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values "
                                   "('已启用',%1,%2,%3)")
                        .arg(QuotedStr(name), QuotedStr(begin), QuotedStr(end)));
    }
    void AddWorkday(const QString& name, const QString& date, const QString& asWeekDay,
                    const QString& status = QStringLiteral("已启用")) {
        Folder.Exec(QStringLiteral("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values "
                                   "(%1,%2,%3,%4)")
                        .arg(QuotedStr(status), QuotedStr(name), QuotedStr(date), QuotedStr(asWeekDay)));
    }
    // A screenshot in the build folder, for a person to look at.
    static void Save(QWidget* widget, const QString& file) {
        const QString path = QStringLiteral(VELTO_BIN_DIR "/../") + file;
        QVERIFY(widget->grab().save(path));
    }
};

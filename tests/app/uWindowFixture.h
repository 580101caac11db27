#pragma once

#include "uFixedClock.h"
#include "uRecordingMessages.h"
#include "SqliteHelper.h"
#include "uFakePlayer.h"
#include "uFindChild.h"
#include "uPlanRow.h"
#include "uClock.h"
#include "uMessages.h"
#include "uPowerControl.h"
#include "uTestFolder.h"
#include "ufrmMain.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>

// What the window was given to shut the computer down or restart it, one line per command.
class TRecordingLauncher final : public TCommandLauncher {
public:
    QStringList Lines;
    void Start(const QString& program, const QStringList& args) override {
        Lines << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    }
};

// A Sunday worked as a make-up workday in the workday tests.
inline const QDateTime kMakeUpSunday(QDate(2016, 10, 9), QTime(7, 30, 0));

// The real main window over a fresh database with a fixed clock (a Monday morning unless told), recorded boxes, a
// fake player and a launcher that records its commands. Every window test of tests/app builds it so.
struct TWindowFixture {
    explicit TWindowFixture(const QDateTime& at = QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0))) : Clock(at) {}

    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock;
    TFakePlayer Player;
    TFakeVolume Volume;
    TRecordingLauncher Launcher;
    std::unique_ptr<TfrmMain> Window;

    void Create() { Window = std::make_unique<TfrmMain>(TMainDeps{Clock, Player, Volume, Launcher}); }
    void Show() {
        if (!Window)
            Create();
        Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    }
    template <typename T> T* Find(const char* name) const { return ::Find<T>(Window.get(), QString::fromLatin1(name)); }
    void Trigger(const char* item) const { Find<QAction>(item)->trigger(); }
    QStringList MenuItems(const char* menu) const {
        QStringList items;
        for (QAction* a : Find<QMenu>(menu)->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        return items;
    }
    void Insert(const QList<TPlanRow>& rows) { Folder.Exec(InsertPlansSql(rows)); }
    void AddPlan(const QString& type, const QString& name, const QString& playDate, const QString& begin,
                 const QString& status = QStringLiteral("已启用"), const QString& limit = QStringLiteral("不限制")) {
        Insert({{type, status, name, playDate, begin, QStringLiteral("23:00:00"), QStringLiteral("/音乐/铃.mp3"), limit,
                 limit}});
    }
    void AddHoliday(const QString& name, const QString& begin, const QString& end) {
        QVERIFY(InsertRecord(
            QStringLiteral(
                "insert into tb_Holiday (Status, HolidayName, BeginDate, EndDate) values ('已启用', ?, ?, ?)"),
            {name, begin, end}));
    }
    void AddWorkday(const QString& name, const QString& date, const QString& asWeekDay,
                    const QString& status = QStringLiteral("已启用")) {
        QVERIFY(InsertRecord(
            QStringLiteral("insert into tb_Workday (Status, WorkdayName, WorkDate, AsWeekDay) values (?, ?, ?, ?)"),
            {status, name, date, asWeekDay}));
    }
    // A screenshot in the build folder, for a person to look at.
    static void Save(QWidget* widget, const QString& file) {
        const QString path = QStringLiteral(VELTO_BIN_DIR "/../") + file;
        QVERIFY(widget->grab().save(path));
    }
};

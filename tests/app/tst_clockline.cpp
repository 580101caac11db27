// The clock state line under the main window's clock and the tray's tooltip, against python-dbusmock's timedated
// on a private bus; the one message when the clock is not synchronised.
#include "../desktop/uBusMock.h"
#include "uRequired.h"
#include "uWindowFixture.h"

#include <QLabel>

class TestClockLine : public QObject {
    Q_OBJECT

private slots:
    void followsTimedated() {
        TBusMock bus;
        if (!bus.Ok() || !bus.AddTemplate(QStringLiteral("timedated"), QStringLiteral("org.freedesktop.timedate1")))
            VELTO_SKIP_UNLESS_REQUIRED(
                qPrintable(QStringLiteral("needs dbus-daemon and python3-dbusmock: ") + bus.Problem()));
        TWindowFixture f;
        f.Show();
        auto* line = f.Find<QLabel>("lblClockSync");
        // Nothing is said until timedated has answered.
        QVERIFY(line->isHidden());
        f.Window->Desktop().Start(bus.Connection());
        QTRY_COMPARE_WITH_TIMEOUT(f.Window->ClockSyncLine(), QStringLiteral("时间已同步"), 10000);
        QVERIFY(f.Window->TrayToolTip().endsWith(QStringLiteral("\n时间已同步")));
        QVERIFY(f.Boxes.Get().Shown().empty());

        QVERIFY((TTimedateMock{bus}.Set(QStringLiteral("NTPSynchronized"), false)));
        QTRY_COMPARE_WITH_TIMEOUT(f.Window->ClockSyncLine(), QStringLiteral("时间未同步"), 10000);
        QVERIFY(line->styleSheet().contains(QStringLiteral("#c00000")));
        QVERIFY(f.Window->TrayToolTip().endsWith(QStringLiteral("\n时间未同步")));
        // One message, which waits for nobody, saying what to do.
        QTRY_COMPARE_WITH_TIMEOUT(f.Boxes.Get().Shown().size(), size_t(1), 10000);
        QVERIFY(f.Boxes.Get().Shown().front().Text.contains(QStringLiteral("timedatectl")));
        QVERIFY((TTimedateMock{bus}.Set(QStringLiteral("NTP"), false)));
        QTest::qWait(500);
        QCOMPARE(f.Boxes.Get().Shown().size(), size_t(1));
    }
};

QTEST_MAIN(TestClockLine)
#include "tst_clockline.moc"

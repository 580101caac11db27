// A campus on Snapcast, on loopback: the real program plays a plan into the bell machine's pipe sink, snapserver
// carries it to two rooms, each a snapclient playing into its own sound server. Both rooms must hear it at the
// begin second and in step with each other.
#include "TCampus.h"
#include "uRequired.h"

#include <QTest>

#include <cmath>

class TestMultiroom : public QObject {
    Q_OBJECT

private slots:
    void bothRoomsRingAtTheBeginSecondInStep() {
        const QString missing = TCampus::MissingTool();
        if (!missing.isEmpty())
            VELTO_SKIP_UNLESS_REQUIRED(
                qPrintable(missing + QStringLiteral(" is missing (scripts/install-deps.sh --test)")));
        TCampus campus(QStringLiteral(VELTO_TEST_DATA_DIR "/../../scripts/multiroom-demo.sh"),
                       QStringLiteral(VELTO_BIN_DIR));
        QVERIFY2(campus.Start(10), qPrintable(campus.Error()));
        QVERIFY(campus.WaitForSoundToEnd(20000));

        const double beginMs = double(campus.BeginMs());
        const double bell = campus.FirstSoundMs(TCampus::kBell) - beginMs;
        const double room1 = campus.FirstSoundMs(TCampus::kRoom1) - beginMs;
        const double room2 = campus.FirstSoundMs(TCampus::kRoom2) - beginMs;
        qInfo("Snapcast buffer %s ms, OutputDelay %s ms; first sound after the begin second: pipe sink %.1f ms, "
              "room1 %.1f ms, room2 %.1f ms; room1 - room2 %.1f ms",
              qPrintable(campus.Value(QStringLiteral("SNAP_BUFFER"))),
              qPrintable(campus.Value(QStringLiteral("OUTPUT_DELAY"))), bell, room1, room2, room1 - room2);

        // Both rooms heard the whole two-second tone, once.
        for (int room : {TCampus::kRoom1, TCampus::kRoom2}) {
            const int heard = campus.HeardMs(room);
            QVERIFY2(
                heard > 1800 && heard < 2300,
                qPrintable(
                    QStringLiteral("%1 heard %2 ms").arg(QString::fromLatin1(TCampus::PlaceName(room))).arg(heard)));
        }
        QVERIFY2(std::abs(room1 - room2) <= 10, "the rooms are more than 10 ms apart");
        QVERIFY2(std::abs(room1) <= 50, "room1 is more than 50 ms off the begin second");
        QVERIFY2(std::abs(room2) <= 50, "room2 is more than 50 ms off the begin second");
    }
};

QTEST_GUILESS_MAIN(TestMultiroom)
#include "tst_multiroom.moc"

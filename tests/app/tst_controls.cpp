// Player controls, test listening and the channel sliders with the real player and the private sound server.
#include "../audio/TSinkRecorder.h"
#include "../audio/TSinkVolumeGuard.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "TPulseDeviceVolume.h"
#include "TPulseMediaPlayer.h"
#include "uExtraSink.h"
#include "uFindChild.h"
#include "uFixedClock.h"
#include "uListViews.h"
#include "uPlanRow.h"
#include "uRecordingMessages.h"
#include "uRequired.h"
#include "uPowerControl.h"
#include "uSettingsKeys.h"
#include "uTestFolder.h"
#include "ufrmMain.h"
#include "ufrmSetting.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTreeView>

namespace {
class TNoLauncher final : public TCommandLauncher {
public:
    void Start(const QString&, const QStringList&) override {}
};

const QString kTone = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-cbr.mp3");       // 2 s, 440 Hz
const QString kOtherTone = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-mono.mp3"); // 1 s, 330 Hz
const QString kOddTone = QStringLiteral(VELTO_TEST_DATA_DIR "/tone-2900ms.mp3"); // 2.9 s, 550 Hz

// Waits until the real clock is `ms` into a second.
void WaitForMsOfSecond(int ms) {
    while (QTime::currentTime().msec() / 10 != ms / 10)
        QTest::qWait(1);
}

struct TControlsFixture {
    TTestFolder Folder;
    TScopedRecordingMessages Boxes;
    TFixedClock Clock{QDateTime(QDate(2016, 3, 28), QTime(8, 0, 0))};
    TPulseMediaPlayer Player;
    TPulseDeviceVolume Volume;
    TNoLauncher Launcher;
    TSinkRecorder Recorder;
    std::unique_ptr<TfrmMain> Window;

    bool Start() {
        if (!Recorder.Start("testsink.monitor"))
            return false;
        // An idle null sink delivers in pieces of seconds until a low-latency recorder has run a while.
        if (!QTest::qWaitFor([this] { return Recorder.Frames() > 0; }, 5000))
            return false;
        QTest::qWait(500);
        Window = std::make_unique<TfrmMain>(TMainDeps{Clock, Player, Volume, Launcher});
        Window->show();
        return QTest::qWaitForWindowExposed(Window.get());
    }
    template <typename T> T* Find(const char* name) const { return ::Find<T>(Window.get(), QString::fromLatin1(name)); }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
    // The pitch of what the sink plays 150 ms from now, rounded to the nearest 10 Hz.
    double ToneHz() const {
        QTest::qWait(150);
        const qint64 frames = TSinkRecorder::FramesOf(100);
        const TSoundProfile sound(Recorder.Samples(Recorder.Frames() - frames));
        return std::round(sound.Frequency(0, 0, frames) / 10) * 10;
    }
    // Milliseconds of sound heard since the mark.
    int HeardMs(qint64 mark) const {
        return TSinkRecorder::MsOf(TSoundProfile(Recorder.Samples(mark)).SoundingFrames());
    }
    void AddPlan(const QString& type, const QString& name, const QString& music) {
        QVERIFY(InsertRecord(InsertPlansSql({{.PlanType = type, .PlanName = name, .MusicUrl = music}})));
    }
};

#define START_OR_SKIP(f)                                                                                               \
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))                                                                   \
        VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");                      \
    QVERIFY((f).Start())
} // namespace

class TestControls : public QObject {
    Q_OBJECT

private slots:
    void pauseSilencesAndPlayResumesWhereItPaused() {
        TControlsFixture f;
        START_OR_SKIP(f);
        f.AddPlan(QStringLiteral("每天定时播放"), QStringLiteral("铃"), kTone);
        f.Window->Lists().FDayAdapter.Reload();
        const qint64 mark = f.Recorder.Frames();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        QTRY_COMPARE(f.Label("lblAllTime"), "00:00:02"); // the player measures the music on its own thread
        QTest::qWait(700);
        f.Clock.AddMSecs(1000);
        f.Window->tmrMusicPlayTimeTimer();
        f.Click("btnPause");
        QCOMPARE(f.Label("lblRemainingTime"), "00:00:01");
        QVERIFY(f.Find<QPushButton>("btnPlay")->isEnabled());
        QTest::qWait(300);
        const qint64 pausedAt = f.Recorder.Frames();
        QTest::qWait(500);
        QCOMPARE(f.HeardMs(pausedAt), 0);
        f.Click("btnPlay");
        QCOMPARE(f.Label("lblRemainingTime"), "00:00:01"); // the countdown goes on from its paused value
        QTest::qWait(2000);
        // All of the two seconds was heard once: nothing lost, nothing repeated.
        const int heard = f.HeardMs(mark);
        QVERIFY2(heard > 1900 && heard < 2100, qPrintable(QString::number(heard)));
    }

    // The countdown in whole seconds, on the real timers, never ends a run before its music has played out,
    // whenever in the second it started and however often it was paused.
    void theCountdownNeverCutsTheMusic_data() {
        QTest::addColumn<int>("startMs");
        QTest::addColumn<QList<int>>("pauses"); // ms of music after which it is paused for 400 ms
        QTest::newRow("at a whole second") << 2 << QList<int>{};
        QTest::newRow("a third in") << 336 << QList<int>{};
        QTest::newRow("two thirds in") << 669 << QList<int>{};
        QTest::newRow("paused twice") << 669 << QList<int>{500, 700};
    }
    void theCountdownNeverCutsTheMusic() {
        QFETCH(int, startMs);
        QFETCH(QList<int>, pauses);
        TControlsFixture f;
        START_OR_SKIP(f);
        f.AddPlan(QStringLiteral("每天定时播放"), QStringLiteral("铃"), kOddTone);
        f.Window->Lists().FDayAdapter.Reload();
        const qint64 mark = f.Recorder.Frames();
        WaitForMsOfSecond(startMs);
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        for (int playFor : pauses) {
            QTest::qWait(playFor);
            f.Click("btnPause");
            QTest::qWait(400);
            f.Click("btnPlay");
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.Folder.Dump("select Status from tb_Log"), QStringLiteral("成功完成"), 6000);
        QTest::qWait(300);
        const int heard = f.HeardMs(mark);
        QVERIFY2(heard >= 2850 && heard < 3000, qPrintable(QString::number(heard)));
    }

    void stopSilencesAndEndsTheRun() {
        TControlsFixture f;
        START_OR_SKIP(f);
        f.AddPlan(QStringLiteral("每天定时播放"), QStringLiteral("铃"), kTone);
        f.Window->Lists().FDayAdapter.Reload();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        QTest::qWait(300);
        f.Click("btnStop");
        const qint64 mark = f.Recorder.Frames();
        QTest::qWait(400);
        QVERIFY(f.HeardMs(mark + TSinkRecorder::FramesOf(100)) == 0);
        for (const char* label : {"lblRemainingPlan", "lblAllTime", "lblRemainingTime"})
            QCOMPARE(f.Label(label), "00:00:00");
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 0);
        QCOMPARE(f.Folder.Dump("select PlanName, Status from tb_Log"), "铃,用户终止播放");
        QVERIFY(f.Boxes->Shown().empty());
    }

    void testListeningReplacesAndIsReplaced() {
        TControlsFixture f;
        START_OR_SKIP(f);
        f.AddPlan(QStringLiteral("每月定时播放"), QStringLiteral("试"), kOtherTone);
        f.AddPlan(QStringLiteral("每天定时播放"), QStringLiteral("铃"), kTone);
        f.Window->Lists().FMonthAdapter.Reload();
        f.Window->Lists().FMonthAdapter.SetFocusedRow(0);
        f.Find<QAction>("mniTestMonth")->trigger();
        QTRY_COMPARE(f.Label("lblAllTime"), "00:00:01");
        QCOMPARE(f.Label("lblRemainingPlan"), "00:00:00");
        // The player opens the music on its own thread: its sound may come a moment after its length is known.
        QTRY_COMPARE(f.ToneHz(), 330.0);
        // A plan falling due replaces the test music.
        f.Window->Lists().FDayAdapter.Reload();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        QTRY_COMPARE(f.Label("lblAllTime"), "00:00:02"); // the player measures the music on its own thread
        QTRY_COMPARE(f.ToneHz(), 440.0);
        // Test listening during a plan replaces its music: the plan did not sound to its end, and says so.
        f.Find<QAction>("mniTestMonth")->trigger();
        QTRY_COMPARE(f.Label("lblAllTime"), "00:00:01");
        QCOMPARE(f.Label("lblRemainingPlan"), "00:00:00");
        QCOMPARE(f.Folder.Dump("select PlanName, Status from tb_Log"), "铃,用户终止播放");
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 0);
        f.Click("btnStop");
    }

    // 试听 beside the editor's music field: its countdown runs and it closes with its music; it never cuts a plan's
    // run short; closing the window stops it.
    void editorTestListeningCountsDown() {
        TControlsFixture f;
        START_OR_SKIP(f);
        f.Find<QAction>("mniAddDay")->trigger();
        auto* editor = f.Find<QWidget>("frmEditDay");
        QTRY_VERIFY(editor->isVisible());
        auto* button = editor->findChild<QPushButton*>("btnTestListen");
        auto* countdown = editor->findChild<QLabel*>("lblTestTime");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(editor->findChild<QLabel*>("lblMsg")->text(), "提示: 请输入播放内容！");
        editor->findChild<QLineEdit*>("edtMusicUrl")->setText(kTone);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), "停止");
        QTRY_COMPARE(countdown->text(), "00:00:02");
        QTRY_COMPARE(f.ToneHz(), 440.0);
        // The music timer counts it down to its end; then the player is closed and the button is itself again.
        QTRY_COMPARE(countdown->text(), "00:00:01");
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), "试听", 5000);
        QCOMPARE(countdown->text(), "");
        QCOMPARE(f.Label("lblRemainingTime"), "00:00:00");
        QVERIFY(!f.Find<QPushButton>("btnStop")->isEnabled());
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);

        // Closing the window stops it.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f.ToneHz(), 440.0);
        editor->close();
        QCOMPARE(f.Player.Mode(), TMPModes::NotReady);
        QCOMPARE(f.Label("lblAllTime"), "00:00:00");

        // While a plan's run plays it is refused, and the run plays on.
        f.AddPlan(QStringLiteral("每天定时播放"), QStringLiteral("铃"), kOtherTone);
        f.Window->Lists().FDayAdapter.Reload();
        f.Window->tmrCheckPlanTimer();
        f.Window->tmrCheckPlayingTimer();
        QTRY_COMPARE(f.ToneHz(), 330.0);
        f.Find<QAction>("mniAddDay")->trigger();
        QTRY_VERIFY(editor->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(editor->findChild<QLabel*>("lblMsg")->text(), "提示: 正在播放计划“铃”，请在它结束后试听");
        QCOMPARE(button->text(), "试听");
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 1);
        editor->close();
        QCOMPARE(f.Window->Lists().FPlayingAdapter.RowCount(), 1);
        QCOMPARE(f.Folder.Dump("select count(*) from tb_Log"), "0");
        f.Click("btnStop");
    }

    void slidersSetTheSinkChannels() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkVolumeGuard restore;
        TPulseDeviceVolume device;
        device.SetVolume(0x8000C0FF);
        TControlsFixture f;
        QVERIFY(f.Start());
        QCOMPARE(f.Find<QSlider>("trckbrLeft")->value(), 192);
        QCOMPARE(f.Find<QSlider>("trckbrRight")->value(), 128);
        QCOMPARE(device.GetVolume(), 0x8000C0FFu); // start-up writes nothing

        f.Find<QSlider>("trckbrLeft")->setValue(255);
        f.Find<QSlider>("trckbrRight")->setValue(64);
        QCOMPARE(device.GetVolume(), 0x4000FF00u);
        f.AddPlan(QStringLiteral("每月定时播放"), QStringLiteral("试"), kTone);
        f.Window->Lists().FMonthAdapter.Reload();
        f.Window->Lists().FMonthAdapter.SetFocusedRow(0);
        const qint64 mark = f.Recorder.Frames();
        f.Find<QAction>("mniTestMonth")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(TSoundProfile(f.Recorder.Samples(mark)).StartOfSound() >= 0, 3000);
        QTest::qWait(500);
        const qint64 to = f.Recorder.Frames() - TSinkRecorder::FramesOf(50);
        const qint64 from = to - TSinkRecorder::FramesOf(300);
        const TSoundProfile sound(f.Recorder.Samples(from));
        const double ratio = sound.Rms(1, 0, to - from) / sound.Rms(0, 0, to - from);
        // The server's volume scale is cubic.
        const double expected = std::pow((0x4000 / 65535.0) / (0xFF00 / 65535.0), 3);
        QVERIFY2(qAbs(ratio / expected - 1) < 0.05, qPrintable(QStringLiteral("%1 vs %2").arg(ratio).arg(expected)));
        f.Click("btnStop");
    }

    void boostedSinkKeepsItsLevels() {
        // Sinks may be set above 100 % (pavucontrol allows 153 %); the sliders end at 100 %.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkVolumeGuard restore;
        QVERIFY(Pactl({"set-sink-volume", "@DEFAULT_SINK@", "98304", "85197"})); // 150 % and 130 %
        TControlsFixture f;
        QVERIFY(f.Start());
        QCOMPARE(f.Find<QSlider>("trckbrLeft")->value(), 255);
        QCOMPARE(f.Find<QSlider>("trckbrRight")->value(), 255);
        QCOMPARE(SinkLevels(), (QList<int>{98304, 85197}));

        // Moving one slider sets its channel and leaves the other's boost as it was.
        f.Find<QSlider>("trckbrRight")->setValue(128);
        QCOMPARE(SinkLevels(), (QList<int>{98304, 32769}));
        f.Find<QSlider>("trckbrLeft")->setValue(64);
        QCOMPARE(SinkLevels(), (QList<int>{16384, 32769}));
    }

    // The output chosen in 系统设置 carries test listening and the sliders, from start-up on and again after a save.
    void chosenOutputCarriesTestListeningAndSliders() {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts");
        TSinkVolumeGuard restore;
        TExtraSink room(QStringLiteral("velto_room"), QStringLiteral("二楼 广播"));
        QVERIFY(room.Loaded());
        QVERIFY(Pactl({"set-sink-volume", "velto_room", "32769", "49153"})); // 0x8000 and 0xC000
        TSinkRecorder roomRecorder;
        QVERIFY(roomRecorder.Start(room.Monitor().constData()));
        TControlsFixture f;
        QVERIFY(IniWriteString(kSettingsSection, kOutputDeviceKey, room.Name(), kConfigFile));
        const QStringList defaultLevels = TSinkVolumeGuard::Levels();
        QVERIFY(f.Start());
        QVERIFY(QTest::qWaitFor([&] { return roomRecorder.Frames() > 0; }, 5000));
        QCOMPARE(f.Find<QSlider>("trckbrLeft")->value(), 128);
        QCOMPARE(f.Find<QSlider>("trckbrRight")->value(), 192);

        f.AddPlan(QStringLiteral("每月定时播放"), QStringLiteral("试"), kTone);
        f.Window->Lists().FMonthAdapter.Reload();
        f.Window->Lists().FMonthAdapter.SetFocusedRow(0);
        qint64 mark = f.Recorder.Frames();
        qint64 roomMark = roomRecorder.Frames();
        f.Find<QAction>("mniTestMonth")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(TSoundProfile(roomRecorder.Samples(roomMark)).StartOfSound() >= 0, 3000);
        QTest::qWait(300);
        QCOMPARE(f.HeardMs(mark), 0);
        f.Find<QSlider>("trckbrLeft")->setValue(255);
        TPulseDeviceVolume roomVolume;
        roomVolume.SetDevice(room.Name());
        QCOMPARE(roomVolume.GetVolume(), 0xC000FF00u);
        QCOMPARE(TSinkVolumeGuard::Levels(), defaultLevels);
        f.Click("btnStop");

        // Saved back to the default output: the sliders show its volume and test listening is heard there.
        auto* settings = f.Window->findChild<TfrmSetting*>(QStringLiteral("frmSetting"));
        QVERIFY(settings);
        settings->ShowSettings();
        auto* outputs = ::Find<QComboBox>(settings, QStringLiteral("cbbOutputDevice"));
        QCOMPARE(outputs->currentText(), QStringLiteral("二楼 广播"));
        outputs->setCurrentIndex(0);
        QTest::mouseClick(::Find<QPushButton>(settings, QStringLiteral("btnSave")), Qt::LeftButton);
        QCOMPARE(ReadOutputDeviceSetting(), QString());
        const quint32 defaultVolume = TPulseDeviceVolume().GetVolume();
        QCOMPARE(f.Find<QSlider>("trckbrLeft")->value(), int((defaultVolume & 0xFFFF) >> 8));
        QCOMPARE(f.Find<QSlider>("trckbrRight")->value(), int(defaultVolume >> 24));
        mark = f.Recorder.Frames();
        roomMark = roomRecorder.Frames();
        f.Find<QAction>("mniTestMonth")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(TSoundProfile(f.Recorder.Samples(mark)).StartOfSound() >= 0, 3000);
        QTest::qWait(300);
        QCOMPARE(TSoundProfile(roomRecorder.Samples(roomMark)).StartOfSound(), -1);
        f.Click("btnStop");
        QVERIFY(f.Boxes->Shown().empty());
    }

private:
    // The default sink's raw front-left and front-right levels, as the server reports them.
    static QList<int> SinkLevels() {
        QList<int> levels;
        for (const QString& level : TSinkVolumeGuard::Levels())
            levels << level.toInt();
        return levels;
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"

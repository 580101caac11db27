/*
 * Drives the settings window TfrmSetting through its widgets, the way a user would. Each test
 * shows the window, clicks check boxes and buttons found by object name, and then checks the INI
 * file, the autostart entry, the message label and the recorded message boxes. QTest calls init
 * before every test: it builds a fresh settings folder, a message recorder and a form. The form
 * gets a fixed clock, so its save notice never varies, and a callback that counts how often the
 * form reports a save; cleanup tears these down in reverse order. The output-device tests need a
 * private sound server reached through PULSE_SERVER, and one test switches to an unprivileged user
 * so that read-only permissions take effect.
 */
#include "SettingsTestFolder.h"
#include "IniHelper.h"
#include "uExtraSink.h"
#include "uFindChild.h"
#include "uFixedClock.h"
#include "uRecordingMessages.h"
#include "uRequired.h"
#include "uPowerControl.h"
#include "uSettingsKeys.h"
#include "uUnprivileged.h"
#include "ufrmSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The six timed switches. Each has a check box named "chk" plus the name and a time picker named
// "tp" plus the name. The list order gives the seconds that the save test types into each picker,
// one to six.
const QStringList kSwitches = {QStringLiteral("Shutdown1"), QStringLiteral("Shutdown2"), QStringLiteral("Shutdown3"),
                               QStringLiteral("Restart1"),  QStringLiteral("Restart2"),  QStringLiteral("Restart3")};
// The program path handed to the form for its autostart entry. It holds a space and non-ASCII
// letters, so the Exec line must quote it, as the autostart test checks.
const QString kProgram = QStringLiteral("/opt/定时 播放/veltoTimingPlayMusic");
// The notice the form shows after a good save, carrying the fixed clock's 08:30:05.
const QString kSaved = QStringLiteral("提示: 08:30:05 设置保存成功！");
// The first entry of the output list. Choosing it saves an empty OutputDevice value.
const QString kDefaultOutput = QStringLiteral("系统默认输出设备");
// The second output that the output tests load on the private sound server.
const QString kRoom = QStringLiteral("velto_settings_room");
// The description given to the extra output. It holds a space, so list matching must use the whole
// text.
const QString kRoomText = QStringLiteral("二楼 广播");

// The descriptions of the server's outputs in its own order, as pactl reports them.
QStringList ServerDescriptions() {
    // Runs pactl under LC_ALL=C so the field labels stay in English and the Description pattern
    // matches. A run that has not finished within five seconds gives an empty list.
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")});
    if (!pactl.waitForFinished(5000))
        return {};
    QStringList descriptions;
    // MultilineOption lets ^ and $ match at every line of the whole output, so each sink's
    // Description line is captured, in order.
    static const QRegularExpression line(QStringLiteral("^\\s*Description: (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(pactl.readAllStandardOutput())); it.hasNext();)
        descriptions << it.next().captured(1);
    return descriptions;
}

// Hands the test to VELTO_SKIP_UNLESS_REQUIRED when PULSE_SERVER is unset or empty. The macro is a
// bare if statement, so it must stand alone as a statement.
#define REQUIRE_SOUND_SERVER()                                                                                         \
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))                                                                   \
    VELTO_SKIP_UNLESS_REQUIRED("needs the private sound server that scripts/test.sh starts")

} // namespace

// Each private slot is a QTest function or the _data table that feeds its rows. The private
// helpers look widgets up by object name on the current form.
class TestFrmSetting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveWritesEveryKey_data();
    void saveWritesEveryKey();
    void readsAnyCaseCrlfFile();
    void noFileGivesDefaults();
    void unwritableDataReportsError();
    void resetThenCloseChangesNothing();
    void autostartWrittenAndRemoved();
    void autostartUnwritable();
    void failedSaveLeavesAutostartAlone_data();
    void failedSaveLeavesAutostartAlone();
    void windowAndShutdownCheckReadOneTime_data();
    void windowAndShutdownCheckReadOneTime();
    void switchesEnablePickers_data();
    void switchesEnablePickers();
    void showingAgainWhileOpenKeepsTheScreen();
    void keys_data();
    void keys();
    void timeBoxesShowTheWholeTime();
    void outputListFromTheServer();
    void outputChoiceSaved_data();
    void outputChoiceSaved();
    void noServerListsOnlyTheDefault();
    void machineRowsSavedAndWakeStateShown();

private:
    // Looks the widget up afresh on every call through the shared ::Find helper, so it always sees
    // the form that init built for the running test.
    template <typename T> T* Find(const QString& name) { return ::Find<T>(FForm.get(), name); }
    QCheckBox* Check(const QString& name) { return Find<QCheckBox>(name); }
    QTimeEdit* Picker(const QString& switchName) { return Find<QTimeEdit>(QStringLiteral("tp") + switchName); }
    QStringList CheckedBoxes();
    // A real mouse click, so the widget's own click and toggle handlers run, just as they would
    // for a user.
    void Click(const QString& name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    QString Message() { return Find<QLabel>(QStringLiteral("lblMsg"))->text(); }
    QComboBox* Outputs() { return Find<QComboBox>(QStringLiteral("cbbOutputDevice")); }
    // The visible texts of the output list, from index 0 down.
    QStringList OutputTexts() {
        QStringList texts;
        for (int i = 0; i < Outputs()->count(); ++i)
            texts << Outputs()->itemText(i);
        return texts;
    }

    // Optional so that init can emplace a fresh folder for each test and cleanup can destroy it at
    // a chosen point.
    std::optional<TSettingsTestFolder> FFolder;
    // Collects the messages the form raises, read back through Get() as all shown boxes or as
    // texts of one kind such as "error".
    std::optional<TScopedRecordingMessages> FMessages;
    // A fixed clock, so the time stamp in the save notice is always 08:30:05.
    TFixedClock FClock{QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5))};
    // Counts calls of the save callback given to the form. The tests expect exactly one after a
    // save, whether or not the file could be written.
    int FSaved = 0;
    std::unique_ptr<TfrmSetting> FForm;
};

// The folder and recorder exist before the form is built. FSaved is reset here because the
// callback captures this and keeps counting across the test's clicks.
void TestFrmSetting::init() {
    FFolder.emplace();
    FMessages.emplace();
    FSaved = 0;
    FForm = std::make_unique<TfrmSetting>([] { return kProgram; }, [this] { ++FSaved; }, FClock);
}

// Reverse order of init: the form goes first, before the recorder and the folder it was built
// with.
void TestFrmSetting::cleanup() {
    FForm.reset();
    FMessages.reset();
    FFolder.reset();
}

// Sorted, so comparisons do not depend on the order in which findChildren returns the boxes.
QStringList TestFrmSetting::CheckedBoxes() {
    QStringList checked;
    // The switches a person sets; the machine's guards (on by default) are looked at on their own.
    for (const QCheckBox* box : FForm->findChildren<QCheckBox*>())
        if (box->isChecked() && box->objectName() != u"chkSleepInhibit"_s && box->objectName() != u"chkWakeAlarm"_s)
            checked << box->objectName();
    checked.sort();
    return checked;
}

// Each row gives the boxes to click and the whole expected file. Switches are written as -1 when
// on and 0 when off, times in full hh:mm:ss, the two guards default to -1, and both leads default
// to 5.
void TestFrmSetting::saveWritesEveryKey_data() {
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("all off") << QStringList{} << QStringList{u"[Main]"_s,
                                                             u"Autorun=0"_s,
                                                             u"CatchUp=0"_s,
                                                             u"Shutdown1=0"_s,
                                                             u"Shutdown2=0"_s,
                                                             u"Shutdown3=0"_s,
                                                             u"ShutTime1=00:00:01"_s,
                                                             u"ShutTime2=00:00:02"_s,
                                                             u"ShutTime3=00:00:03"_s,
                                                             u"Restart1=0"_s,
                                                             u"Restart2=0"_s,
                                                             u"Restart3=0"_s,
                                                             u"RestTime1=00:00:04"_s,
                                                             u"RestTime2=00:00:05"_s,
                                                             u"RestTime3=00:00:06"_s,
                                                             u"OutputDevice="_s,
                                                             u"OutputDelay=0"_s,
                                                             u"OutputLead=5"_s,
                                                             u"SleepInhibit=-1"_s,
                                                             u"WakeAlarm=-1"_s,
                                                             u"WakeLead=5"_s};
    QTest::newRow("some on") << QStringList{u"chkAutorun"_s, u"chkCatchUp"_s, u"chkShutdown2"_s, u"chkRestart1"_s,
                                            u"chkRestart3"_s}
                             << QStringList{u"[Main]"_s,
                                            u"Autorun=-1"_s,
                                            u"CatchUp=-1"_s,
                                            u"Shutdown1=0"_s,
                                            u"Shutdown2=-1"_s,
                                            u"Shutdown3=0"_s,
                                            u"ShutTime1=00:00:01"_s,
                                            u"ShutTime2=00:00:02"_s,
                                            u"ShutTime3=00:00:03"_s,
                                            u"Restart1=-1"_s,
                                            u"Restart2=0"_s,
                                            u"Restart3=-1"_s,
                                            u"RestTime1=00:00:04"_s,
                                            u"RestTime2=00:00:05"_s,
                                            u"RestTime3=00:00:06"_s,
                                            u"OutputDevice="_s,
                                            u"OutputDelay=0"_s,
                                            u"OutputLead=5"_s,
                                            u"SleepInhibit=-1"_s,
                                            u"WakeAlarm=-1"_s,
                                            u"WakeLead=5"_s};
}

// Clicks the row's boxes, sets distinct times, saves, and compares the written Config.ini line by
// line.
void TestFrmSetting::saveWritesEveryKey() {
    QFETCH(QStringList, checks);
    QFETCH(QStringList, lines);
    FForm->ShowSettings();
    for (const QString& name : checks)
        Click(name);
    // Every picker gets its own time, also those whose switch is off.
    for (int i = 0; i < kSwitches.size(); ++i)
        Picker(kSwitches[i])->setTime(QTime(0, 0, i + 1));

    Click(QStringLiteral("btnSave"));

    // The whole file is compared, so the key order and count are fixed: the section header plus
    // twenty keys.
    QCOMPARE(FFolder->ReadLines(FFolder->ConfigPath()), lines);
    QCOMPARE(Message(), kSaved);
    QCOMPARE(FSaved, 1);
    // A good save raises no message box at all.
    QCOMPARE(FMessages->Get().Shown().size(), size_t(0));
    QVERIFY(FForm->isVisible()); // the window stays open
}

// The file mixes key cases, uses CRLF endings and a one-digit hour, writes AUTORUN as 1 rather
// than -1, and carries a second section that must survive a save.
void TestFrmSetting::readsAnyCaseCrlfFile() {
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[MAIN]\r\nAUTORUN=1\r\nshutdown2=-1\r\nSHUTTIME2=8:30:00\r\n"
                                                      "RestTime1=23:59:59\r\n[Other]\r\nKeep=1\r\n"));
    FForm->ShowSettings();
    // AUTORUN=1 counts as on, and so does shutdown2=-1; RestTime1 has a time but no switch, so
    // Restart1 stays off.
    QCOMPARE(CheckedBoxes(), (QStringList{u"chkAutorun"_s, u"chkShutdown2"_s}));
    QCOMPARE(Picker(QStringLiteral("Shutdown2"))->time(), QTime(8, 30, 0));
    QVERIFY(Picker(QStringLiteral("Shutdown2"))->isEnabled());
    QCOMPARE(Picker(QStringLiteral("Restart1"))->time(), QTime(23, 59, 59));
    // The picker of a switch that is off keeps its loaded time but is disabled.
    QVERIFY(!Picker(QStringLiteral("Restart1"))->isEnabled());

    // A save rewrites the keys where they are, in their own spelling, and the time in full.
    Click(QStringLiteral("btnSave"));
    const QByteArray saved = FFolder->ReadFile(FFolder->ConfigPath());
    QVERIFY2(saved.startsWith("[MAIN]\r\nAUTORUN=-1\r\nshutdown2=-1\r\nSHUTTIME2=08:30:00\r\nRestTime1=23:59:59\r\n"),
             saved.constData());
    QVERIFY(saved.endsWith("[Other]\r\nKeep=1\r\n"));
    // Each newline count matches the CRLF count, so every line, including the keys the save added,
    // ends in CRLF.
    QCOMPARE(saved.count("\r\n"), saved.count('\n'));
    // 1 + 20 + 2: the [MAIN] header, twenty keys (missing ones added once, present ones rewritten
    // in place), and the two lines of [Other].
    QCOMPARE(FFolder->ReadLines(FFolder->ConfigPath()).size(), 1 + 20 + 2);
}

// With no Config.ini, every switch is off and every picker shows midnight and is disabled.
void TestFrmSetting::noFileGivesDefaults() {
    FForm->ShowSettings();
    QCOMPARE(CheckedBoxes(), QStringList());
    // The machine is kept awake for its bells unless told otherwise.
    QVERIFY(Check(QStringLiteral("chkSleepInhibit"))->isChecked());
    QVERIFY(Check(QStringLiteral("chkWakeAlarm"))->isChecked());
    QCOMPARE(Find<QSpinBox>(QStringLiteral("edtWakeLead"))->value(), 5);
    QCOMPARE(Find<QSpinBox>(QStringLiteral("edtOutputLead"))->value(), 5);
    for (const QString& name : kSwitches) {
        QCOMPARE(Picker(name)->time(), QTime(0, 0, 0));
        // The text shows that the pickers display hh:mm:ss with two digits each.
        QCOMPARE(Picker(name)->text(), QStringLiteral("00:00:00"));
        QVERIFY(!Picker(name)->isEnabled());
    }
    // The label's text when nothing has been saved since the window opened.
    QCOMPARE(Message(), QStringLiteral("提示: -"));
}

void TestFrmSetting::unwritableDataReportsError() {
    // A file named Data where the folder belongs: no user can write the settings there.
    const QString data = FFolder->Path(QStringLiteral("Data"));
    // Clears any Data folder first, so a plain file can take its name.
    QVERIFY(QDir(data).removeRecursively());
    QVERIFY(FFolder->WriteFile(data, "not a folder"));
    FForm->ShowSettings();
    Click(QStringLiteral("chkShutdown1"));
    Click(QStringLiteral("btnSave"));

    // Exactly one error, and the label keeps its idle text instead of the save notice.
    QCOMPARE(FMessages->Get().Texts(QStringLiteral("error")), QStringList{u"保存设置失败，无法写入配置文件！"_s});
    QCOMPARE(Message(), QStringLiteral("提示: -"));
    QCOMPARE(FSaved, 1); // the main window still reloads what the file holds
}

// Saves two switches, then reopens the window, clears all switches and closes it without saving.
void TestFrmSetting::resetThenCloseChangesNothing() {
    FForm->ShowSettings();
    Click(QStringLiteral("chkShutdown3"));
    Picker(QStringLiteral("Shutdown3"))->setTime(QTime(22, 30, 0));
    Click(QStringLiteral("chkRestart2"));
    Click(QStringLiteral("btnSave"));
    const QByteArray saved = FFolder->ReadFile(FFolder->ConfigPath());
    // Closing matters: only a closed window reloads from the file on the next ShowSettings.
    FForm->close();

    FForm->ShowSettings();
    Click(QStringLiteral("btnReset"));
    QCOMPARE(CheckedBoxes(), QStringList());
    // 全部取消 cancels the timed switches; it leaves the machine's own guards alone.
    QVERIFY(Check(QStringLiteral("chkSleepInhibit"))->isChecked());
    QVERIFY(Check(QStringLiteral("chkWakeAlarm"))->isChecked());
    QVERIFY(!Picker(QStringLiteral("Shutdown3"))->isEnabled());
    // Reset disables the picker but keeps the time typed earlier.
    QCOMPARE(Picker(QStringLiteral("Shutdown3"))->time(), QTime(22, 30, 0));
    Click(QStringLiteral("btnClose"));
    QVERIFY(!FForm->isVisible());

    // The file is byte for byte the saved one: neither reset nor close writes, and the count stays
    // at the single save.
    QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()), saved);
    QCOMPARE(FSaved, 1);
    FForm->ShowSettings();
    QCOMPARE(CheckedBoxes(), (QStringList{u"chkRestart2"_s, u"chkShutdown3"_s}));
    QVERIFY(Picker(QStringLiteral("Shutdown3"))->isEnabled());
}

void TestFrmSetting::autostartWrittenAndRemoved() {
    FForm->ShowSettings();
    Click(QStringLiteral("chkAutorun"));
    Click(QStringLiteral("btnSave"));
    // The path is quoted in the Exec line because it contains a space.
    QVERIFY(FFolder->ReadLines(FFolder->AutostartEntry()).contains(QStringLiteral("Exec=\"") + kProgram + u'"'));
    QVERIFY(FFolder->ReadLines(FFolder->ConfigPath()).contains(QStringLiteral("Autorun=-1")));

    Click(QStringLiteral("chkAutorun"));
    Click(QStringLiteral("btnSave"));
    // Turning the switch off deletes the entry file rather than writing a disabled one.
    QVERIFY(!QFileInfo::exists(FFolder->AutostartEntry()));
    QVERIFY(FFolder->ReadLines(FFolder->ConfigPath()).contains(QStringLiteral("Autorun=0")));
    QCOMPARE(FMessages->Get().Shown().size(), size_t(0));
}

void TestFrmSetting::autostartUnwritable() {
    // A file where the autostart folder belongs.
    QVERIFY(QDir().mkpath(FFolder->Path(QStringLiteral("config"))));
    // A plain file named autostart inside config stops the entry's folder from being made.
    QVERIFY(FFolder->WriteFile(FFolder->Path(QStringLiteral("config/autostart")), "not a folder"));
    FForm->ShowSettings();
    Click(QStringLiteral("chkAutorun"));
    Click(QStringLiteral("chkRestart1"));
    Click(QStringLiteral("btnSave"));

    QCOMPARE(FMessages->Get().Texts(QStringLiteral("error")),
             QStringList{u"设置【开机自动启动】失败，可能被360、金山等软件阻止！"_s});
    // The box is turned back off when the entry cannot be written, and Autorun=0 is saved to
    // match, while the other keys save normally.
    QVERIFY(!Check(QStringLiteral("chkAutorun"))->isChecked());
    const QStringList lines = FFolder->ReadLines(FFolder->ConfigPath());
    QVERIFY(lines.contains(QStringLiteral("Autorun=0")));
    QVERIFY(lines.contains(QStringLiteral("Restart1=-1"))); // the rest is saved as usual
    QCOMPARE(Message(), kSaved);
}

void TestFrmSetting::failedSaveLeavesAutostartAlone_data() {
    QTest::addColumn<QString>("readOnly"); // "file" or "folder"
    QTest::addColumn<bool>("entryBefore"); // an entry exists, and the save would remove it; else it would write one
    QTest::newRow("read-only Config.ini, turning on") << "file" << false;
    QTest::newRow("read-only Config.ini, turning off") << "file" << true;
    QTest::newRow("read-only Data folder, turning on") << "folder" << false;
    QTest::newRow("read-only Data folder, turning off") << "folder" << true;
}

// Either Config.ini or its Data folder is read-only. The save must fail before it touches
// autostart, so an existing entry keeps its bytes and no new one appears.
void TestFrmSetting::failedSaveLeavesAutostartAlone() {
    QFETCH(QString, readOnly);
    QFETCH(bool, entryBefore);
    const QByteArray original = entryBefore ? "[Main]\nAutorun=-1\n" : "[Main]\nAutorun=0\n";
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), original));
    QVERIFY(QDir().mkpath(FFolder->Path(QStringLiteral("config/autostart"))));
    // The entry points elsewhere, so an untouched entry can be told apart from one the form
    // rewrote.
    const QByteArray entry("[Desktop Entry]\nExec=/somewhere/else\n");
    if (entryBefore)
        QVERIFY(FFolder->WriteFile(FFolder->AutostartEntry(), entry));
    const QString data = FFolder->Path(QStringLiteral("Data"));
    const auto readOnlyMode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // The folder keeps ExeOwner, so its owner can still enter it and read Config.ini but cannot
    // create or replace files in it.
    QVERIFY(QFile::setPermissions(readOnly == u"file" ? FFolder->ConfigPath() : data,
                                  readOnly == u"file" ? readOnlyMode : readOnlyMode | QFile::ExeOwner));
    {
        // As root the read-only file would be written: the save runs as an unprivileged user, who may write the
        // autostart folder (given to it with the whole test folder).
        TUnprivileged user(FFolder->Path(QString()));
        QVERIFY2(user.Ok(), "cannot switch to an unprivileged user");
        FForm->ShowSettings();
        // The box reflects the Autorun key read from the file, so the click below turns it the
        // other way.
        QCOMPARE(Check(QStringLiteral("chkAutorun"))->isChecked(), entryBefore);
        Click(QStringLiteral("chkAutorun"));
        Click(QStringLiteral("btnSave"));
    }
    // Restores the Data folder's mode after the user scope ends, so that cleanup can remove it. A
    // read-only file inside a writable folder can be removed anyway.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(FMessages->Get().Texts(QStringLiteral("error")), QStringList{u"保存设置失败，无法写入配置文件！"_s});
    QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()), original);
    QCOMPARE(QFileInfo::exists(FFolder->AutostartEntry()), entryBefore);
    if (entryBefore)
        QCOMPARE(FFolder->ReadFile(FFolder->AutostartEntry()), entry);
    QCOMPARE(Message(), QStringLiteral("提示: -"));
}

// Each row writes one ShutTime1 text and gives the time both readers must get. Texts that cannot
// be read give midnight.
void TestFrmSetting::windowAndShutdownCheckReadOneTime_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QTime>("time");
    QTest::newRow("one-digit hour") << QByteArray("7:00:00") << QTime(7, 0, 0);
    QTest::newRow("two digits each") << QByteArray("07:00:00") << QTime(7, 0, 0);
    QTest::newRow("one digit each") << QByteArray("7:5:9") << QTime(7, 5, 9);
    QTest::newRow("in double quotes") << QByteArray("\"21:30:00\"") << QTime(21, 30, 0);
    QTest::newRow("without seconds: no time") << QByteArray("7:00") << QTime(0, 0, 0);
    QTest::newRow("not a time") << QByteArray("abc") << QTime(0, 0, 0);
}

// Compares what the window shows with what ReadPowerSettings returns for the same file.
void TestFrmSetting::windowAndShutdownCheckReadOneTime() {
    QFETCH(QByteArray, text);
    QFETCH(QTime, time);
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nShutdown1=-1\nShutTime1=" + text + "\n"));
    FForm->ShowSettings();
    // What the window shows set is what the check acts on.
    QCOMPARE(Picker(QStringLiteral("Shutdown1"))->time(), time);
    QCOMPARE(ReadPowerSettings().FShutTime1, time);
}

// One row per switch, named after the switch.
void TestFrmSetting::switchesEnablePickers_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : kSwitches)
        QTest::newRow(qPrintable(name)) << name;
}

void TestFrmSetting::switchesEnablePickers() {
    QFETCH(QString, name);
    FForm->ShowSettings();
    Click(QStringLiteral("chk") + name);
    QVERIFY(Picker(name)->isEnabled());
    // Only the clicked switch's picker turns on; the other five stay disabled.
    for (const QString& other : kSwitches)
        QCOMPARE(Picker(other)->isEnabled(), other == name);
    Click(QStringLiteral("chk") + name);
    QVERIFY(!Picker(name)->isEnabled());
}

void TestFrmSetting::showingAgainWhileOpenKeepsTheScreen() {
    FForm->ShowSettings();
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nShutdown1=-1\n"));
    // While the window is open, a second ShowSettings does not reread the file, so what is on
    // screen is kept. The new Shutdown1 appears only after close and show.
    FForm->ShowSettings();
    QCOMPARE(CheckedBoxes(), QStringList());
    FForm->close();
    FForm->ShowSettings();
    QCOMPARE(CheckedBoxes(), QStringList{u"chkShutdown1"_s});
}

void TestFrmSetting::keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saves"); // else it closes without saving

    QTest::newRow("Esc on a check box") << "chkAutorun" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc in a time picker") << "tpShutdown1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc on a button") << "btnSave" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter on a check box") << "chkAutorun" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in a time picker") << "tpShutdown1" << int(Qt::Key_Enter) << true;
    QTest::newRow("Esc in the output list") << "cbbOutputDevice" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter in the output list") << "cbbOutputDevice" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in the delay box") << "edtOutputDelay" << int(Qt::Key_Enter) << true;
}

// Enter in any focused control saves and leaves the window open. Esc closes it without writing.
void TestFrmSetting::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, saves);
    FForm->ShowSettings();
    // Focus only takes in a window that is shown and exposed, so the key goes to the chosen
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    // An unsaved change whose line in the file tells whether the key saved.
    Click(u"chkShutdown1"_s);
    QWidget* target = Find<QWidget>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(FForm->isVisible(), saves);
    QCOMPARE(FFolder->ReadLines(FFolder->ConfigPath()).contains(u"Shutdown1=-1"_s), saves);
    // After Esc the label keeps its idle text, because nothing was written.
    QCOMPARE(Message(), saves ? kSaved : u"提示: -"_s);
}

void TestFrmSetting::timeBoxesShowTheWholeTime() {
    // At the window's 10-point font (13 pixels) "00:00:00" fits its 80-pixel box beside the arrows.
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    for (const QTimeEdit* picker : FForm->findChildren<QTimeEdit*>()) {
        QCOMPARE(picker->width(), 80);
        // 13 pixels is the 10-point font at the screen's resolution that the existing comment
        // assumes.
        QCOMPARE(picker->font().pixelSize(), 13);
        const QLineEdit* text = picker->findChild<QLineEdit*>();
        QVERIFY(text);
        QCOMPARE(text->text(), "00:00:00");
        const int needed = text->fontMetrics().horizontalAdvance(text->text()) + 4; // the line's own margins
        QVERIFY2(text->width() >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3").arg(picker->objectName()).arg(text->width()).arg(needed)));
    }
    // When VELTO_SHOTS names a folder, a picture of the window is saved there for a person to look
    // at.
    if (qEnvironmentVariableIsSet("VELTO_SHOTS"))
        FForm->grab().save(qEnvironmentVariable("VELTO_SHOTS") + "/settings.png");
}

void TestFrmSetting::outputListFromTheServer() {
    REQUIRE_SOUND_SERVER();
    // Loads a second output on the private server for the duration of this test.
    TExtraSink room(kRoom, kRoomText);
    QVERIFY(room.Loaded());
    const QStringList server = ServerDescriptions();
    // At least the server's own output plus the loaded one; the message lists what was found.
    QVERIFY2(server.contains(kRoomText) && server.size() >= 2, qPrintable(server.join(u'|')));
    FForm->ShowSettings();
    // Pick-only, the default first, then every output by its description in the server's order, named by the
    // tool tip.
    QVERIFY(!Outputs()->isEditable());
    QCOMPARE(OutputTexts(), QStringList{kDefaultOutput} + server);
    QCOMPARE(Outputs()->currentIndex(), 0);
    const int roomIndex = Outputs()->findText(kRoomText);
    // The item data holds the sink name that gets saved, while the text shows its description.
    QCOMPARE(Outputs()->itemData(roomIndex).toString(), kRoom);
    QCOMPARE(Outputs()->itemData(roomIndex, Qt::ToolTipRole).toString(), kRoom);

    // Reopened after the output went away: the list follows the server.
    FForm->close();
    // The window was closed first, so the next ShowSettings rebuilds the list.
    QVERIFY(room.Unload());
    FForm->ShowSettings();
    QCOMPARE(OutputTexts(), QStringList{kDefaultOutput} + ServerDescriptions());
    QVERIFY(!OutputTexts().contains(kRoomText));
}

// Each row gives a starting file, what to change, what the window must show on opening, and the
// two output lines the save must write.
void TestFrmSetting::outputChoiceSaved_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("pick");  // the output text to choose; empty leaves the one loaded
    QTest::addColumn<int>("delayMs");   // the compensation to type; -1 leaves the one loaded
    QTest::addColumn<QString>("shown"); // the output shown once loaded
    QTest::addColumn<int>("shownDelayMs");
    QTest::addColumn<QStringList>("saved");

    QTest::newRow("nothing saved") << QByteArray() << QString() << -1 << kDefaultOutput << 0
                                   << QStringList{u"OutputDevice="_s, u"OutputDelay=0"_s};
    // Choosing the room by its description saves its sink name, kRoom, together with the typed
    // 1500.
    QTest::newRow("second output chosen") << QByteArray() << kRoomText << 1500 << kDefaultOutput << 0
                                          << QStringList{u"OutputDevice="_s + kRoom, u"OutputDelay=1500"_s};
    QTest::newRow("saved output present")
        << "[Main]\nOutputDevice=velto_settings_room\nOutputDelay=800\n"_ba << QString() << -1 << kRoomText << 800
        << QStringList{u"OutputDevice="_s + kRoom, u"OutputDelay=800"_s};
    QTest::newRow("back to the default") << "[Main]\nOutputDevice=velto_settings_room\n"_ba << kDefaultOutput << 0
                                         << kRoomText << 0 << QStringList{u"OutputDevice="_s, u"OutputDelay=0"_s};
    // Opening and saving the window keeps a choice whose output is unplugged for now.
    QTest::newRow("saved output not connected")
        << "[Main]\nOutputDevice=usb_speaker\nOutputDelay=40\n"_ba << QString() << -1 << u"usb_speaker（未连接）"_s
        << 40 << QStringList{u"OutputDevice=usb_speaker"_s, u"OutputDelay=40"_s};
    QTest::newRow("delay not a number") << "[Main]\nOutputDelay=abc\n"_ba << QString() << -1 << kDefaultOutput << 0
                                        << QStringList{u"OutputDevice="_s, u"OutputDelay=0"_s};
    // 99999 is held to kMaxOutputDelayMs on loading, and the saved line expects 5000.
    QTest::newRow("delay above range") << "[Main]\nOutputDelay=99999\n"_ba << QString() << -1 << kDefaultOutput
                                       << kMaxOutputDelayMs << QStringList{u"OutputDevice="_s, u"OutputDelay=5000"_s};
}

// Loads the row's file, checks what the window shows, applies the row's changes, saves, and
// compares only the two output keys.
void TestFrmSetting::outputChoiceSaved() {
    QFETCH(QByteArray, file);
    QFETCH(QString, pick);
    QFETCH(int, delayMs);
    QFETCH(QString, shown);
    QFETCH(int, shownDelayMs);
    QFETCH(QStringList, saved);
    REQUIRE_SOUND_SERVER();
    TExtraSink room(kRoom, kRoomText);
    QVERIFY(room.Loaded());
    // An empty file column writes no Config.ini, so the window opens with its defaults.
    if (!file.isEmpty())
        QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), file));
    FForm->ShowSettings();
    QCOMPARE(Outputs()->currentText(), shown);
    auto* delay = Find<QSpinBox>(QStringLiteral("edtOutputDelay"));
    QCOMPARE(delay->value(), shownDelayMs);
    QCOMPARE(delay->maximum(), kMaxOutputDelayMs);
    if (!pick.isEmpty()) {
        const int index = Outputs()->findText(pick);
        QVERIFY(index >= 0);
        Outputs()->setCurrentIndex(index);
    }
    if (delayMs >= 0)
        delay->setValue(delayMs);

    Click(QStringLiteral("btnSave"));
    // Keys already in the file are rewritten where they stand, so only the set of lines counts.
    QStringList lines =
        FFolder->ReadLines(FFolder->ConfigPath()).filter(QRegularExpression(QStringLiteral("^OutputDe")));
    lines.sort();
    saved.sort();
    QCOMPARE(lines, saved);
    QCOMPARE(Message(), kSaved);
    QCOMPARE(FSaved, 1);
}

void TestFrmSetting::noServerListsOnlyTheDefault() {
    // A server that is gone: the window opens at once with the default output and keeps the saved choice.
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    // A socket path inside the test folder with no server behind it.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(FFolder->Path(QStringLiteral("no-server/native"))));
    // Restores PULSE_SERVER on every exit, including the early return of a failed check, so later
    // tests still find the server.
    auto restore = qScopeGuard([&] {
        if (savedServer.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", savedServer);
    });
    QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), "[Main]\nOutputDevice=hall\n"));
    QElapsedTimer opened;
    opened.start();
    FForm->ShowSettings();
    // Under a second, so opening does not wait on the missing server.
    QVERIFY2(opened.elapsed() < 1000, qPrintable(QString::number(opened.elapsed())));
    // A saved name that the server does not list is added after the default with a not-connected
    // mark, and it is the current choice.
    QCOMPARE(OutputTexts(), (QStringList{kDefaultOutput, u"hall（未连接）"_s}));
    QCOMPARE(Outputs()->currentIndex(), 1);
}

// Runs every test slot of the class with the given arguments and returns QTest's count of failed
// tests.
int RunFrmSettingTests(int argc, char** argv) {
    TestFrmSetting test;
    return QTest::qExec(&test, argc, argv);
}

// Checks the machine rows: the two guards, the wake and output leads, and the wake status line.
void TestFrmSetting::machineRowsSavedAndWakeStateShown() {
    QString wake = QStringLiteral("下次自动开机：2016-03-29 07:55:00");
    bool failed = false;
    // Both callbacks read the locals by reference, so changing wake and failed later changes what
    // the form shows on its next update.
    FForm->SetWakeStatus([&wake] { return wake; }, [&failed] { return failed; });
    FForm->ShowSettings();
    auto* status = Find<QLabel>(QStringLiteral("lblWakeStatus"));
    QCOMPARE(status->text(), wake);
    // No style sheet while the wake setup reports no failure.
    QVERIFY(status->styleSheet().isEmpty());

    Click(QStringLiteral("chkSleepInhibit"));
    Click(QStringLiteral("chkWakeAlarm"));
    // Clearing the wake alarm disables its lead box.
    QVERIFY(!Find<QSpinBox>(QStringLiteral("edtWakeLead"))->isEnabled());
    Find<QSpinBox>(QStringLiteral("edtOutputLead"))->setValue(12);
    // The box holds the wake lead to its range: at least a minute.
    Find<QSpinBox>(QStringLiteral("edtWakeLead"))->setValue(0);
    // Set before the save so that the status shown after it comes from these new values.
    wake = QStringLiteral("未能设置自动开机：找不到自动开机助手程序：/usr/libexec/x");
    failed = true;
    Click(QStringLiteral("btnSave"));
    // After a save the line says what is true now, plainly, in the alert colour.
    QCOMPARE(status->text(), wake);
    QVERIFY(status->styleSheet().contains(QStringLiteral("#c00000")));
    // Reads kConfigFile directly, apart from the form, to check what the save wrote.
    const TIniFile ini(kConfigFile);
    QVERIFY(!ReadSleepInhibitSetting(ini));
    QVERIFY(!ReadWakeAlarmSetting(ini));
    // The 0 typed earlier was held by the box to kMinWakeLeadMinutes, and that is the value saved.
    QCOMPARE(ReadWakeLeadSetting(ini), kMinWakeLeadMinutes);
    QCOMPARE(ReadOutputLeadSetting(ini), 12);
}

#include "tst_frmSetting.moc"

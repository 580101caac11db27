/*
 * Tests the autostart entry helpers in a fresh settings folder for each test row. init builds the
 * folder and cleanup destroys it, which puts XDG_CONFIG_HOME and the program folder back between
 * rows. One test writes an entry, checks its lines, runs desktop-file-validate on it when that
 * tool is found, then deletes it twice. Another sets XDG_CONFIG_HOME four ways and compares the
 * computed folder and file path. The last puts a plain file where the autostart folder belongs and
 * expects the write to fail.
 */
#include "SettingsTestFolder.h"
#include "uAutostart.h"
#include "uRequired.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <optional>

class TestAutostart : public QObject {
    Q_OBJECT

private slots:
    // emplace runs before every data row, so each row gets a new temporary folder and the
    // environment saved at that moment.
    void init() { FFolder.emplace(); }
    void cleanup() { FFolder.reset(); }

    void writtenValidAndRemoved_data();
    void writtenValidAndRemoved();
    void folderFollowsConfigHome_data();
    void folderFollowsConfigHome();
    void unwritableFolderFails();

private:
    // Held in std::optional so the folder's constructor and destructor run per row, not once for
    // the whole test object.
    std::optional<TSettingsTestFolder> FFolder;
};

void TestAutostart::writtenValidAndRemoved_data() {
    QTest::addColumn<QString>("programPath");
    // The exact Exec line the entry must contain. For example, one backslash in the path shows as
    // four in the file: one escape for the quoted argument, doubled again for the string value.
    QTest::addColumn<QString>("execLine");

    QTest::newRow("blanks and Chinese") << QStringLiteral("/opt/定时 播放 音乐/veltoTimingPlayMusic")
                                        << QStringLiteral("Exec=\"/opt/定时 播放 音乐/veltoTimingPlayMusic\"");
    // Inside quotes " ` $ \ take a backslash, which the string escapes double; % is a field code.
    QTest::newRow("characters that need escapes")
        << QStringLiteral("/opt/a\"b`c$d\\e%f 音乐/velto")
        << QStringLiteral("Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f 音乐/velto\"");
}

void TestAutostart::writtenValidAndRemoved() {
    QFETCH(QString, programPath);
    QFETCH(QString, execLine);
    const QString entry = FFolder->AutostartEntry();
    // The folder does not exist yet, because the settings folder's constructor makes only Data,
    // not config/autostart.
    QVERIFY(!QFileInfo::exists(QFileInfo(entry).path())); // the folder is made when needed

    QVERIFY(WriteAutostart(kAutostartName, programPath));
    const QStringList lines = FFolder->ReadLines(entry);
    // value(0) gives an empty string on a missing or empty file, so the check fails instead of
    // reading out of range.
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=veltoTimingPlayMusic")));
    // On failure, prints the whole file to show which line is off.
    QVERIFY2(lines.contains(execLine), qPrintable(lines.join(u'\n')));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        VELTO_SKIP_UNLESS_REQUIRED("desktop-file-validate is not installed (package desktop-file-utils)");
    QProcess validate;
    // Merges stderr into stdout so any warning lands in report.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {entry});
    QVERIFY(validate.waitForFinished());
    const QByteArray report = validate.readAll();
    // Passes only on a normal exit with code 0 and no output at all, so a warning printed with
    // exit code 0 still fails.
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0 && report.isEmpty(),
             report.constData());

    QVERIFY(DeleteAutostart(kAutostartName));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(DeleteAutostart(kAutostartName)); // nothing left to remove is no failure
}

void TestAutostart::folderFollowsConfigHome_data() {
    // QByteArray() is null while QByteArray("") is empty but not null; that difference tells
    // "unset" apart from "set to empty".
    QTest::addColumn<QByteArray>("configHome"); // null: unset
    QTest::addColumn<QString>("expected");      // relative to the home folder, or absolute

    QTest::newRow("set") << QByteArray("/srv/cfg") << QStringLiteral("/srv/cfg/autostart");
    QTest::newRow("unset") << QByteArray() << QStringLiteral(".config/autostart");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral(".config/autostart");
    QTest::newRow("relative is ignored") << QByteArray("cfg") << QStringLiteral(".config/autostart");
}

void TestAutostart::folderFollowsConfigHome() {
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    // The variable is changed directly here; the destructor in cleanup restores the value saved at
    // init.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    // A relative expected value is taken under the home folder, e.g. .config/autostart becomes
    // HOME/.config/autostart.
    const QString full = expected.startsWith(u'/') ? expected : QDir::homePath() + u'/' + expected;
    QCOMPARE(AutostartFolder(), full);
    QCOMPARE(AutostartFilePath(kAutostartName), full + QStringLiteral("/veltoTimingPlayMusic.desktop"));
}

void TestAutostart::unwritableFolderFails() {
    // A file where the autostart folder belongs stops root as well.
    const QString folder = QFileInfo(FFolder->AutostartEntry()).path();
    // Makes the config folder so that the plain file below can take the autostart folder's place.
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QVERIFY(FFolder->WriteFile(folder, "not a folder"));
    QVERIFY(!WriteAutostart(kAutostartName, QStringLiteral("/opt/velto/veltoTimingPlayMusic")));
}

int RunAutostartTests(int argc, char** argv) {
    TestAutostart test;
    // qExec returns the number of failed test functions, or -1, which main turns into the exit
    // code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Autostart.moc"

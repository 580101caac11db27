/*
 * Tests the settings-file helpers against Data/Config.ini in a fresh folder per test row. It
 * covers reading strings, switches and times one key at a time, and writing one key. It also
 * covers a TIniFile object that reads the file once when made and keeps every change in memory
 * until Save. The read rows cover case-insensitive section and key names, CRLF, byte-order marks,
 * blanks, quotes and repeated keys. The write rows require every other byte to stay as it was,
 * failed writes to leave the file untouched, and a saved file to have mode 0600 whatever its mode
 * was before.
 */
#include "IniHelper.h"
#include "SettingsTestFolder.h"
#include "uUnprivileged.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <QTest>

#include <optional>

class TestIniHelper : public QObject {
    Q_OBJECT

private slots:
    void init() { FFolder.emplace(); }
    void cleanup() { FFolder.reset(); }

    void readString_data();
    void readString();
    void readBool_data();
    void readBool();
    void readTime_data();
    void readTime();
    void missingFileGivesDefaults();
    void unreadableFileGivesErrorValues();
    void writeKeepsEverythingElse_data();
    void writeKeepsEverythingElse();
    void writeFailure_data();
    void writeFailure();
    void otherNamesAreUsedUnchanged();
    void oneReadingServesEveryKey();
    void manyWritesSaveOnce();
    void savedFileIsPrivate_data();
    void savedFileIsPrivate();

private:
    // QVERIFY returns only from this helper, so a failed write marks the test failed while the
    // caller goes on.
    void WriteConfig(const QByteArray& data) { QVERIFY(FFolder->WriteFile(FFolder->ConfigPath(), data)); }

    std::optional<TSettingsTestFolder> FFolder;
};

void TestIniHelper::readString_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Each row gives the file content, the key asked for in section Main, and the expected result;
    // "default" is the default passed in, so it marks a key that was not found.
    QTest::newRow("plain") << QByteArray("[Main]\nShutTime1=22:30:00\n") << "ShutTime1"
                           << "22:30:00";
    // Section and key names match without regard to case, and a trailing CR is not part of the
    // value.
    QTest::newRow("upper-case names, CRLF")
        << QByteArray("[MAIN]\r\nSHUTTIME1=22:30:00\r\nRestTime1=06:00:00\r\n") << "ShutTime1"
        << "22:30:00";
    QTest::newRow("lower-case asked, CRLF, last line without ending")
        << QByteArray("[Main]\r\nShutTime1=22:30:00\r\nRestTime1=06:00:00") << "resttime1"
        << "06:00:00";
    // Blanks are trimmed around names and values: "  22:30:00  " reads as "22:30:00".
    QTest::newRow("blanks around name and value") << QByteArray("[ Main ]\n  ShutTime1 =  22:30:00  \n") << "ShutTime1"
                                                  << "22:30:00";
    QTest::newRow("empty value is a value") << QByteArray("[Main]\nShutTime1=\n") << "ShutTime1"
                                            << "";
    QTest::newRow("missing key") << QByteArray("[Main]\nShutTime2=22:30:00\n") << "ShutTime1"
                                 << "default";
    QTest::newRow("key of another section") << QByteArray("[Other]\nShutTime1=22:30:00\n[Main]\n") << "ShutTime1"
                                            << "default";
    // A key above the first section header belongs to no section, so Main does not see it.
    QTest::newRow("key before any section") << QByteArray("ShutTime1=22:30:00\n[Main]\n") << "ShutTime1"
                                            << "default";
    QTest::newRow("comment is no key") << QByteArray("[Main]\n;ShutTime1=22:30:00\n") << "ShutTime1"
                                       << "default";
    // The UTF-8 byte-order mark is skipped, so the first line still reads as the section header.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Main]\r\nShutTime1=01:02:03\r\n") << "ShutTime1"
                                     << "01:02:03";
    QTest::newRow("in double quotes") << QByteArray("[Main]\r\nShutTime1=\"22:30:00\"\r\n") << "ShutTime1"
                                      << "22:30:00";
    // Only one pair of outer quotes is removed, after the blanks outside them are trimmed; blanks
    // inside the quotes stay.
    QTest::newRow("in double quotes with blanks inside and out")
        << QByteArray("[Main]\nShutTime1 = \" 22:30:00 \" \n") << "ShutTime1"
        << " 22:30:00 ";
    QTest::newRow("empty quotes") << QByteArray("[Main]\nShutTime1=\"\"\n") << "ShutTime1"
                                  << "";
    // A lone opening quote without its partner is kept as part of the value.
    QTest::newRow("one quote is kept") << QByteArray("[Main]\nShutTime1=\"22:30:00\n") << "ShutTime1"
                                       << "\"22:30:00";
    QTest::newRow("quotes inside are kept") << QByteArray("[Main]\nShutTime1=a\"b\"c\n") << "ShutTime1"
                                            << "a\"b\"c";
    // When a key repeats in its section, the first occurrence wins.
    QTest::newRow("first of a repeated key")
        << QByteArray("[Main]\nShutTime1=01:00:00\nShutTime1=02:00:00\n") << "ShutTime1"
        << "01:00:00";
}

void TestIniHelper::readString() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    WriteConfig(content);
    QCOMPARE(IniReadString(QStringLiteral("Main"), key, QStringLiteral("default"), kConfigFile), expected);
}

void TestIniHelper::readBool_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Any non-zero integer reads as true and 0 as false; both 0x and $ hex prefixes are read as
    // numbers.
    QTest::newRow("-1") << QByteArray("Autorun=-1") << false << true;
    QTest::newRow("1") << QByteArray("Autorun=1") << false << true;
    QTest::newRow("0") << QByteArray("Autorun=0") << true << false;
    QTest::newRow("hex 0x10") << QByteArray("Autorun=0x10") << false << true;
    QTest::newRow("hex $0") << QByteArray("Autorun=$0") << true << false;
    // A value that is no integer, and an empty one, fall back to the given default.
    QTest::newRow("not an integer, default on") << QByteArray("Autorun=yes") << true << true;
    QTest::newRow("not an integer, default off") << QByteArray("Autorun=yes") << false << false;
    QTest::newRow("empty value") << QByteArray("Autorun=") << true << true;
    QTest::newRow("missing key") << QByteArray("Other=-1") << true << true;
    QTest::newRow("in double quotes") << QByteArray("Autorun=\"-1\"") << false << true;
    QTest::newRow("0 in double quotes") << QByteArray("Autorun=\"0\"") << true << false;
}

void TestIniHelper::readBool() {
    QFETCH(QByteArray, line);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    WriteConfig("[Main]\r\n" + line + "\r\n");
    // Section and key are asked in a different case from the file's [Main] and Autorun, so the
    // lookup must ignore case.
    QCOMPARE(IniReadBool(QStringLiteral("MAIN"), QStringLiteral("autorun"), defaultValue, kConfigFile), expected);
}

void TestIniHelper::readTime_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QTime>("expected");

    // 01:02:03 stands apart from every time in the rows, so a fallback result cannot pass for a
    // parsed one.
    const QTime fallback(1, 2, 3);
    QTest::newRow("HH:mm:ss") << QByteArray("ShutTime1=22:30:00") << QTime(22, 30, 0);
    // One-digit hours are accepted; 24:00:00 and a missing seconds part are not times and give the
    // fallback.
    QTest::newRow("no leading zero") << QByteArray("ShutTime1=8:30:00") << QTime(8, 30, 0);
    QTest::newRow("last second of the day") << QByteArray("ShutTime1=23:59:59") << QTime(23, 59, 59);
    QTest::newRow("hour 24") << QByteArray("ShutTime1=24:00:00") << fallback;
    QTest::newRow("no seconds") << QByteArray("ShutTime1=22:30") << fallback;
    QTest::newRow("words") << QByteArray("ShutTime1=half past ten") << fallback;
    QTest::newRow("missing key") << QByteArray("ShutTime2=22:30:00") << fallback;
    QTest::newRow("in double quotes") << QByteArray("ShutTime1=\"22:30:00\"") << QTime(22, 30, 0);
}

void TestIniHelper::readTime() {
    QFETCH(QByteArray, line);
    QFETCH(QTime, expected);
    WriteConfig("[Main]\n" + line + "\n");
    QCOMPARE(IniReadTime(QStringLiteral("Main"), QStringLiteral("ShutTime1"), QTime(1, 2, 3), kConfigFile), expected);
}

// No file is written, so every read returns its default.
void TestIniHelper::missingFileGivesDefaults() {
    const QString main = QStringLiteral("Main");
    QCOMPARE(IniReadString(main, QStringLiteral("ShutTime1"), QStringLiteral("00:00:00"), kConfigFile),
             QStringLiteral("00:00:00"));
    QCOMPARE(IniReadBool(main, QStringLiteral("Autorun"), true, kConfigFile), true);
    QCOMPARE(IniReadTime(main, QStringLiteral("ShutTime1"), QTime(7, 0, 0), kConfigFile), QTime(7, 0, 0));
}

void TestIniHelper::unreadableFileGivesErrorValues() {
    // A folder where the file should be cannot be read, also by root.
    QVERIFY(QDir().mkpath(FFolder->ConfigPath()));
    const QString main = QStringLiteral("Main");
    // The expected results are an empty string, false and 00:00:00, not the defaults passed in, so
    // an unreadable file differs from a missing one.
    QCOMPARE(IniReadString(main, QStringLiteral("ShutTime1"), QStringLiteral("00:00:00"), kConfigFile), QString());
    QCOMPARE(IniReadBool(main, QStringLiteral("Autorun"), true, kConfigFile), false);
    QCOMPARE(IniReadTime(main, QStringLiteral("ShutTime1"), QTime(7, 0, 0), kConfigFile), QTime(0, 0, 0));
}

void TestIniHelper::writeKeepsEverythingElse_data() {
    // The null case is tested with isNull below; an empty but non-null array would write an empty
    // file instead.
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // Only SHUTDOWN1 in [MAIN] changes, keeping its own letter case; the same key in [Other], the
    // comment and the blank line stay byte for byte.
    QTest::newRow("value replaced, CRLF and other sections kept")
        << QByteArray("; settings\r\n[Other]\r\nShutdown1=5\r\n\r\n[MAIN]\r\nSHUTDOWN1=0\r\nAutorun=-1\r\n")
        << "Shutdown1"
        << QByteArray("; settings\r\n[Other]\r\nShutdown1=5\r\n\r\n[MAIN]\r\nSHUTDOWN1=-1\r\nAutorun=-1\r\n");
    // A new key goes after the last non-blank line of its section, so the blank line before
    // [Other] stays; it uses the file's CRLF endings.
    QTest::newRow("new key at the end of its section, before blank lines")
        << QByteArray("[Main]\r\nAutorun=0\r\n\r\n[Other]\r\nX=1\r\n") << "Shutdown1"
        << QByteArray("[Main]\r\nAutorun=0\r\nShutdown1=-1\r\n\r\n[Other]\r\nX=1\r\n");
    // The last line gets its missing line ending first; a file without CRLF gets LF lines.
    QTest::newRow("new section after a last line without ending")
        << QByteArray("[Other]\nX=1") << "Shutdown1" << QByteArray("[Other]\nX=1\n[Main]\nShutdown1=-1\n");
    // Bytes that are not valid UTF-8 in another section must come back unchanged.
    QTest::newRow("other bytes kept as they are")
        << QByteArray("[Other]\nName=\xB6\xA8\xCA\xB1\n[Main]\nShutdown1=0\n") << "Shutdown1"
        << QByteArray("[Other]\nName=\xB6\xA8\xCA\xB1\n[Main]\nShutdown1=-1\n");
    // Without a file, a new one is made holding only the section and key.
    QTest::newRow("no file") << QByteArray() << "Shutdown1" << QByteArray("[Main]\nShutdown1=-1\n");
}

void TestIniHelper::writeKeepsEverythingElse() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        WriteConfig(before);
    QVERIFY(IniWriteString(QStringLiteral("Main"), key, QStringLiteral("-1"), kConfigFile));
    QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()), after);
}

void TestIniHelper::writeFailure_data() {
    // Each row names one of four ways to make the write fail; the branches below build it.
    QTest::addColumn<QString>("setup");
    QTest::newRow("no Data folder") << "no-data";
    QTest::newRow("Data is a file") << "data-file";
    QTest::newRow("Config.ini is a folder") << "config-folder";
    QTest::newRow("read-only file") << "read-only";
}

void TestIniHelper::writeFailure() {
    QFETCH(QString, setup);
    const QString data = FFolder->Path(QStringLiteral("Data"));
    const QByteArray original("[Main]\nAutorun=0\n");
    if (setup == u"no-data") {
        QVERIFY(QDir(data).removeRecursively());
    } else if (setup == u"data-file") {
        QVERIFY(QDir(data).removeRecursively());
        QVERIFY(FFolder->WriteFile(data, original));
    } else if (setup == u"config-folder") {
        QVERIFY(QDir().mkpath(FFolder->ConfigPath()));
    } else {
        WriteConfig(original);
        // Leaves only read permission for owner, group and others.
        QVERIFY(QFile::setPermissions(FFolder->ConfigPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    {
        // As root the read-only file would be written: the write runs as an unprivileged user.
        TUnprivileged user(FFolder->Path(QString()));
        // If the switch fails, the test stops here rather than run the write with the current
        // rights.
        QVERIFY2(user.Ok(), "cannot switch to an unprivileged user");
        if (setup == u"read-only")
            QVERIFY(!QFileInfo(FFolder->ConfigPath()).isWritable());
        QVERIFY(!IniWriteString(QStringLiteral("Main"), QStringLiteral("Autorun"), QStringLiteral("-1"), kConfigFile));
    }
    // The first half covers every row in which Data is not a file; in the data-file row, the plain
    // Data file must keep its original bytes.
    QVERIFY(!QFileInfo(data).isFile() || FFolder->ReadFile(data) == original);
    if (setup == u"read-only")
        QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()), original);
}

void TestIniHelper::otherNamesAreUsedUnchanged() {
    // Only the exact settings-file name is looked up beside the program.
    const QString other = FFolder->Path(QStringLiteral("other.ini"));
    // A path other than kConfigFile is used exactly as given, for writing and reading alike.
    QVERIFY(IniWriteString(QStringLiteral("Main"), QStringLiteral("Autorun"), QStringLiteral("-1"), other));
    QVERIFY(IniReadBool(QStringLiteral("Main"), QStringLiteral("Autorun"), false, other));
    // Writing other.ini must not create the program's own Config.ini.
    QVERIFY(!QFileInfo::exists(FFolder->ConfigPath()));
    // A name that differs from kConfigFile only in letter case comes back unchanged from
    // IniFilePath.
    QCOMPARE(IniFilePath(QStringLiteral("data\\config.ini")), QStringLiteral("data\\config.ini"));
    QCOMPARE(IniFilePath(kConfigFile), FFolder->ConfigPath());
}

void TestIniHelper::oneReadingServesEveryKey() {
    // The file is read when the reading is made; a change to the file afterwards is not seen key by key.
    WriteConfig("[Main]\r\nAutorun=-1\r\nShutTime1=7:00:00\r\nOutputDevice=hall\r\n[main]\r\nAutorun=0\r\n");
    const TIniFile ini(kConfigFile);
    // This overwrite comes after the reading was made, and the checks below still see the first
    // content.
    WriteConfig("[Main]\nAutorun=0\nShutTime1=08:00:00\n");
    QVERIFY(!ini.Failed());
    QCOMPARE(ini.ReadBool(QStringLiteral("main"), QStringLiteral("AUTORUN"), false), true);
    // The one-digit hour 7:00:00 parses to 07:00:00.
    QCOMPARE(ini.ReadTime(QStringLiteral("Main"), QStringLiteral("ShutTime1"), QTime()), QTime(7, 0, 0));
    QCOMPARE(ini.ReadString(QStringLiteral("Main"), QStringLiteral("OutputDevice"), QString()), QStringLiteral("hall"));
    QCOMPARE(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Missing"), QStringLiteral("d")),
             QStringLiteral("d"));
    // A key present only in Main is not found when another section is asked.
    QCOMPARE(ini.ReadString(QStringLiteral("Other"), QStringLiteral("Autorun"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void TestIniHelper::manyWritesSaveOnce() {
    // Changes stay in memory until Save, which writes them all in one step; a new key goes after the last line of
    // its section, also after one added before.
    WriteConfig("; settings\r\n[Main]\r\nAutorun=0\r\n\r\n[Other]\r\nKeep=1\r\n");
    TIniFile ini(kConfigFile);
    // Lower-case names update the existing Autorun line, which keeps its spelling.
    ini.WriteString(QStringLiteral("main"), QStringLiteral("autorun"), QStringLiteral("-1"));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("CatchUp"), QStringLiteral("-1"));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("ShutTime1"), QStringLiteral("07:00:00"));
    ini.WriteString(QStringLiteral("New"), QStringLiteral("A"), QStringLiteral("1"));
    // Reads through the same object already see the unsaved change.
    QCOMPARE(ini.ReadTime(QStringLiteral("Main"), QStringLiteral("ShutTime1"), QTime()), QTime(7, 0, 0));
    // Before Save, the file on disk is still exactly the original.
    QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()),
             QByteArray("; settings\r\n[Main]\r\nAutorun=0\r\n\r\n[Other]\r\nKeep=1\r\n"));
    QVERIFY(ini.Save());
    // The new keys follow Autorun in the order written, before the blank line, and the new section
    // [New] goes at the end, all with CRLF.
    QCOMPARE(FFolder->ReadFile(FFolder->ConfigPath()),
             QByteArray("; settings\r\n[Main]\r\nAutorun=-1\r\nCatchUp=-1\r\nShutTime1=07:00:00\r\n\r\n"
                        "[Other]\r\nKeep=1\r\n[New]\r\nA=1\r\n"));
}

void TestIniHelper::savedFileIsPrivate_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("made by the save") << false;
    QTest::newRow("one open to others before") << true;
}

void TestIniHelper::savedFileIsPrivate() {
    QFETCH(bool, existing);
    if (existing) {
        WriteConfig("[Main]\nAutorun=0\n");
        // Leaves the existing file readable by others, so the save must narrow its mode, not just
        // keep it.
        QVERIFY(QFile::setPermissions(FFolder->ConfigPath(), QFileDevice::Permissions(0x6644)));
    }
    // A umask that takes nothing away: the mode is the program's own choice.
    const mode_t oldMask = umask(0);
    const bool written =
        IniWriteString(QStringLiteral("Main"), QStringLiteral("Autorun"), QStringLiteral("-1"), kConfigFile);
    umask(oldMask);
    QVERIFY(written);
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(FFolder->ConfigPath()).constData(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group and
    // others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

int RunIniHelperTests(int argc, char** argv) {
    // qExec returns the failure count, which main combines with those of the other test classes.
    TestIniHelper test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_IniHelper.moc"

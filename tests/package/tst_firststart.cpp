// Where the Data folder lives, and the first start that makes its database: the rule, the shared creation code,
// and the real program started the way a person starts it.
#include "ESQLiteException.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uAppFile.h"
#include "uCreateDatabase.h"
#include "uRecordingMessages.h"
#include "uSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The built program. The tests that run it as a person would copy it into a temporary folder
// first, so its Data folder lands beside the copy. commandLine runs it in place.
const QString kProgram = QStringLiteral(VELTO_BIN_DIR "/veltoTimingPlayMusic");
// The value Tables returns for a complete database: the tb tables, sorted by name and joined with
// single spaces.
const QString kTables = QStringLiteral("tb_Holiday tb_Log tb_Plan tb_Scheme tb_Workday");
// Bytes that cannot open as a database. The rows that use them expect these bytes to be left
// unchanged.
const QByteArray kNotADatabase = QByteArrayLiteral("plans kept by hand, not a database\n");

// The tables of the database at path, or the store's error.
QString Tables(const QString& path) {
    try {
        // On failure, the exception's message is returned instead of the table list. A QCOMPARE
        // against kTables then fails and shows the store's error.
        TSQLiteDatabase db(path, DatabaseKey());
        const auto table = db.GetTable(QStringLiteral(
            "select group_concat(name, ' ') from (select name from sqlite_master where type = 'table' and "
            "name like 'tb%' order by name)"));
        return table->FieldValByIndexAsString(0);
    } catch (const ESQLiteException& e) {
        return e.Message();
    }
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // A missing file reads as "(unreadable)". Comparing before and after therefore also works when
    // no file exists on either side.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when every byte is written. Write(db, {}) makes an empty file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How the Data folder looks before a start. An old database: made before schema versions were kept, without
// tb_Workday. A newer one: made by a later version of the program.
enum class TBefore {
    // Nothing is made at all. EmptyDataFolder makes only the folder, which the switch's default
    // case handles.
    NoDataFolder,
    EmptyDataFolder,
    EmptyFile,
    NotADatabase,
    DatabaseWithAPlan,
    OldDatabase,
    NewerDatabase
};

// Prepares `folder` (a program folder) as `before` says; false when that fails.
bool Prepare(const QString& folder, TBefore before) {
    const QString data = folder + QStringLiteral("/Data");
    const QString db = data + QStringLiteral("/Data.dll");
    // NoDataFolder returns before mkpath, so nothing is made for it.
    if (before == TBefore::NoDataFolder)
        return true;
    if (!QDir().mkpath(data))
        return false;
    switch (before) {
    case TBefore::EmptyFile:
        return Write(db, {});
    case TBefore::NotADatabase:
        return Write(db, kNotADatabase);
    case TBefore::DatabaseWithAPlan:
    case TBefore::OldDatabase:
    case TBefore::NewerDatabase: {
        // CreateDatabase reports success with an empty string, so any text means it failed.
        if (!CreateDatabase(db, DatabaseKey()).isEmpty())
            return false;
        TSQLiteDatabase file(db, DatabaseKey());
        // One plan row lets the tests check that an upgrade keeps existing rows.
        file.ExecSQL(QStringLiteral("insert into tb_Plan (PlanName) values ('早操')"));
        if (before == TBefore::DatabaseWithAPlan)
            return true;
        file.ExecSQL(QStringLiteral("drop table tb_Workday"));
        // Dropping tb_Workday and writing user version 0 or kSchemaVersion + 1 gives the two cases
        // the start must upgrade or refuse.
        file.SetUserVersion(before == TBefore::OldDatabase ? 0 : kSchemaVersion + 1);
        return true;
    }
    default:
        return true;
    }
}

} // namespace

// Registering the type is needed so TBefore can be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(TBefore)

class TestFirstStart : public QObject {
    Q_OBJECT

private slots:
    void dataRootFollowsWhereTheProgramIs_data() {
        QTest::addColumn<bool>("holdsData");
        QTest::addColumn<bool>("installedHere"); // the program's folder is the one the package installs into
        QTest::addColumn<bool>("beside");
        // Taken together, the rows say data stays beside the program unless the program is in the
        // installed folder and has no Data folder there. In that one case it moves to
        // UserDataRoot.
        QTest::newRow("portable copy, build tree") << false << false << true;
        QTest::newRow("portable copy with its Data") << true << false << true;
        // Root may write /usr/bin, yet an installed program keeps data in the user's home.
        QTest::newRow("installed") << false << true << false;
        QTest::newRow("installed, a Data folder put beside it") << true << true << true;
    }
    void dataRootFollowsWhereTheProgramIs() {
        QFETCH(bool, holdsData);
        QFETCH(bool, installedHere);
        QFETCH(bool, beside);
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        QVERIFY(!holdsData || QDir(program.path()).mkdir(QStringLiteral("Data")));
        // The installed path has a trailing slash, so these rows also check that DataRoot still
        // counts it as the program's own folder.
        const QString installed = installedHere ? program.path() + QStringLiteral("/") : elsewhere.path();
        QCOMPARE(DataRoot(program.path(), installed), beside ? program.path() : UserDataRoot());
    }

    void userDataRootFollowsDataHome_data() {
        QTest::addColumn<QByteArray>("dataHome"); // null: unset
        QTest::addColumn<QString>("expected");    // relative to the home folder, or absolute
        QTest::newRow("set") << QByteArray("/srv/data") << QStringLiteral("/srv/data/veltoTimingPlayMusic");
        QTest::newRow("unset") << QByteArray() << QStringLiteral(".local/share/veltoTimingPlayMusic");
        // An empty value is set but empty, unlike the null QByteArray of the unset row. Both, and
        // a relative value, fall back to the home default.
        QTest::newRow("empty") << QByteArray("") << QStringLiteral(".local/share/veltoTimingPlayMusic");
        QTest::newRow("relative is ignored")
            << QByteArray("data") << QStringLiteral(".local/share/veltoTimingPlayMusic");
    }
    void userDataRootFollowsDataHome() {
        QFETCH(QByteArray, dataHome);
        QFETCH(QString, expected);
        // The old value and whether the variable was set are both saved, so the step after
        // UserDataRoot can put back exactly what was there.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        const QString root = UserDataRoot();
        // The variable is restored before the QCOMPARE. A failing comparison returns from the test
        // and would otherwise leave the variable changed for later tests.
        if (wasSet)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
        QCOMPARE(root, QDir::isAbsolutePath(expected) ? expected : QDir::homePath() + u'/' + expected);
    }

    void ensureDatabaseMakesOneOnlyWhereNoneIs_data() {
        QTest::addColumn<TBefore>("before");
        QTest::addColumn<QString>("tables"); // empty: the file is left byte for byte
        QTest::newRow("no Data folder") << TBefore::NoDataFolder << kTables;
        QTest::newRow("empty Data folder") << TBefore::EmptyDataFolder << kTables;
        QTest::newRow("empty file left by an earlier start") << TBefore::EmptyFile << kTables;
        QTest::newRow("a file that is not a database") << TBefore::NotADatabase << QString();
        QTest::newRow("a database with a plan") << TBefore::DatabaseWithAPlan << QString();
    }
    void ensureDatabaseMakesOneOnlyWhereNoneIs() {
        QFETCH(TBefore, before);
        QFETCH(QString, tables);
        QTemporaryDir folder;
        QVERIFY(Prepare(folder.path(), before));
        const QString db = folder.filePath(QStringLiteral("Data/Data.dll"));
        // A snapshot taken before the call, so the rows with no tables can check that nothing was
        // rewritten.
        const QByteArray old = Contents(db);
        // An empty string means success, both when a database was made and when an existing file
        // was left alone.
        QCOMPARE(EnsureDatabase(db, DatabaseKey()), QString());
        if (tables.isEmpty())
            QCOMPARE(Contents(db), old);
        else
            QCOMPARE(Tables(db), tables);
        // Data must hold Data.dll and no other file after the call.
        QCOMPARE(QDir(folder.filePath(QStringLiteral("Data"))).entryList(QDir::Files), QStringList{"Data.dll"});
    }

    void ensureDatabaseReportsAFolderItCannotMake() {
        QTemporaryDir folder;
        // A plain file named Data makes it impossible to create the folder. The error must name
        // that path, and the file must still hold its bytes.
        QVERIFY(Write(folder.filePath(QStringLiteral("Data")), "a file where the folder should be"));
        const QString problem = EnsureDatabase(folder.filePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
        QVERIFY2(problem.contains(folder.filePath(QStringLiteral("Data"))), qPrintable(problem));
        QCOMPARE(Contents(folder.filePath(QStringLiteral("Data"))), QByteArray("a file where the folder should be"));
    }

    // The start decides before the window opens: an old file is upgraded, a newer one refused untouched with a
    // box, and one that cannot be read is left to the window's first statement to report.
    void theStartUpgradesOrRefuses_data() {
        QTest::addColumn<TBefore>("before");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("tables"); // empty: the file is left byte for byte
        QTest::addColumn<QString>("error");
        // runs is false only for the newer database. That is also the only row with an expected
        // error text, so it is the only row where a box is expected.
        QTest::newRow("no Data folder") << TBefore::NoDataFolder << true << kTables << QString();
        QTest::newRow("an old database") << TBefore::OldDatabase << true << kTables << QString();
        QTest::newRow("a database of this version") << TBefore::DatabaseWithAPlan << true << QString() << QString();
        QTest::newRow("a file that is not a database") << TBefore::NotADatabase << true << QString() << QString();
        QTest::newRow("a newer database")
            << TBefore::NewerDatabase << false << QString()
            << QStringLiteral("数据库由更新版本的软件创建（版本 %1），本版本只支持到版本 %2，未做任何修改。")
                   .arg(kSchemaVersion + 1)
                   .arg(kSchemaVersion);
    }
    void theStartUpgradesOrRefuses() {
        QFETCH(TBefore, before);
        QFETCH(bool, runs);
        QFETCH(QString, tables);
        QFETCH(QString, error);
        QTemporaryDir folder;
        QVERIFY(Prepare(folder.path(), before));
        const QString db = folder.filePath(QStringLiteral("Data/Data.dll"));
        const QByteArray old = Contents(db);
        // The two checks below read what boxes collected during the call: exactly the expected
        // error text, and one shown box only when an error is expected.
        TScopedRecordingMessages boxes;
        QCOMPARE(PrepareDatabaseAtStart(db, DatabaseKey()), runs);
        QCOMPARE(boxes->Texts(QStringLiteral("error")), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(boxes->Shown().size(), error.isEmpty() ? size_t(0) : size_t(1));
        if (tables.isEmpty()) {
            QCOMPARE(Contents(db), old);
            return;
        }
        QCOMPARE(Tables(db), tables);
        TSQLiteDatabase file(db, DatabaseKey());
        // Both a freshly made database and an upgraded one must carry the current schema version.
        QCOMPARE(file.UserVersion(), kSchemaVersion);
        if (before == TBefore::OldDatabase)
            QCOMPARE(file.GetTable(QStringLiteral("select PlanName from tb_Plan"))->FieldValByIndexAsString(0), "早操");
    }

    // The real program on a database of an older version: upgraded at start, its rows kept, and it runs.
    void theProgramUpgradesAnOldDatabase() {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("veltoTimingPlayMusic"));
        QVERIFY(QFile::copy(kProgram, program));
        QVERIFY(Prepare(folder.path(), TBefore::OldDatabase));
        const QString db = folder.filePath(QStringLiteral("Data/Data.dll"));
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // While the program is still upgrading, Tables returns an error message or a partial list,
        // so the comparison keeps retrying for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(Tables(db), kTables, 10000);
        // The process must still be running after the upgrade. The database is only reopened once
        // kill and waitForFinished have ended the process.
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
        TSQLiteDatabase file(db, DatabaseKey());
        QCOMPARE(file.UserVersion(), kSchemaVersion);
        QCOMPARE(file.GetTable(QStringLiteral("select PlanName from tb_Plan"))->FieldValByIndexAsString(0), "早操");
    }

    // The real program in a portable folder, started with no arguments as the menu starts it.
    void theProgramStartsWithWhatItFinds_data() {
        QTest::addColumn<TBefore>("before");
        QTest::addColumn<QString>("tables"); // empty: the file is left byte for byte
        QTest::newRow("no Data folder") << TBefore::NoDataFolder << kTables;
        QTest::newRow("empty file left by an earlier start") << TBefore::EmptyFile << kTables;
        QTest::newRow("a file that is not a database") << TBefore::NotADatabase << QString();
        QTest::newRow("a database with a plan") << TBefore::DatabaseWithAPlan << QString();
    }
    void theProgramStartsWithWhatItFinds() {
        QFETCH(TBefore, before);
        QFETCH(QString, tables);
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("veltoTimingPlayMusic"));
        QVERIFY(QFile::copy(kProgram, program));
        QVERIFY(Prepare(folder.path(), before));
        const QString db = folder.filePath(QStringLiteral("Data/Data.dll"));
        const QByteArray old = Contents(db);

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // The lock is taken after the Data folder is made and before the database is looked at.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("Data/veltoTimingPlayMusic.lock"))),
                                 10000);
        // Rows that must leave the file alone have no change to wait for, so they wait a fixed
        // time before the bytes are compared.
        if (tables.isEmpty())
            QTest::qWait(1500); // time enough to do what must not be done
        else
            QTRY_COMPARE_WITH_TIMEOUT(QFile(db).size() > 0, true, 10000);
        // The program must still be running whether it made a database or left the file alone.
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
        if (tables.isEmpty())
            QCOMPARE(Contents(db), old);
        else
            QCOMPARE(Tables(db), tables);
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // The expected stdout for both version options: the name, the build's VELTO_VERSION and a
        // newline.
        const QString version = QStringLiteral("Velto定时播放音乐软件 " VELTO_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
        // Status 2 is expected for an unknown option and for any extra argument, with nothing on
        // stdout.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                        << QStringLiteral("veltoTimingPlayMusic：未知的选项 --bogus\n"
                                                          "请用 --help 查看可用的选项。\n");
        QTest::newRow("an argument") << QStringList{"plan.mp3"} << 2 << QString()
                                     << QStringLiteral("veltoTimingPlayMusic：多余的参数 plan.mp3\n"
                                                       "请用 --help 查看可用的选项。\n");
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess process;
        process.start(kProgram, arguments);
        // waitForFinished uses its default timeout. Each of these runs is expected to exit on its
        // own, without a window.
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), out);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.endsWith(err), qPrintable(errors)); // Qt may warn first (no XDG_RUNTIME_DIR)
    }

    // Help works without a window system, and says where this copy keeps its data.
    void helpNamesTheDataFolder() {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("veltoTimingPlayMusic"));
        QVERIFY(QFile::copy(kProgram, program));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing every display variable means help must print without a window system.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(help.startsWith(QStringLiteral("用法：veltoTimingPlayMusic [选项]\n")), qPrintable(help));
        QVERIFY2(help.contains(QStringLiteral("--version")), qPrintable(help));
        // The copy lives in a temporary folder, so help must name that folder's Data, followed by
        // a newline.
        QVERIFY2(help.contains(folder.filePath(QStringLiteral("Data")) + u'\n'), qPrintable(help));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Data")))); // help makes nothing
    }
};

// The test runs without a GUI application. The programs under test are separate processes.
QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"

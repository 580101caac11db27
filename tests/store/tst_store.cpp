/*
 * Exercises the store layer end to end on encrypted test databases. It covers creating the file,
 * opening it with the key taken from the environment, and reading values by column kind through
 * the table cursor. It also covers statements run through helpers that report failures to the
 * replaceable message sink, and the exact error texts. Most slots make a fresh TTestFolder, act
 * through the free helpers, then inspect the file directly with Dump or Exec. Messages are
 * captured by a scoped recorder that installs itself as the global sink and puts back the previous
 * one when it goes out of scope.
 */
#include "uSqlLiteral.h"
#include "ESQLiteException.h"
#include "SqliteHelper.h"
#include "TSQLiteDatabase.h"
#include "uRecordingMessages.h"
#include "uCreateDatabase.h"
#include "uRecords.h"
#include "uRequired.h"
#include "uTestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

class TestStore : public QObject {
    Q_OBJECT

private:
    // Runs f and returns the message of the ESQLiteException it throws, or a marker text if
    // nothing is thrown; exceptions of other types pass through.
    static QString ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const ESQLiteException& e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }

private slots:
    void createRefusesOnlyAFileWithData_data() {
        QTest::addColumn<QString>("before"); // "none", "empty", "data", "folder"
        QTest::addColumn<bool>("created");
        QTest::newRow("no file") << "none" << true;
        // An empty file, as left by a start that failed before writing, counts as absent and is
        // replaced by a new database.
        QTest::newRow("empty file from a failed start") << "empty" << true;
        QTest::newRow("file with data") << "data" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void createRefusesOnlyAFileWithData() {
        QFETCH(QString, before);
        QFETCH(bool, created);
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.dll");
        if (before == "empty" || before == "data") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before == "data" ? "keep me" : "");
        }
        if (before == "folder")
            QVERIFY(QDir().mkpath(path));

        // An empty return means the database was created; any other text is the problem to report.
        const QString problem = CreateDatabase(path, DatabaseKey());
        QCOMPARE(problem.isEmpty(), created);
        // In every case the folder holds exactly one entry with the same name, so create neither
        // moves a refused file aside nor leaves a temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Data.dll"});
        if (created) {
            TSQLiteDatabase db(path, DatabaseKey());
            // A created file opens with the key and has an empty tb_Plan.
            QCOMPARE(db.GetTable("select count(*) from tb_Plan")->FieldValByIndexAsString(0), "0");
        } else if (before == "data") {
            // The refusal names the path, and the existing bytes are left as they were.
            QVERIFY(problem.contains(path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), "keep me");
        }
    }

    void failedCreateLeavesNoFile() {
        // The tool is stopped from writing more than a few bytes to any file, as on a full disk.
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.dll");
        QProcess tool;
        // The modifier runs in the child between fork and exec, so the limits apply only to the
        // tool and not to the test process.
        tool.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of ending the process
            // A soft and hard limit of 512 bytes per file, far less than a database file needs.
            const rlimit limit{512, 512};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        tool.start(QStringLiteral(VELTO_BIN_DIR "/velto-initdb"), {path});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        // The tool exits normally with code 1 and a message prefixed by its name, and leaves no
        // file behind, not even a partial one.
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().startsWith("velto-initdb: "));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // Without the limit the same call succeeds.
        tool.setChildProcessModifier({});
        tool.start(QStringLiteral(VELTO_BIN_DIR "/velto-initdb"), {path});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Data.dll"});
    }

    void emptyKeyMeansTheDefault_data() {
        QTest::addColumn<bool>("set");
        QTest::newRow("unset") << false;
        QTest::newRow("empty") << true;
    }
    void emptyKeyMeansTheDefault() {
        QFETCH(bool, set);
        TTestFolder folder; // made with the default key
        // An empty value and an unset variable must both fall back to the default key, so the
        // count query can read the file.
        if (set)
            qputenv("VELTO_DB_KEY", "");
        else
            qunsetenv("VELTO_DB_KEY");
        const QString count = OpenQuery(QStringLiteral("select count(*) from tb_Plan"))->FieldValByIndexAsString(0);
        // The variable is unset before comparing, because a failing QCOMPARE returns at once and
        // would leave the variable set for later slots.
        qunsetenv("VELTO_DB_KEY");
        QCOMPARE(count, "0");
    }

    void emptyResultAndFieldErrors() {
        TTestFolder folder;
        // The CRLF line ends from JoinSql are accepted by the query.
        auto table = OpenQuery(JoinSql({QStringLiteral(" select * "), QStringLiteral(" from tb_Plan ")}));
        QCOMPARE(table->Count(), 0);
        QVERIFY(table->Eof());
        // On an empty result, a field lookup throws with a text of its own, different from the
        // unknown-field and end-of-file texts below.
        QCOMPARE(ErrorOf([&] { table->FieldValByNameAsString(QStringLiteral("PlanName")); }),
                 QStringLiteral("Field PlanName Not found. Empty dataset"));
        QVERIFY(!RecordExists(QStringLiteral("select * from tb_Plan")));

        folder.Exec(QStringLiteral("insert into tb_Plan (PlanName) values ('a')"));
        table = OpenQuery(QStringLiteral("select * from tb_Plan"));
        // Field names match regardless of case.
        QCOMPARE(table->FieldValByNameAsString(QStringLiteral("planname")), QStringLiteral("a"));
        QCOMPARE(table->FieldValByNameAsString(QStringLiteral("PLANTYPE")), QString()); // NULL text
        QCOMPARE(ErrorOf([&] { table->FieldValByNameAsString(QStringLiteral("Nope")); }),
                 QStringLiteral("Field not found in dataset: Nope"));
        // One row, so one Next reaches Eof; a further Next stays at the end without throwing.
        table->Next();
        QVERIFY(table->Eof());
        table->Next(); // nothing at the end
        QCOMPARE(ErrorOf([&] { table->FieldValByNameAsString(QStringLiteral("PlanName")); }),
                 QStringLiteral("Table is at End of File"));
        QVERIFY(RecordExists(QStringLiteral("select * from tb_Plan")));
    }

    void valuesByColumnKind_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        // The value is always read from the last selected column.
        QTest::newRow("integer column NULL") << "select n from t"
                                             << "0";
        QTest::newRow("integer column") << "select i from t"
                                        << "42";
        // 0.1+0.2 reads as 0.3, so reals are printed with limited precision rather than in full.
        QTest::newRow("real column") << "select r from t"
                                     << "0.3";
        // A NULL in a REAL or double column reads as 0, as a NULL integer does.
        QTest::newRow("real column NULL") << "select rn from t"
                                          << "0";
        QTest::newRow("date column") << "select d from t"
                                     << "";
        QTest::newRow("datetime column") << "select dt from t"
                                         << "";
        // The blob's bytes are decoded as UTF-8 text.
        QTest::newRow("blob as UTF-8") << "select b from t"
                                       << "中文";
        QTest::newRow("text keeps quotes") << "select s from t"
                                           << "it's";
        // For an expression column, the kind comes from the value in the row, so 7*6 prints as the
        // integer 42.
        QTest::newRow("expression takes first value's kind") << "select 7*6 as x"
                                                             << "42";
        QTest::newRow("expression real") << "select 1.5 as x"
                                         << "1.5";
        QTest::newRow("untyped column") << "select u from t"
                                        << "x";
        // A large real keeps all its digits, and the .5, without exponent notation.
        QTest::newRow("big real") << "select 123456789012.5 as x"
                                  << "123456789012.5";
    }
    void valuesByColumnKind() {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        TTestFolder folder;
        folder.Exec(QStringLiteral("create table t (n INTEGER, i integer, r REAL, rn double, d DATE, dt DateTime, "
                                   "b BLOB, s varchar(20), u)"));
        folder.Exec(QStringLiteral(
            "insert into t values (NULL, 42, 0.1+0.2, NULL, '2016-03-28', '2016-03-28 08:00:00', x'e4b8ade69687', "
            "'it''s', 'x')"));
        auto table = OpenQuery(select);
        // For a table query the field is the word after select; otherwise it is the alias, the
        // last word.
        const QString field = select.endsWith(QLatin1String(" from t")) ? select.section(QLatin1Char(' '), 1, 1)
                                                                        : select.section(QLatin1Char(' '), -1);
        QCOMPARE(table->FieldValByNameAsString(field), expected);
    }

    void repeatedAndChangingTextsReadBackRowByRow() {
        TTestFolder folder;
        // Repeats, empty strings and a NULL in a row check that each row's text is read fresh; the
        // NULL reads as empty.
        folder.Exec(QStringLiteral("insert into tb_Holiday (HolidayName) values ('a'), ('a'), (''), (NULL), (''), "
                                   "('b'), ('a')"));
        auto table = OpenQuery(QStringLiteral("select HolidayName from tb_Holiday order by ID"));
        QStringList names;
        for (; !table->Eof(); table->Next())
            names << table->FieldValByNameAsString(QStringLiteral("HolidayName"));
        QCOMPARE(names, (QStringList{"a", "a", "", "", "", "b", "a"}));
    }

    void execSqlShowsFailingStatementAndReturnsFalse() {
        TTestFolder folder;
        // While in scope, shown messages are recorded instead of appearing as boxes.
        TScopedRecordingMessages messages;
        const QString sql = JoinSql({QStringLiteral(" insert into tb_Nope (a) "), QStringLiteral(" values('x')")});
        // The helper returns false instead of throwing; the message joins the fixed header, the
        // code-1 text, the quoted statement and SQLite's own text with \r.
        QVERIFY(!InsertRecord(sql));
        QCOMPARE(messages->Texts(QStringLiteral("plain")),
                 QStringList{QStringLiteral("Error executing SQL.\rError [1]: SQL error or missing database.\r\"") +
                             sql + QStringLiteral("\": no such table: tb_Nope")});

        messages->Clear();
        // An empty statement fails earlier, at prepare, with a short text and no error code.
        QVERIFY(!ExecSql(QString()));
        QCOMPARE(messages->Texts(QStringLiteral("plain")),
                 QStringList{QStringLiteral("Could not prepare SQL statement")});

        messages->Clear();
        QVERIFY(UpdateRecord(QStringLiteral("update tb_Plan set Status='x'")));
        QVERIFY(DeleteRecord(QStringLiteral("delete from tb_Plan")));
        // Successful statements show nothing, even when they touch no rows.
        QVERIFY(messages->Shown().empty());
    }

    void theDefaultBoxesWriteWarnings() {
        // Before the program installs its boxes a text goes to the log instead of vanishing; nobody answers.
        TMessages* before = SetMessages(nullptr);
        TTestFolder folder;
        // Each default box writes a warning of the form kind, space, text; ignoreMessage makes the
        // test fail if that exact warning is missing.
        QTest::ignoreMessage(QtWarningMsg, "plain Could not prepare SQL statement");
        QVERIFY(!ExecSql(QString()));
        QTest::ignoreMessage(QtWarningMsg, "confirm 删除全部计划？");
        // The default confirm answers no.
        QVERIFY(!Messages().ShowConfirm(QStringLiteral("删除全部计划？")));
        bool called = false;
        QTest::ignoreMessage(QtWarningMsg, "confirm 即将关机");
        Messages().AskLater(QStringLiteral("即将关机"), [&called](bool) { called = true; });
        // The default boxes do not call the AskLater callback.
        QVERIFY(!called);
        QTest::ignoreMessage(QtWarningMsg, "error 出错");
        // RunGuarded catches the exception and shows its what() text as an error message.
        RunGuarded([] { throw std::runtime_error("出错"); });
        SetMessages(before);
    }

    void aScopedRecorderPutsBackWhatItReplaced() {
        TRecordingMessages outer;
        // SetMessages returns the sink it replaced.
        TMessages* before = SetMessages(&outer);
        {
            // The inner recorder installs itself when constructed and puts back the outer one when
            // destroyed.
            TScopedRecordingMessages inner;
            QCOMPARE(&Messages(), static_cast<TMessages*>(&inner.Get()));
            Messages().ShowInfo(QStringLiteral("里面"));
            QCOMPARE(inner->Texts(QStringLiteral("info")), QStringList{QStringLiteral("里面")});
        }
        QCOMPARE(&Messages(), static_cast<TMessages*>(&outer));
        Messages().ShowInfo(QStringLiteral("外面"));
        QCOMPARE(outer.Texts(QStringLiteral("info")), QStringList{QStringLiteral("外面")});
        // Getting the outer recorder back here shows it was the one still installed after the
        // inner scope ended.
        QCOMPARE(SetMessages(before), static_cast<TMessages*>(&outer));
    }

    void onlyTheFirstStatementRuns() {
        TTestFolder folder;
        // Two statements in one string: only the first runs, and the call still reports success.
        QVERIFY(ExecSql(QStringLiteral("insert into tb_Holiday (HolidayName) values ('a'); "
                                       "insert into tb_Holiday (HolidayName) values ('b')")));
        QCOMPARE(folder.Dump(QStringLiteral("select HolidayName from tb_Holiday")), QStringLiteral("a"));
    }

    void quotesAndChineseRoundTrip() {
        TTestFolder folder;
        const QString name = QStringLiteral("it's '上课' ''铃");
        // A name with single quotes and Chinese text goes through QuotedStr both in the insert and
        // in the where clause.
        QVERIFY(InsertRecord(JoinSql({QStringLiteral(" insert into tb_Plan (PlanName) "),
                                      QStringLiteral(" values(") + QuotedStr(name) + QStringLiteral(")")})));
        auto table = OpenQuery(QStringLiteral(" select * from tb_Plan where PlanName=") + QuotedStr(name));
        QCOMPARE(table->Count(), 1);
        QCOMPARE(table->FieldValByNameAsString(QStringLiteral("PlanName")), name);
        // The integer ID also reads as text, 1 for the first row.
        QCOMPARE(table->FieldValByNameAsString(QStringLiteral("ID")), QStringLiteral("1"));
    }

    void openFailures() {
        TTestFolder folder(false);
        // Without its folder the file cannot be opened, because SQLite does not create missing
        // directories.
        QDir(folder.Path()).rmdir(QStringLiteral("Data"));
        const QString path = folder.DataFile();
        const QString expected =
            QStringLiteral("Failed to open database \"%1\" : unable to open database file").arg(path);
        // Open failures throw from both helpers instead of returning false, and ExecSql shows no
        // box for them.
        QCOMPARE(ErrorOf([] { OpenQuery(QStringLiteral("select 1")); }), expected);
        TScopedRecordingMessages messages;
        QCOMPARE(ErrorOf([] { ExecSql(QStringLiteral("delete from tb_Log")); }), expected);
        QVERIFY(messages->Shown().empty());
    }

    void wrongKeyAndForeignFileFailWithCode26() {
        TTestFolder folder;
        // A wrong key opens without error; the failure comes at the first statement, as code 26.
        qputenv("VELTO_DB_KEY", "not the key");
        const QString error = ErrorOf([] { OpenQuery(QStringLiteral("select * from tb_Plan")); });
        qunsetenv("VELTO_DB_KEY");
        QVERIFY2(error.startsWith(
                     QStringLiteral("Error executing SQL.\rError [26]: File opened that is not a database file.\r")),
                 qPrintable(error));
        // Plain SQLite cannot read the file either.
        sqlite3* plain = nullptr;
        // Plain SQLite's open reads nothing yet, so it succeeds; the first statement then gets
        // SQLITE_NOTADB.
        QCOMPARE(sqlite3_open(folder.DataFile().toUtf8().constData(), &plain), SQLITE_OK);
        QCOMPARE(sqlite3_exec(plain, "select * from tb_Plan", nullptr, nullptr, nullptr), SQLITE_NOTADB);
        sqlite3_close(plain);
    }

    void theFileIsEncryptedAndTheShellReadsItWithTheKey() {
        TTestFolder folder;
        folder.Exec(QStringLiteral("insert into tb_Plan (PlanName) values ('上课')"));
        QFile file(folder.DataFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Neither the SQLite file header nor the UTF-8 plan name appears in the raw bytes.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains(QStringLiteral("上课").toUtf8()));
        QProcess shell;
        shell.start(QStringLiteral("sqlcipher"), {folder.DataFile()});
        if (!shell.waitForStarted())
            VELTO_SKIP_UNLESS_REQUIRED("the sqlcipher shell is not installed");
        // The shell is given the key, iteration count and page size before the query; the last
        // line of its output must be the plan name.
        shell.write("PRAGMA key = 'tor&bex';\nPRAGMA kdf_iter = 4000;\nPRAGMA cipher_page_size = 4096;\nselect "
                    "PlanName from tb_Plan;\n");
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last(),
                 QStringLiteral("上课"));
    }

    void lockedDatabaseFailsAtOnce() {
        TTestFolder folder;
        TSQLiteDatabase holder(folder.DataFile(), DatabaseKey());
        // An exclusive transaction on a second connection blocks the helper's connection until
        // COMMIT.
        holder.ExecSQL(QStringLiteral("BEGIN EXCLUSIVE"));
        TScopedRecordingMessages messages;
        // The helper returns false, and its message carries the code-5 locked text.
        QVERIFY(!ExecSql(QStringLiteral("delete from tb_Log")));
        QVERIFY(messages->Texts(QStringLiteral("plain"))
                    .value(0)
                    .contains(QStringLiteral("Error [5]: The database file is locked.")));
        holder.ExecSQL(QStringLiteral("COMMIT"));
        // After the commit, the same statement succeeds.
        QVERIFY(ExecSql(QStringLiteral("delete from tb_Log")));
    }

    void errorCodeTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Successful result";
        QTest::newRow("19") << 19 << "Abort due to contraint violation";
        QTest::newRow("26") << 26 << "File opened that is not a database file";
        QTest::newRow("100") << 100 << "sqlite3_step() has another row ready";
        QTest::newRow("101") << 101 << "sqlite3_step() has finished executing";
        // Codes without a text of their own, such as 27 or a negative one, give a generic text
        // with the number in quotes.
        QTest::newRow("27") << 27 << "Unknown SQLite Error Code \"27\"";
        QTest::newRow("-1") << -1 << "Unknown SQLite Error Code \"-1\"";
    }
    void errorCodeTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(SQLiteErrorStr(code), text);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"

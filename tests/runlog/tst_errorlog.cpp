#include "SqliteHelper.h"
#include "uAppFile.h"
#include "uErrorLog.h"
#include "uFixedClock.h"
#include "uMessages.h"
#include "uRecordingMessages.h"
#include "uTestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <stdexcept>

namespace {
const QDateTime kNow(QDate(2016, 3, 28), QTime(8, 0, 1));

QStringList Lines(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray Bytes(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A fixed clock for the error log while it lives.
struct TLogClock {
    TFixedClock Clock{kNow};
    const TClock* Previous = SetErrorLogClock(&Clock);
    ~TLogClock() { SetErrorLogClock(Previous); }
};

// What a test does while nobody watches, with the text it raises.
using TWork = std::function<void(const QString& text)>;
} // namespace

Q_DECLARE_METATYPE(TWork)

class TestErrorLog : public QObject {
    Q_OBJECT

private slots:
    // Every error raised while nobody watches is one line: time of the program's clock, source, text.
    void unattendedErrorsLandInTheFile_data() {
        QTest::addColumn<TWork>("work");
        QTest::addColumn<QString>("source");
        QTest::newRow("thrown in a tick") << TWork([](const QString& t) {
            RunTick(QStringLiteral("计划检查"), [&t] { throw std::runtime_error(t.toStdString()); });
        }) << QStringLiteral("计划检查");
        QTest::newRow("error box in a tick")
            << TWork([](const QString& t) { RunTick(QStringLiteral("播放"), [&t] { Messages().ShowError(t); }); })
            << QStringLiteral("播放");
        QTest::newRow("tick without a source")
            << TWork([](const QString& t) { RunTick([&t] { Messages().ShowError(t); }); }) << kTickSource;
        QTest::newRow("start-up") << TWork([](const QString& t) {
            RunUnattended(kStartUpSource, [&t] { throw std::runtime_error(t.toStdString()); });
        }) << kStartUpSource;
        QTest::newRow("unattended without a source")
            << TWork([](const QString& t) { RunUnattended([&t] { Messages().ShowError(t); }); }) << kUnattendedSource;
        QTest::newRow("nested: the inner source") << TWork([](const QString& t) {
            RunTick(QStringLiteral("计划检查"),
                    [&t] { RunUnattended(QStringLiteral("声音服务器"), [&t] { Messages().ShowError(t); }); });
        }) << QStringLiteral("声音服务器");
    }
    void unattendedErrorsLandInTheFile() {
        QFETCH(TWork, work);
        QFETCH(QString, source);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        const QString text = QStringLiteral("无法打开 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        work(text);
        QCOMPARE(boxes->Texts(QStringLiteral("error")), QStringList{text}); // the box is still shown
        QCOMPARE(Lines(ErrorLogFile()), QStringList{QStringLiteral("2016-03-28 08:00:01 [%1] %2").arg(source, text)});
        QCOMPARE(ErrorLogFile(), folder.Path() + QStringLiteral("/Data/error.log"));
    }

    // The database's plain error box in a tick is an error too; information, questions and a person's own
    // commands are not logged.
    void onlyUnattendedErrorsAreLogged() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        RunTick(QStringLiteral("计划检查"),
                [] { QVERIFY(!ExecSql(QStringLiteral("update no_such_table set x = 1"))); });
        RunTick([] {
            Messages().ShowInfo(QStringLiteral("完成了"));
            Messages().AskLater(QStringLiteral("即将关机"), [](bool) {});
        });
        RunGuarded([] { throw std::runtime_error("a person's command"); });
        Messages().ShowError(QStringLiteral("a person's box"));
        const QStringList lines = Lines(ErrorLogFile());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("2016-03-28 08:00:01 [计划检查] Error executing SQL")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].contains(QStringLiteral("no such table: no_such_table")), qPrintable(lines[0]));
        QCOMPARE(boxes->Shown().size(), size_t(5));
    }

    // A message of many lines is one line; an error repeating at every tick is written once, not once a tick.
    void oneLinePerErrorAndNoFloodOfRepeats() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        for (int tick = 0; tick < 10; ++tick)
            RunTick(QStringLiteral("播放"), [] {
                Messages().ShowError(QStringLiteral("声音服务器断开，播放中止：\r/音乐/铃.mp3\r\n\n请检查"));
            });
        RunTick(QStringLiteral("播放"), [] { Messages().ShowError(QStringLiteral("另一个")); });
        QCOMPARE(Lines(ErrorLogFile()),
                 (QStringList{"2016-03-28 08:00:01 [播放] 声音服务器断开，播放中止： | /音乐/铃.mp3 | 请检查",
                              "2016-03-28 08:00:01 [播放] 另一个"}));
    }

    // The key in use never reaches the file, wherever a message carries it.
    void theKeyNeverAppears_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("VELTO_DB_KEY") << QByteArray("s3cret&key") << true;
        QTest::newRow("VELTO_DB_KEY, Chinese") << QByteArray("钥匙-密码") << true;
        QTest::newRow("the key in use, told to the log") << QByteArray("tor&bex") << false;
    }
    void theKeyNeverAppears() {
        QFETCH(QByteArray, key);
        QFETCH(bool, fromEnvironment);
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        const QByteArray before = qgetenv("VELTO_DB_KEY");
        if (fromEnvironment)
            qputenv("VELTO_DB_KEY", key);
        else
            SetErrorLogSecret(key);
        const QString k = QString::fromUtf8(key);
        RunTick([&k] { Messages().ShowError(QStringLiteral("key=%1;").arg(k)); });
        RunTick([&k] { throw std::runtime_error(QString(k + QStringLiteral("\r") + k + k).toStdString()); });
        RunUnattended(k, [&k] { Messages().ShowPlain(QStringLiteral("pragma key '%1'").arg(k)); });
        SetErrorLogSecret({});
        if (fromEnvironment)
            qputenv("VELTO_DB_KEY", before);
        const QByteArray written = Bytes(ErrorLogFile());
        QCOMPARE(Lines(ErrorLogFile()).size(), 3);
        QVERIFY2(!written.contains(key), written.constData());
        QVERIFY2(written.contains("key=***;"), written.constData());
    }

    // The log never grows past its limit: the full file moves to error.log.1 (one old file kept), and the newest
    // lines are always in error.log, right after the last one of error.log.1.
    void rotationKeepsTheSizeBoundedAndTheNewestLines() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        const QString padding(1000, QLatin1Char('x'));
        constexpr int kErrors = 3000; // about three limits' worth
        for (int i = 0; i < kErrors; ++i)
            RunTick([&] { Messages().ShowError(QStringLiteral("错误 %1 %2").arg(i).arg(padding)); });
        const QString file = ErrorLogFile();
        QVERIFY(QFile::exists(file + QStringLiteral(".1")));
        QVERIFY(!QFile::exists(file + QStringLiteral(".2")));
        QVERIFY(QFileInfo(file).size() <= kErrorLogMaxBytes);
        QVERIFY(QFileInfo(file + QStringLiteral(".1")).size() <= kErrorLogMaxBytes);
        QVERIFY(QFileInfo(file + QStringLiteral(".1")).size() > kErrorLogMaxBytes - 2000); // filled before moving
        const QStringList now = Lines(file);
        const QStringList old = Lines(file + QStringLiteral(".1"));
        QVERIFY(now.last().contains(QStringLiteral("错误 %1 ").arg(kErrors - 1)));
        const auto number = [](const QString& line) { return line.section(QLatin1Char(' '), 4, 4).toInt(); };
        QCOMPARE(number(now.first()), number(old.last()) + 1);
        for (int i = 1; i < now.size(); ++i)
            QCOMPARE(number(now[i]), number(now[i - 1]) + 1);
    }

    // The Data folder and the log in it are the user's alone, whatever the umask; a link put where the log goes is
    // not written through.
    void dataFolderAndLogArePrivate() {
        TTestFolder folder;
        TLogClock clock;
        const mode_t oldMask = umask(0);
        const QString data = AppFile(QStringLiteral("Data/new/Data"));
        const bool made = MakeDataFolder(data);
        const QString padding(3000, QLatin1Char('x'));
        for (int i = 0; i < 400; ++i) // over the limit: the log is moved aside once
            LogError(QStringLiteral("测试"), QStringLiteral("%1 %2").arg(i).arg(padding));
        umask(oldMask);
        QVERIFY(made);
        const auto mode = [](const QString& path) {
            struct stat info {};
            return lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
        };
        QCOMPARE(mode(data), mode_t(0700));
        QCOMPARE(mode(ErrorLogFile()), mode_t(0600));
        QCOMPARE(mode(ErrorLogFile() + QStringLiteral(".1")), mode_t(0600));

        const QString elsewhere = AppFile(QStringLiteral("elsewhere.txt"));
        QVERIFY(QFile::remove(ErrorLogFile()));
        QVERIFY(QFile::link(elsewhere, ErrorLogFile()));
        LogError(QStringLiteral("测试"), QStringLiteral("not through the link"));
        QVERIFY(!QFile::exists(elsewhere));
    }

    // The log outlives the program: a new process appends to it, and under a systemd unit (JOURNAL_STREAM set)
    // also writes each line to stderr with the journal's error priority.
    void aNewProcessAppendsAndTellsTheJournal() {
        TTestFolder folder;
        TScopedRecordingMessages boxes;
        TLogClock clock;
        RunTick(QStringLiteral("计划检查"), [] { Messages().ShowError(QStringLiteral("第一次")); });
        for (const bool journal : {false, true}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (journal)
                env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
            else
                env.remove(QStringLiteral("JOURNAL_STREAM"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--log-error"), folder.Path(),
                         journal ? QStringLiteral("日志") : QStringLiteral("第二次")});
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitCode(), 0);
            const QByteArray stderrText = child.readAllStandardError();
            if (journal)
                QCOMPARE(stderrText, QByteArray("<3>2016-03-28 09:30:00 [声音服务器] 日志\n"));
            else
                QVERIFY2(!stderrText.contains("第二次"), stderrText.constData());
        }
        QCOMPARE(Lines(ErrorLogFile()),
                 (QStringList{"2016-03-28 08:00:01 [计划检查] 第一次", "2016-03-28 09:30:00 [声音服务器] 第二次",
                              "2016-03-28 09:30:00 [声音服务器] 日志"}));
    }
};

// "--log-error FOLDER TEXT": a second process that raises one error in a tick against FOLDER's Data folder.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QStringLiteral("--log-error")) {
        SetAppFolder(args[2]);
        TFixedClock clock(QDateTime(QDate(2016, 3, 28), QTime(9, 30, 0)));
        SetErrorLogClock(&clock);
        TRecordingMessages quiet;
        SetMessages(&quiet);
        RunTick(QStringLiteral("声音服务器"), [&] { Messages().ShowError(args[3]); });
        SetMessages(nullptr);
        SetErrorLogClock(nullptr);
        return 0;
    }
    TestErrorLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_errorlog.moc"

/*
 * Answers the program's own command-line options. QCommandLineParser knows only -h/--help and
 * -v/--version. Help prints a Chinese usage text naming the data folder, and version prints the
 * product name and build version, both to stdout with status 0. On the first pass, `final` is
 * false, and anything else returns -1, since window-system arguments may still be in the list. On
 * the final pass, unknown options or extra arguments are reported on stderr with status 2.
 * Otherwise -1 lets the program start.
 */
#include "uCommandLine.h"

#include "SqliteHelper.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString kProductName = QStringLiteral("Velto定时播放音乐软件");

// %1 is the program's file name, %2 the product name, and %3 the Data folder in the platform's
// separators.
QString HelpText(const QString& program) {
    return QStringLiteral("用法：%1 [选项]\n"
                          "%2：按计划的时间自动播放 MP3 音乐（上下课铃声、广播音乐等）。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help     显示本帮助后退出\n"
                          "  -v, --version  显示版本号后退出\n"
                          "\n"
                          "数据文件夹（数据库 Data.dll 和设置 Config.ini）：\n"
                          "  %3\n")
        .arg(program, kProductName, QDir::toNativeSeparators(AppFile(QStringLiteral("Data"))));
}

} // namespace

QString ProgramVersion() {
    // VELTO_VERSION comes from the build.
    return QStringLiteral(VELTO_VERSION);
}

int AnswerCommandLine(const QStringList& arguments, bool final) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    // parse() rather than process(): errors are reported here, in Chinese, and only on the final
    // pass.
    const bool parsed = parser.parse(arguments);
    // The name used in messages is argv[0] without its folder, or a fixed name when the list is
    // empty.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("veltoTimingPlayMusic") : QFileInfo(arguments.first()).fileName();
    if (parser.isSet(help)) {
        QTextStream(stdout) << HelpText(program);
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << kProductName << ' ' << ProgramVersion() << '\n';
        return 0;
    }
    // On the first pass nothing is reported as an error, because the window-system arguments are
    // still present.
    if (!final)
        return -1;
    QTextStream err(stderr);
    if (!parsed) {
        QStringList unknown;
        for (const QString& name : parser.unknownOptionNames())
            unknown << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        err << program << QStringLiteral("：")
            << (unknown.isEmpty() ? parser.errorText()
                                  : QStringLiteral("未知的选项 ") + unknown.join(QStringLiteral(", ")))
            << QStringLiteral("\n请用 --help 查看可用的选项。\n");
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << program << QStringLiteral("：多余的参数 ") << parser.positionalArguments().join(u' ')
            << QStringLiteral("\n请用 --help 查看可用的选项。\n");
        return 2;
    }
    return -1;
}

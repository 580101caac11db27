#include "uWakeAlarm.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString kPkexec = QStringLiteral("pkexec");
// pkexec's own exit codes: the user dismissed the password dialog; not authorised, or no agent to ask with.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

} // namespace

QStringList TWakeAlarm::DefaultCommand() {
    return {kPkexec, QStringLiteral(VELTO_WAKEALARM_HELPER)};
}

TWakeAlarm::TWakeAlarm(QStringList command, QObject* parent) : QObject(parent), FCommand(std::move(command)) {}

void TWakeAlarm::Set(const QDateTime& at, TDone done) {
    Run({QStringLiteral("set"), QString::number(at.toSecsSinceEpoch())}, std::move(done));
}

void TWakeAlarm::Clear(TDone done) {
    Run({QStringLiteral("clear")}, std::move(done));
}

void TWakeAlarm::Run(const QStringList& args, TDone done) {
    if (FCommand.isEmpty()) {
        done(QStringLiteral("没有设置自动开机的命令"));
        return;
    }
    const bool viaPkexec = FCommand.first() == kPkexec;
    QString program = FCommand.first();
    if (viaPkexec) {
        program = QStandardPaths::findExecutable(kPkexec);
        if (program.isEmpty()) {
            done(QStringLiteral("找不到 pkexec（请安装 pkexec 或 policykit-1），不能设置自动开机"));
            return;
        }
    }
    // The helper is looked for before anything is started: a missing one is named as such, not as a pkexec error.
    const QString helper = viaPkexec ? FCommand.value(1) : FCommand.first();
    if (!QFileInfo(helper).isExecutable()) {
        done(QStringLiteral("找不到自动开机助手程序：") + helper);
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(FCommand.mid(1) + args);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A password dialog that nobody answers must not keep the helper forever.
    auto* timeout = new QTimer(process);
    timeout->setSingleShot(true);
    // Called once: whatever comes after it from the process or the timer is cut off.
    auto finish = [process, timeout, done = std::move(done)](const QString& error) {
        const TDone report = done; // the connections that hold this closure go now
        timeout->stop();
        timeout->disconnect();
        process->disconnect();
        process->deleteLater();
        report(error);
    };
    connect(timeout, &QTimer::timeout, process, [process, finish] {
        process->kill();
        finish(QStringLiteral("设置自动开机超时（没有人回答授权对话框？）"));
    });
    connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QStringLiteral("无法启动自动开机助手程序：") + process->errorString());
    });
    connect(
        process, &QProcess::finished, process, [process, finish, viaPkexec](int exitCode, QProcess::ExitStatus status) {
            const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
            if (status == QProcess::CrashExit)
                finish(QStringLiteral("自动开机助手程序异常终止"));
            else if (exitCode == 0)
                finish({});
            else if (viaPkexec && exitCode == kPkexecDismissed)
                finish(QStringLiteral("授权对话框被取消，未设置自动开机"));
            else if (viaPkexec && exitCode == kPkexecNotAuthorized)
                finish(QStringLiteral("没有得到授权（polkit 规则或认证代理缺失），未设置自动开机") +
                       (output.isEmpty() ? QString() : QStringLiteral("：") + output));
            else
                finish(output.isEmpty() ? QStringLiteral("自动开机助手程序失败（退出码 %1）").arg(exitCode) : output);
        });
    timeout->start(kTimeoutMs);
    process->start();
}

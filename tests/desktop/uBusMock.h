#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

// A private bus standing in for the system bus, with python-dbusmock's logind and timedated on it (Debian packages
// dbus-daemon and python3-dbusmock): nothing reaches this machine's own system bus, logind or clock. Started by
// the test, stopped by its processes' ids when it goes out of scope.
class TBusMock {
public:
    // Starts the bus; Ok() tells whether it runs. Problem() says why not.
    TBusMock() {
        FBus.setProgram(QStringLiteral("dbus-daemon"));
        FBus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
        FBus.start();
        if (!FBus.waitForStarted(10000) || !QTest::qWaitFor([this] { return FBus.canReadLine(); }, 10000)) {
            FProblem = QStringLiteral("dbus-daemon did not start: ") + FBus.errorString();
            return;
        }
        FAddress = QString::fromUtf8(FBus.readLine()).trimmed();
    }
    ~TBusMock() {
        for (auto& mock : FMocks)
            Stop(*mock);
        Stop(FBus);
    }
    TBusMock(const TBusMock&) = delete;
    TBusMock& operator=(const TBusMock&) = delete;

    bool Ok() const { return !FAddress.isEmpty() && FProblem.isEmpty(); }
    const QString& Problem() const { return FProblem; }
    const QString& Address() const { return FAddress; }

    // Starts dbusmock's template (logind, timedated) on the bus, with parameters as JSON; waits until its name
    // is there.
    bool AddTemplate(const QString& name, const QString& service, const QString& parameters = {}) {
        auto mock = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), FAddress);
        mock->setProcessEnvironment(env);
        mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own Python: the one that has the package.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        QStringList args = {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                            QStringLiteral("--template"), name};
        if (!parameters.isEmpty())
            args << QStringLiteral("--parameters") << parameters;
        mock->start(python, args);
        QDBusConnection bus = Connection();
        const bool up =
            mock->waitForStarted(10000) &&
            QTest::qWaitFor(
                [&] { return mock->state() != QProcess::Running || bus.interface()->isServiceRegistered(service); },
                20000);
        const bool running = mock->state() == QProcess::Running;
        FMocks.push_back(std::move(mock));
        if (!up || !running) {
            FProblem = QStringLiteral("python3 -m dbusmock --template %1 did not come up").arg(name);
            return false;
        }
        return true;
    }

    // The test's own connection to the bus.
    QDBusConnection Connection() const {
        return QDBusConnection::connectToBus(FAddress, QStringLiteral("velto-test-") + FAddress);
    }

    // A method call on the bus; the reply (an error reply when it failed).
    QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {}) const {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(args);
        return Connection().call(call, QDBus::Block, 10000);
    }

private:
    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QProcess FBus;
    QString FAddress;
    QString FProblem;
    std::vector<std::unique_ptr<QProcess>> FMocks;
};

// logind's mock: the locks it holds and its signals.
struct TLogindMock {
    const TBusMock& Bus;
    static inline const QString kService = QStringLiteral("org.freedesktop.login1");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/login1");

    // "what|mode|why" of every lock held.
    QStringList Inhibitors() const {
        const QDBusMessage reply = Bus.Call(kService, kPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                            QStringLiteral("ListInhibitors"));
        QStringList out;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {QStringLiteral("error: ") + reply.errorMessage()};
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            out << what + QLatin1Char('|') + mode + QLatin1Char('|') + why;
        }
        list.endArray();
        out.sort();
        return out;
    }
    // Sends PrepareForSleep(start), as logind does before a sleep (true) and after it (false).
    bool PrepareForSleep(bool start) const {
        const QDBusMessage reply = Bus.Call(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"),
            {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
             QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))})});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

// timedated's mock: its properties, set as timedated would change them (with PropertiesChanged).
struct TTimedateMock {
    const TBusMock& Bus;
    bool Set(const QString& property, bool value) const {
        const QDBusMessage reply =
            Bus.Call(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                     {QStringLiteral("org.freedesktop.timedate1"), property, QVariant::fromValue(QDBusVariant(value))});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

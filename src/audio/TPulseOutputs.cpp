#include "TPulseOutputs.h"

#include "TPulseConnection.h"

#include <QSet>
#include <QDebug>

#include <mutex>

namespace {

// Shared by every player and volume of the program, so one missing output is written once, not once by each.
class TMissingOutputs {
public:
    // True the first time `name` is reported missing since it was last seen.
    bool FirstMissing(const QString& name) {
        const std::lock_guard lock(FMutex);
        if (FNames.contains(name))
            return false;
        FNames.insert(name);
        return true;
    }
    void Seen(const QString& name) {
        const std::lock_guard lock(FMutex);
        FNames.remove(name);
    }

private:
    std::mutex FMutex;
    QSet<QString> FNames;
};

TMissingOutputs& MissingOutputs() {
    static TMissingOutputs outputs;
    return outputs;
}

// With the lock held: whether the server has a sink of this name now; false also when it does not answer in time.
bool SinkExists(TPulseConnection& connection, const QByteArray& name) {
    bool found = false;
    pa_operation* op = pa_context_get_sink_info_by_name(
        connection.Context(), name.constData(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            if (eol == 0 && info != nullptr)
                *static_cast<bool*>(data) = true;
        },
        &found);
    return connection.Finish(op) && found;
}

} // namespace

QList<TOutputDevice> ListOutputDevices() {
    TPulseConnection connection("veltoTimingPlayMusic");
    TPulseConnection::TLock lock(connection);
    if (!connection.EnsureConnected())
        return {};
    QList<TOutputDevice> devices;
    pa_operation* op = pa_context_get_sink_info_list(
        connection.Context(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            if (eol != 0 || info == nullptr)
                return;
            const QString name = QString::fromUtf8(info->name);
            const QString description = QString::fromUtf8(info->description).trimmed();
            static_cast<QList<TOutputDevice>*>(data)->append({name, description.isEmpty() ? name : description});
        },
        &devices);
    // A list cut short by the time-out would hide outputs at random; none at all is the honest answer.
    if (!connection.Finish(op))
        return {};
    return devices;
}

QByteArray TOutputChoice::SinkName(TPulseConnection& connection) const {
    if (FDevice.isEmpty())
        return {};
    const QByteArray name = FDevice.toUtf8();
    if (SinkExists(connection, name)) {
        MissingOutputs().Seen(FDevice);
        return name;
    }
    if (MissingOutputs().FirstMissing(FDevice))
        qWarning().noquote() << QStringLiteral("输出设备 %1 不存在，改用系统默认输出设备").arg(FDevice);
    return {};
}

#include "TPulseDeviceVolume.h"

#include "TPulseConnection.h"

#include <algorithm>
#include <cmath>

namespace {

// The server resolves this name to whatever sink is the default at the moment.
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";
constexpr double kChannelMax = 0xFFFF;

struct TSinkVolume {
    bool Found = false;
    pa_cvolume Volume{};
    pa_channel_map Map{};
};

pa_volume_t ToPulse(quint32 channel) {
    return static_cast<pa_volume_t>(std::lround(channel * (PA_VOLUME_NORM / kChannelMax)));
}

quint32 FromPulse(pa_volume_t volume) {
    // Sinks may be boosted above 100 %; the scale here ends at 100 %.
    return static_cast<quint32>(std::min(std::lround(volume * (kChannelMax / PA_VOLUME_NORM)), 0xFFFFL));
}

// Reads the volume of the sink of this name; false when there is no server or no sink.
bool ReadSink(TPulseConnection& connection, const char* name, TSinkVolume& sink) {
    pa_operation* op = pa_context_get_sink_info_by_name(
        connection.Context(), name,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* result = static_cast<TSinkVolume*>(data);
            if (eol == 0 && info != nullptr) {
                result->Found = true;
                result->Volume = info->volume;
                result->Map = info->channel_map;
            }
        },
        &sink);
    return connection.Finish(op) && sink.Found;
}

pa_volume_t Channel(const TSinkVolume& sink, pa_channel_position_t position) {
    if (pa_channel_map_has_position(&sink.Map, position)) {
        return pa_cvolume_get_position(&sink.Volume, &sink.Map, position);
    }
    // A mono sink (or one without front channels) has one level for both sides.
    return pa_cvolume_max(&sink.Volume);
}

} // namespace

TPulseDeviceVolume::TPulseDeviceVolume() : FConnection(std::make_unique<TPulseConnection>("veltoTimingPlayMusic")) {}

TPulseDeviceVolume::~TPulseDeviceVolume() = default;

QByteArray TPulseDeviceVolume::TargetSink() {
    if (!FConnection->EnsureConnected()) {
        return {};
    }
    const QByteArray chosen = FOutput.SinkName(*FConnection);
    return chosen.isEmpty() ? QByteArray(kDefaultSink) : chosen;
}

quint32 TPulseDeviceVolume::GetVolume() {
    TPulseConnection::TLock lock(*FConnection);
    TSinkVolume sink;
    const QByteArray name = TargetSink();
    if (name.isEmpty() || !ReadSink(*FConnection, name.constData(), sink)) {
        return 0;
    }
    const quint32 left = FromPulse(Channel(sink, PA_CHANNEL_POSITION_FRONT_LEFT));
    const quint32 right = FromPulse(Channel(sink, PA_CHANNEL_POSITION_FRONT_RIGHT));
    return left | (right << 16);
}

void TPulseDeviceVolume::SetVolume(quint32 volume) {
    TPulseConnection::TLock lock(*FConnection);
    TSinkVolume sink;
    const QByteArray name = TargetSink();
    if (name.isEmpty() || !ReadSink(*FConnection, name.constData(), sink)) {
        return;
    }
    // A channel given the value it reads now keeps its level exactly, so one boosted above 100 % (which reads
    // as the top of the scale) stays boosted while the other channel changes.
    const auto level = [&sink](quint32 channel, pa_channel_position_t position) {
        const pa_volume_t now = Channel(sink, position);
        return FromPulse(now) == channel ? now : ToPulse(channel);
    };
    const pa_volume_t left = level(volume & 0xFFFF, PA_CHANNEL_POSITION_FRONT_LEFT);
    const pa_volume_t right = level(volume >> 16, PA_CHANNEL_POSITION_FRONT_RIGHT);
    const bool hasLeft = pa_channel_map_has_position(&sink.Map, PA_CHANNEL_POSITION_FRONT_LEFT);
    const bool hasRight = pa_channel_map_has_position(&sink.Map, PA_CHANNEL_POSITION_FRONT_RIGHT);
    if (hasLeft) {
        pa_cvolume_set_position(&sink.Volume, &sink.Map, PA_CHANNEL_POSITION_FRONT_LEFT, left);
    }
    if (hasRight) {
        pa_cvolume_set_position(&sink.Volume, &sink.Map, PA_CHANNEL_POSITION_FRONT_RIGHT, right);
    }
    if (!hasLeft && !hasRight) {
        pa_cvolume_set(&sink.Volume, sink.Volume.channels, std::max(left, right));
    }
    // Waiting for the answer keeps a read right after this one consistent with it.
    FConnection->Finish(
        pa_context_set_sink_volume_by_name(FConnection->Context(), name.constData(), &sink.Volume, nullptr, nullptr));
}

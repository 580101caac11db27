#pragma once

#include "TMediaPlayer.h"
#include "TPulseOutputs.h"

#include <memory>

class TPulseConnection;

// The per-channel volume of the chosen PulseAudio sink (the default one unless SetDevice names another):
// front-left is the low 16 bits, front-right the high 16 bits; a channel value of 0..0xFFFF maps linearly to
// 0..PA_VOLUME_NORM. Without a sound server reads give 0 and writes do nothing, each after at most a short
// connection timeout.
class TPulseDeviceVolume final : public TDeviceVolume {
public:
    TPulseDeviceVolume();
    ~TPulseDeviceVolume() override;
    TPulseDeviceVolume(const TPulseDeviceVolume&) = delete;
    TPulseDeviceVolume& operator=(const TPulseDeviceVolume&) = delete;

    void SetDevice(const QString& name) override { FOutput.SetDevice(name); }
    quint32 GetVolume() override;
    void SetVolume(quint32 volume) override;

private:
    // With the lock held: the sink to act on (the chosen one, or the default one); empty without a server.
    QByteArray TargetSink();

    std::unique_ptr<TPulseConnection> FConnection;
    TOutputChoice FOutput;
};

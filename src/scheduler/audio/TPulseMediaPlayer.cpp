#include "TPulseMediaPlayer.h"

#include "TPulseConnection.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>

#include <algorithm>
#include <limits>

// Decoder output is always 16-bit stereo: mono files come out on both channels.
constexpr size_t kFrameBytes = 2 * sizeof(qint16);
// Short enough that start, pause and stop are heard at once, long enough to ride out a busy system.
constexpr pa_usec_t kBufferUsec = 50 * PA_USEC_PER_MSEC;

struct TPulseMediaPlayer::TPlayback {
    TPulseConnection* Connection = nullptr;
    mpg123_handle* Decoder = nullptr;
    pa_stream* Stream = nullptr;
    pa_operation* Drain = nullptr;
    long Rate = 0;
    bool EndOfData = false;
    std::atomic<bool> PlayedOut{false};

    ~TPlayback() {
        if (Decoder != nullptr) {
            mpg123_delete(Decoder);
        }
    }
};

namespace {

using TPlayback = TPulseMediaPlayer::TPlayback;

EMediaError NoDeviceError() {
    return EMediaError(QStringLiteral("没有打开的音乐设备"));
}

EMediaError FileError(const QString& reason, const QString& fileName) {
    return EMediaError(reason + fileName);
}

void OnDrained(pa_stream*, int success, void* data) {
    auto* playback = static_cast<TPlayback*>(data);
    pa_operation_unref(playback->Drain);
    playback->Drain = nullptr;
    if (success != 0) {
        playback->PlayedOut = true;
    }
}

void FinishData(pa_stream* stream, TPlayback* playback) {
    playback->EndOfData = true;
    // Draining also starts a stream whose whole music is shorter than the prebuffer.
    playback->Drain = pa_stream_drain(stream, OnDrained, playback);
    if (playback->Drain == nullptr) {
        playback->PlayedOut = true;
    }
}

// Runs on the PulseAudio thread: decodes straight into the server's memory as the buffer asks for it.
void OnWritable(pa_stream* stream, size_t wanted, void* data) {
    auto* playback = static_cast<TPlayback*>(data);
    while (wanted >= kFrameBytes && !playback->EndOfData) {
        void* buffer = nullptr;
        size_t size = wanted;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) {
            return;
        }
        size = std::min(size, wanted);
        size -= size % kFrameBytes;
        if (size == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        size_t done = 0;
        const int result = mpg123_read(playback->Decoder, static_cast<unsigned char*>(buffer), size, &done);
        done -= done % kFrameBytes;
        if (done > 0) {
            pa_stream_write(stream, buffer, done, nullptr, 0, PA_SEEK_RELATIVE);
            wanted -= done;
        } else {
            pa_stream_cancel_write(stream);
        }
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            // Streams may switch sample rate between frames; channels and encoding are fixed at open. The new
            // rate also applies to the few milliseconds still buffered, which is not worth a second stream.
            if (mpg123_getformat(playback->Decoder, &rate, &channels, &encoding) == MPG123_OK &&
                rate != playback->Rate && rate > 0) {
                playback->Rate = rate;
                if (pa_operation* op =
                        pa_stream_update_sample_rate(stream, static_cast<uint32_t>(rate), nullptr, nullptr)) {
                    pa_operation_unref(op);
                }
            }
        } else if (result != MPG123_OK) {
            // MPG123_DONE, or a read error that resyncing could not get past: what was decoded is played.
            FinishData(stream, playback);
        }
    }
}

void OnStreamState(pa_stream* stream, void* data) {
    auto* playback = static_cast<TPlayback*>(data);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        // The server went away or dropped the stream: there is nothing more to hear.
        playback->PlayedOut = true;
    }
    playback->Connection->Signal();
}

struct TDecoderInit {
    TDecoderInit() { mpg123_init(); }
};

} // namespace

TPulseMediaPlayer::TPulseMediaPlayer() : FConnection(std::make_unique<TPulseConnection>("veltoTimingPlayMusic")) {
    static TDecoderInit init;
}

TPulseMediaPlayer::~TPulseMediaPlayer() {
    Close();
}

void TPulseMediaPlayer::Open() {
    Close();
    const QString fileName = FFileName;
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile()) {
        // Also for folders and special files, which a read might block on.
        throw FileError(QStringLiteral("找不到音乐文件："), fileName);
    }

    auto playback = std::make_unique<TPlayback>();
    playback->Connection = FConnection.get();
    playback->Decoder = mpg123_new(nullptr, nullptr);
    if (playback->Decoder == nullptr) {
        throw FileError(QStringLiteral("无法播放音乐文件（解码器不可用）："), fileName);
    }
    mpg123_param(playback->Decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // 16-bit stereo at the file's own rate. Not mpg123_open_fixed: it scans the file as well, and the scan
    // below would then run twice.
    mpg123_format_none(playback->Decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(playback->Decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(playback->Decoder, QFile::encodeName(fileName).constData()) != MPG123_OK) {
        throw FileError(QStringLiteral("无法读取音乐文件："), fileName);
    }
    int channels = 0;
    int encoding = 0;
    // A file without a single MPEG frame (empty, text, cut off) fails here; the scan makes the length exact,
    // also for VBR files without an info frame and for files cut short after it.
    if (mpg123_getformat(playback->Decoder, &playback->Rate, &channels, &encoding) != MPG123_OK ||
        playback->Rate <= 0 || mpg123_scan(playback->Decoder) != MPG123_OK) {
        throw FileError(QStringLiteral("无法播放音乐文件（不是有效的MP3文件）："), fileName);
    }
    const off_t samples = mpg123_length(playback->Decoder);
    if (samples <= 0) {
        throw FileError(QStringLiteral("无法播放音乐文件（不是有效的MP3文件）："), fileName);
    }
    const qint64 ms = static_cast<qint64>(samples) * 1000 / playback->Rate;

    TPulseConnection::TLock lock(*FConnection);
    const EMediaError noServer = FileError(QStringLiteral("无法连接声音服务器，不能播放："), fileName);
    if (!FConnection->EnsureConnected()) {
        throw noServer;
    }
    const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(playback->Rate), 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    playback->Stream = pa_stream_new(FConnection->Context(), "music", &format, &map);
    if (playback->Stream == nullptr) {
        throw noServer;
    }
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kBufferUsec, &format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_set_state_callback(playback->Stream, OnStreamState, playback.get());
    pa_stream_set_write_callback(playback->Stream, OnWritable, playback.get());
    // Corked until Play; the buffer fills meanwhile, so Play is heard at once.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE);
    pa_stream* stream = playback->Stream;
    const bool ready = pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
                       FConnection->Wait([stream] {
                           const pa_stream_state_t state = pa_stream_get_state(stream);
                           return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                       }) &&
                       pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        throw noServer;
    }
    FPlayback = std::move(playback);
    FLength = static_cast<qint32>(std::min<qint64>(ms, std::numeric_limits<qint32>::max()));
    FRequested = TMPModes::Open;
}

void TPulseMediaPlayer::Cork(bool cork) {
    TPulseConnection::TLock lock(*FConnection);
    if (pa_operation* op = pa_stream_cork(FPlayback->Stream, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void TPulseMediaPlayer::Play() {
    switch (Mode()) {
    case TMPModes::NotReady:
        throw NoDeviceError();
    case TMPModes::Open:
    case TMPModes::Paused:
        Cork(false);
        FRequested = TMPModes::Playing;
        break;
    case TMPModes::Playing:
    case TMPModes::Stopped:
        // Already going, or at the end of the music: playing on from there gives nothing new.
        break;
    }
}

void TPulseMediaPlayer::Pause() {
    switch (Mode()) {
    case TMPModes::NotReady:
        throw NoDeviceError();
    case TMPModes::Playing:
        // Corking keeps the buffered sound, so the music goes on exactly where it stopped.
        Cork(true);
        FRequested = TMPModes::Paused;
        break;
    case TMPModes::Paused:
        Cork(false);
        FRequested = TMPModes::Playing;
        break;
    case TMPModes::Open:
    case TMPModes::Stopped:
        break;
    }
}

void TPulseMediaPlayer::Resume() {
    // Resume does what Play does: paused music goes on, and opened music that has not started yet starts.
    Play();
}

void TPulseMediaPlayer::Close() {
    if (!FPlayback) {
        return;
    }
    {
        TPulseConnection::TLock lock(*FConnection);
        pa_stream* stream = FPlayback->Stream;
        if (FPlayback->Drain != nullptr) {
            pa_operation_cancel(FPlayback->Drain);
            pa_operation_unref(FPlayback->Drain);
            FPlayback->Drain = nullptr;
        }
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        // Disconnecting drops what is buffered: the sound stops now, it is not played out.
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    FPlayback.reset();
    FLength = 0;
    FRequested = TMPModes::NotReady;
}

TMPModes TPulseMediaPlayer::Mode() const {
    if (FRequested == TMPModes::Playing && FPlayback && FPlayback->PlayedOut) {
        return TMPModes::Stopped;
    }
    return FRequested;
}

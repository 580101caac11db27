#include "TPulseMediaPlayer.h"

#include "TPulseConnection.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// Decoder output is always 16-bit stereo: mono files come out on both channels.
constexpr size_t kFrameBytes = 2 * sizeof(qint16);
// Long enough to ride out a busy system without a gap. Start, pause and stop are heard at once all the same:
// the stream is filled before it starts, and corking or closing it takes its sound out of the sink at once.
constexpr pa_usec_t kBufferUsec = 150 * PA_USEC_PER_MSEC;

struct TPulseMediaPlayer::TPlayback {
    TPulseConnection* Connection = nullptr;
    mpg123_handle* Decoder = nullptr;
    pa_stream* Stream = nullptr;
    pa_operation* Drain = nullptr;
    QString FileName;
    long Rate = 0;
    // A new sample rate the decoder switched to, waiting until the sound of the old one has played out.
    long PendingRate = 0;
    bool EndOfData = false;
    // Opened, not yet started: nothing is written until Play or PlayIn says from when.
    bool Held = true;
    // Monotonic times (pa_rtclock) at which the first sound is to be heard and the sound is to end; 0: none.
    pa_usec_t StartAt = 0;
    pa_usec_t EndAt = 0;
    std::atomic<bool> PlayedOut{false};
    // The server went away or dropped the stream.
    std::atomic<bool> Failed{false};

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

QString InvalidText() {
    return QStringLiteral("无法播放音乐文件（不是有效的MP3文件）：");
}

qint32 ToLength(qint64 ms) {
    return static_cast<qint32>(std::clamp<qint64>(ms, 0, std::numeric_limits<qint32>::max()));
}

// A quiet decoder with 16-bit stereo output at the file's own rate, or nullptr. Not mpg123_open_fixed: it
// scans the file as well, and the scan belongs off the caller's thread.
mpg123_handle* NewDecoder() {
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr) {
        return nullptr;
    }
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(decoder, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    return decoder;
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

void OnWritable(pa_stream* stream, size_t, void* data);

void OnRateDrained(pa_stream* stream, int, void* data) {
    auto* playback = static_cast<TPlayback*>(data);
    pa_operation_unref(playback->Drain);
    playback->Drain = nullptr;
    playback->Rate = playback->PendingRate;
    playback->PendingRate = 0;
    if (pa_operation* op =
            pa_stream_update_sample_rate(stream, static_cast<uint32_t>(playback->Rate), nullptr, nullptr))
        pa_operation_unref(op);
    OnWritable(stream, 0, playback);
}

// A rate change applies to everything buffered, so the sound of the old rate plays out first; the short gap
// is rarer and quieter than a piece played at the wrong speed.
void SwitchRate(pa_stream* stream, TPlayback* playback, long rate) {
    playback->PendingRate = rate;
    playback->Drain = pa_stream_drain(stream, OnRateDrained, playback);
    if (playback->Drain == nullptr) {
        playback->Rate = rate;
        playback->PendingRate = 0;
    }
}

// Frames from the moment a frame written now is heard to `at`; nullopt while the stream has no timing yet.
std::optional<qint64> FramesUntil(pa_stream* stream, const TPlayback& playback, pa_usec_t at) {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0)
        return std::nullopt;
    const qint64 heardAt =
        static_cast<qint64>(pa_rtclock_now()) + (negative != 0 ? -1 : 1) * static_cast<qint64>(latency);
    return (static_cast<qint64>(at) - heardAt) * playback.Rate / static_cast<qint64>(PA_USEC_PER_SEC);
}

void WriteSilence(pa_stream* stream, size_t bytes, int64_t offset) {
    if (bytes > 0)
        pa_stream_write(stream, std::vector<char>(bytes).data(), bytes, nullptr, offset, PA_SEEK_RELATIVE);
}

// The end has come within what is buffered: the frames written past it are overwritten with silence, which the
// server applies even to sound the sink has already taken in.
void SilenceTail(pa_stream* stream, qint64 frames) {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0)
        return;
    frames = std::min(frames, (timing->write_index - timing->read_index) / static_cast<qint64>(kFrameBytes));
    if (frames > 0)
        WriteSilence(stream, static_cast<size_t>(frames) * kFrameBytes, -frames * static_cast<int64_t>(kFrameBytes));
}

// Before a timed start: silence up to the frame that is heard at the start time, then the music. Returns the
// bytes of music that may follow in this write.
size_t WriteLeadIn(pa_stream* stream, TPlayback* playback, size_t wanted) {
    const std::optional<qint64> frames = FramesUntil(stream, *playback, playback->StartAt);
    // Without timing yet (a stream just made) silence fills the buffer; the music follows in a later write.
    const size_t silence =
        frames ? std::min(wanted, static_cast<size_t>(std::max<qint64>(*frames, 0)) * kFrameBytes) : wanted;
    WriteSilence(stream, silence, 0);
    if (!frames || silence == wanted)
        return 0;
    playback->StartAt = 0;
    return wanted - silence;
}

// Runs on the PulseAudio thread: decodes straight into the server's memory as the buffer asks for it.
void OnWritable(pa_stream* stream, size_t, void* data) {
    auto* playback = static_cast<TPlayback*>(data);
    size_t wanted = pa_stream_writable_size(stream);
    if (wanted == static_cast<size_t>(-1))
        return;
    wanted -= wanted % kFrameBytes;
    if (playback->Held || playback->EndOfData || playback->PendingRate != 0)
        return;
    if (playback->StartAt != 0)
        wanted = WriteLeadIn(stream, playback, wanted);
    while (!playback->EndOfData && playback->PendingRate == 0) {
        size_t allowed = wanted;
        if (playback->EndAt != 0) {
            const std::optional<qint64> frames = FramesUntil(stream, *playback, playback->EndAt);
            if (frames && *frames <= 0) {
                SilenceTail(stream, -*frames);
                FinishData(stream, playback);
                return;
            }
            if (frames)
                allowed = std::min(allowed, static_cast<size_t>(*frames) * kFrameBytes);
        }
        if (allowed < kFrameBytes)
            return;
        void* buffer = nullptr;
        size_t size = allowed;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) {
            return;
        }
        size = std::min(size, allowed);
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
            // Streams may switch sample rate between frames; channels and encoding are fixed at open.
            if (mpg123_getformat(playback->Decoder, &rate, &channels, &encoding) == MPG123_OK &&
                rate != playback->Rate && rate > 0) {
                SwitchRate(stream, playback, rate);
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
        // The server went away or dropped the stream: there is nothing more to hear. Our own Close removes
        // this callback before it disconnects, so only a failure gets here.
        playback->Failed = true;
        playback->PlayedOut = true;
    }
    playback->Connection->Signal();
}

struct TDecoderInit {
    TDecoderInit() { mpg123_init(); }
};

} // namespace

// Measures the exact length with a decoder of its own on a thread of its own, reading the file through a
// descriptor opened by the caller. Destroying it stops the scan at its next read and waits for the thread.
class TPulseMediaPlayer::TLengthScan {
public:
    // `estimate` (ms, from the playing decoder's first frames) stands in when the scan cannot finish.
    // Owns `fd` from here on, also when no thread can be started (std::system_error).
    TLengthScan(int fd, long rate, qint64 estimate) : FFd(fd), FRate(rate), FEstimate(estimate) {
        try {
            FThread = std::thread([this] { Run(); });
        } catch (...) {
            ::close(FFd);
            throw;
        }
    }
    ~TLengthScan() {
        FCancelled = true;
        FThread.join();
        ::close(FFd);
    }
    TLengthScan(const TLengthScan&) = delete;
    TLengthScan& operator=(const TLengthScan&) = delete;

    qint32 Length() const { return FLength; }
    // Neither the scan nor the estimate found any sound.
    bool Invalid() const { return FInvalid; }

private:
    void Run() {
        off_t samples = 0;
        if (mpg123_handle* decoder = NewDecoder()) {
            if (mpg123_replace_reader_handle(decoder, Read, Seek, nullptr) == MPG123_OK &&
                mpg123_open_handle(decoder, this) == MPG123_OK && mpg123_scan(decoder) == MPG123_OK) {
                samples = mpg123_length(decoder);
            }
            mpg123_delete(decoder);
        }
        if (FCancelled) {
            return;
        }
        const qint64 ms = samples > 0 ? static_cast<qint64>(samples) * 1000 / FRate : FEstimate;
        FInvalid = ms <= 0;
        FLength = ToLength(ms);
    }

    // A read error ends the scan; that is how a cancelled scan stops within one frame.
    static mpg123_ssize_t Read(void* self, void* buffer, size_t size) {
        auto* scan = static_cast<TLengthScan*>(self);
        if (scan->FCancelled) {
            errno = ECANCELED;
            return -1;
        }
        mpg123_ssize_t done = 0;
        do {
            done = ::read(scan->FFd, buffer, size);
        } while (done < 0 && errno == EINTR);
        return done;
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        return ::lseek(static_cast<TLengthScan*>(self)->FFd, offset, whence);
    }

    const int FFd;
    const long FRate;
    const qint64 FEstimate;
    std::atomic<bool> FCancelled{false};
    std::atomic<bool> FInvalid{false};
    std::atomic<qint32> FLength{kLengthPending};
    std::thread FThread;
};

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
    playback->FileName = fileName;
    playback->Decoder = NewDecoder();
    if (playback->Decoder == nullptr) {
        throw FileError(QStringLiteral("无法播放音乐文件（解码器不可用）："), fileName);
    }
    const QByteArray path = QFile::encodeName(fileName);
    if (mpg123_open(playback->Decoder, path.constData()) != MPG123_OK) {
        throw FileError(QStringLiteral("无法读取音乐文件："), fileName);
    }
    int channels = 0;
    int encoding = 0;
    // A file without a single MPEG frame (empty, text, cut off) fails here.
    if (mpg123_getformat(playback->Decoder, &playback->Rate, &channels, &encoding) != MPG123_OK ||
        playback->Rate <= 0) {
        throw FileError(InvalidText(), fileName);
    }
    // Without a scan the decoder only estimates (tag-less VBR files come out at about half their length,
    // truncated ones at their tag's), and the playing decoder must not scan: that is the slow part.
    const off_t guess = mpg123_length(playback->Decoder);
    const qint64 estimate = guess > 0 ? static_cast<qint64>(guess) * 1000 / playback->Rate : 0;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(QStringLiteral("无法读取音乐文件："), fileName);
    }
    std::unique_ptr<TLengthScan> scan;
    try {
        scan = std::make_unique<TLengthScan>(fd, playback->Rate, estimate);
    } catch (const std::system_error&) {
        throw FileError(QStringLiteral("无法播放音乐文件（系统资源不足）："), fileName);
    }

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
    // Corked and empty until Play or PlayIn, which fill the buffer before they uncork: a timed start begins with
    // silence, and no music written ahead has to be flushed (on a pipe sink read by snapserver, such a flush came
    // with snapserver resyncing now and then, and every room ringing later from then on).
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE |
                                       PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    pa_stream* stream = playback->Stream;
    const QByteArray sink = FOutput.SinkName(*FConnection);
    const bool ready = pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attr, flags,
                                                  nullptr, nullptr) == 0 &&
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
    FScan = std::move(scan);
    FRequested = TMPModes::Open;
}

void TPulseMediaPlayer::Cork(bool cork) {
    TPulseConnection::TLock lock(*FConnection);
    if (pa_operation* op = pa_stream_cork(FPlayback->Stream, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void TPulseMediaPlayer::Start() {
    TPulseConnection::TLock lock(*FConnection);
    // The first write happens here, under the lock, so the buffer is full before the stream runs.
    FPlayback->Held = false;
    OnWritable(FPlayback->Stream, 0, FPlayback.get());
    Cork(false);
    FRequested = TMPModes::Playing;
}

void TPulseMediaPlayer::Play() {
    switch (Mode()) {
    case TMPModes::NotReady:
        throw NoDeviceError();
    case TMPModes::Open:
        Start();
        break;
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

void TPulseMediaPlayer::PlayIn(qint32 ms) {
    if (ms <= 0 || Mode() != TMPModes::Open) {
        Play();
        return;
    }
    TPulseConnection::TLock lock(*FConnection);
    FPlayback->StartAt = pa_rtclock_now() + static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC;
    Start();
}

void TPulseMediaPlayer::StopIn(qint32 ms) {
    if (!FPlayback)
        return;
    TPulseConnection::TLock lock(*FConnection);
    FPlayback->EndAt = pa_rtclock_now() + static_cast<pa_usec_t>(std::max(ms, 0)) * PA_USEC_PER_MSEC;
    // Also cuts what is buffered already when the end lies inside it.
    OnWritable(FPlayback->Stream, 0, FPlayback.get());
}

void TPulseMediaPlayer::Close() {
    // Before the stream: a scan still running stops at its next read.
    FScan.reset();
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
    FRequested = TMPModes::NotReady;
}

qint32 TPulseMediaPlayer::Length() const {
    return FScan ? FScan->Length() : 0;
}

QString TPulseMediaPlayer::Failure() const {
    if (FScan && FScan->Invalid()) {
        return InvalidText() + FPlayback->FileName;
    }
    if (FPlayback && FPlayback->Failed) {
        return QStringLiteral("声音服务器断开，播放中止：") + FPlayback->FileName;
    }
    return {};
}

TMPModes TPulseMediaPlayer::Mode() const {
    if (FRequested == TMPModes::Playing && FPlayback && FPlayback->PlayedOut) {
        return TMPModes::Stopped;
    }
    return FRequested;
}

#include "TPulseMediaPlayer.h"

#include "TPulseConnection.h"
#include "uMusicFolder.h"

#include <QFile>
#include <QtEndian>

#include <mpg123.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Decoder output is always 16-bit stereo: mono files come out on both channels.
constexpr size_t kFrameBytes = 2 * sizeof(qint16);
// Long enough to ride out a busy system without a gap. Start, pause and stop are heard at once all the same:
// the stream is filled before it starts, and corking or closing it takes its sound out of the sink at once.
constexpr pa_usec_t kBufferUsec = 150 * PA_USEC_PER_MSEC;
// Decoded ahead of the stream: about six seconds of music, so a share that hesitates now and then is not heard.
constexpr size_t kAheadBytes = size_t{1} << 20;
// Decoded before the stream is made, so that a start finds its first music at hand: about a second and a half,
// which the decoder makes in a few milliseconds, so that a decoder thread held back by a busy machine right after
// the start is not heard as a gap.
constexpr size_t kPrefillBytes = 256 * 1024;
constexpr size_t kChunkBytes = 16 * 1024;
// A file operation that has not come back for this long: the file's share hangs, and the music fails.
constexpr qint64 kStallMs = 3000;
// How far the music time of the end time may move between two writes before it is taken to have moved (by a
// pause, or a new end time) rather than by the jitter of the stream's latency.
constexpr double kEndWobbleMs = 60;
// Music that runs out this much before its measured length was cut off under the player (the file was
// truncated or replaced while it played); less is rounding and the encoder's padding.
constexpr qint64 kShortfallMs = 1000;

enum class TProblem : int {
    None,
    Missing,
    NoPermission,
    NotRegular,
    Unreadable,
    Invalid,
    NoDecoder,
    NoServer,
    ServerLost,
    TimedOut,
    FolderMissing,
    FolderUnreadable,
    FolderEmpty,
};

QString ProblemText(TProblem problem) {
    switch (problem) {
    case TProblem::None:
        break;
    case TProblem::Missing:
        return QStringLiteral("找不到音乐文件：");
    case TProblem::NoPermission:
        return QStringLiteral("没有权限读取音乐文件：");
    case TProblem::NotRegular:
        return QStringLiteral("不是普通文件：");
    case TProblem::Unreadable:
        return QStringLiteral("无法读取音乐文件：");
    case TProblem::Invalid:
        return QStringLiteral("无法播放音乐文件（不是有效的MP3文件）：");
    case TProblem::NoDecoder:
        return QStringLiteral("无法播放音乐文件（解码器不可用）：");
    case TProblem::NoServer:
        return QStringLiteral("无法连接声音服务器，不能播放：");
    case TProblem::ServerLost:
        return QStringLiteral("声音服务器断开，播放中止：");
    case TProblem::TimedOut:
        return QStringLiteral("读取音乐文件超时：");
    case TProblem::FolderMissing:
        return QStringLiteral("找不到音乐文件夹：");
    case TProblem::FolderUnreadable:
        return QStringLiteral("无法读取音乐文件夹：");
    case TProblem::FolderEmpty:
        return QStringLiteral("音乐文件夹中没有可播放的MP3文件：");
    }
    return {};
}

TProblem ProblemOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return TProblem::Missing;
    case EACCES:
    case EPERM:
        return TProblem::NoPermission;
    default:
        return TProblem::Unreadable;
    }
}

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint32 ToLength(qint64 ms) {
    return static_cast<qint32>(std::clamp<qint64>(ms, 0, std::numeric_limits<qint32>::max()));
}

// Runs one file operation that may block, with the moment it began in `since` while it runs.
template <typename TOperation> auto Waiting(std::atomic<qint64>& since, TOperation operation) {
    since = std::max<qint64>(NowMs(), 1);
    const auto result = operation();
    const int error = errno;
    since = 0;
    errno = error;
    return result;
}

} // namespace

struct TPulseMediaPlayer::TTrack {
    struct TChunk {
        long Rate = 0;
        std::vector<char> Data;
        size_t Taken = 0;
        // Which of Files it was decoded from.
        int File = 0;
    };

    std::shared_ptr<TPulseConnection> Connection;
    TSoundShape Shape;
    QByteArray Path;
    QByteArray Sink;
    QString FileName;
    std::atomic<bool> Cancelled{false};
    std::atomic<int> Problem{static_cast<int>(TProblem::None)};
    // When the decoder's or the scan's file operation under way began; 0 while none runs.
    std::atomic<qint64> DecoderWaiting{0};
    std::atomic<qint64> ScanWaiting{0};
    std::atomic<qint32> Length{kLengthPending};
    // Set when the decoder reached the end of the file: the music it decoded, and whether a read error ended it.
    std::atomic<qint64> DecodedMs{-1};
    std::atomic<bool> ReadError{false};

    // Decoded music, guarded by BufferLock (taken after the connection's lock, never before it). Files: the
    // music files, in playing order (the one file, or a folder's).
    std::mutex BufferLock;
    std::vector<QString> Files;
    std::condition_variable BufferRoom;
    std::deque<TChunk> Chunks;
    size_t BufferedBytes = 0;
    bool EndOfFile = false;
    // The stream asked for music that was not decoded yet: the decoder writes it as soon as it has it.
    bool Starved = false;

    // Under the connection's lock.
    pa_stream* Stream = nullptr; // set once it is ready
    pa_operation* Drain = nullptr;
    long Rate = 0;
    // A new sample rate the decoder switched to, waiting until the sound of the old one has played out.
    long PendingRate = 0;
    bool EndOfData = false;
    // Play or PlayIn asked for the start; nothing is written before.
    bool StartWanted = false;
    bool Paused = false;
    // Monotonic times (pa_rtclock) at which the first sound is to be heard and the sound is to end; 0: none.
    pa_usec_t StartAt = 0;
    pa_usec_t EndAt = 0;
    std::atomic<bool> PlayedOut{false};
    std::atomic<bool> EndedByTime{false};
    // Under the connection's lock: the numbers of the Files whose music has been written to the stream, in order.
    std::vector<int> Heard;
    // Music written to the stream so far, in milliseconds of music: where the fades stand. EndMs: the music time
    // at which the end time comes, once known.
    double WrittenMs = 0;
    std::optional<double> EndMs;

    // The first problem found is the one reported.
    void Report(TProblem problem) {
        int none = static_cast<int>(TProblem::None);
        Problem.compare_exchange_strong(none, static_cast<int>(problem));
    }
    TProblem CurrentProblem() {
        if (Problem == static_cast<int>(TProblem::None)) {
            const qint64 now = NowMs();
            for (const qint64 since : {DecoderWaiting.load(), ScanWaiting.load()})
                if (since != 0 && now - since >= kStallMs)
                    Report(TProblem::TimedOut);
        }
        return static_cast<TProblem>(Problem.load());
    }
    // Played out before the end of its music: the decoder met a read error, or less music than was measured.
    bool EndedEarly() const {
        if (!PlayedOut || EndedByTime || DecodedMs < 0)
            return false;
        const qint32 length = Length;
        return ReadError || (length != kLengthPending && DecodedMs + kShortfallMs < length);
    }
};

namespace {

using TTrack = TPulseMediaPlayer::TTrack;

EMediaError NoDeviceError() {
    return EMediaError(QStringLiteral("没有打开的音乐设备"));
}

EMediaError FileError(TProblem problem, const QString& fileName) {
    return EMediaError(ProblemText(problem) + fileName);
}

// libmpg123 reads through this, each read and seek marked as waiting on the file, at a position of its own
// (pread), so the decoder and the scan may share one open file.
struct TReader {
    int Fd;
    std::atomic<qint64>* Since;
    const std::atomic<bool>* Cancelled;
    off_t Position = 0;
    bool Failed = false;

    // A read error ends the decoding; that is also how a cancelled one stops within one frame.
    static mpg123_ssize_t Read(void* self, void* buffer, size_t size) {
        auto* reader = static_cast<TReader*>(self);
        if (*reader->Cancelled) {
            errno = ECANCELED;
            return -1;
        }
        ssize_t done = 0;
        do {
            done = Waiting(*reader->Since, [&] { return ::pread(reader->Fd, buffer, size, reader->Position); });
        } while (done < 0 && errno == EINTR);
        if (done > 0)
            reader->Position += done;
        else if (done < 0)
            reader->Failed = true;
        return done;
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        auto* reader = static_cast<TReader*>(self);
        off_t base = 0;
        if (whence == SEEK_CUR) {
            base = reader->Position;
        } else if (whence == SEEK_END) {
            struct stat info {};
            if (Waiting(*reader->Since, [&] { return ::fstat(reader->Fd, &info); }) != 0)
                return -1;
            base = info.st_size;
        } else if (whence != SEEK_SET) {
            errno = EINVAL;
            return -1;
        }
        if (base + offset < 0) {
            errno = EINVAL;
            return -1;
        }
        reader->Position = base + offset;
        return reader->Position;
    }
};

// A quiet decoder with 16-bit stereo output at the file's own rate reading through `reader`, or nullptr. Not
// mpg123_open_fixed: it scans the file as well, which the playing decoder leaves to the scan thread.
mpg123_handle* NewDecoder(TReader& reader) {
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
    if (mpg123_replace_reader_handle(decoder, TReader::Read, TReader::Seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder, &reader) != MPG123_OK) {
        mpg123_delete(decoder);
        return nullptr;
    }
    return decoder;
}

void CloseFile(std::atomic<qint64>& since, int fd) {
    // Closing a file on a share may wait on the share as well.
    Waiting(since, [fd] { return ::close(fd); });
}

// Opens a music file for reading, or says why it cannot and returns -1. `since` marks the file operations.
int OpenMusicFile(const QByteArray& file, std::atomic<qint64>& since, TProblem& problem) {
    if (file.isEmpty()) {
        problem = TProblem::Missing;
        return -1;
    }
    const char* path = file.constData();
    struct stat info {};
    if (Waiting(since, [&] { return ::stat(path, &info); }) != 0) {
        problem = ProblemOfErrno(errno);
        return -1;
    }
    // A folder, a FIFO or a device is not music; opening a FIFO or a device could block or do something.
    if (!S_ISREG(info.st_mode)) {
        problem = TProblem::NotRegular;
        return -1;
    }
    // Not blocking, in case a FIFO took the file's place since; a regular file reads the same either way.
    const int fd = Waiting(since, [&] { return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); });
    if (fd < 0) {
        problem = ProblemOfErrno(errno);
        return -1;
    }
    if (Waiting(since, [&] { return ::fstat(fd, &info); }) != 0 || !S_ISREG(info.st_mode)) {
        problem = S_ISREG(info.st_mode) ? TProblem::Unreadable : TProblem::NotRegular;
        CloseFile(since, fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Measures the exact length with a decoder of its own, on its own copy of the file's descriptor.
void ScanLength(const std::shared_ptr<TTrack>& track, int fd, long rate, qint64 estimate) {
    TReader reader{fd, &track->ScanWaiting, &track->Cancelled};
    off_t samples = 0;
    if (mpg123_handle* decoder = NewDecoder(reader)) {
        if (mpg123_scan(decoder) == MPG123_OK)
            samples = mpg123_length(decoder);
        mpg123_delete(decoder);
    }
    CloseFile(track->ScanWaiting, fd);
    if (track->Cancelled)
        return;
    // The estimate (from the playing decoder's first frames) stands in when the scan cannot finish.
    const qint64 ms = samples > 0 ? static_cast<qint64>(samples) * 1000 / rate : estimate;
    if (ms <= 0)
        track->Report(TProblem::Invalid);
    else
        track->Length = ToLength(ms);
}

void StartScan(const std::shared_ptr<TTrack>& track, int fd, long rate, qint64 estimate) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
        try {
            std::thread(ScanLength, track, copy, rate, estimate).detach();
            return;
        } catch (const std::system_error&) {
            CloseFile(track->ScanWaiting, copy);
        }
    }
    if (estimate > 0)
        track->Length = ToLength(estimate);
    else
        track->Report(TProblem::Invalid);
}

void OnDrained(pa_stream*, int success, void* data) {
    auto* track = static_cast<TTrack*>(data);
    pa_operation_unref(track->Drain);
    track->Drain = nullptr;
    if (success != 0) {
        track->PlayedOut = true;
    }
}

void FinishData(pa_stream* stream, TTrack* track) {
    track->EndOfData = true;
    // Draining also starts a stream whose whole music is shorter than the prebuffer.
    track->Drain = pa_stream_drain(stream, OnDrained, track);
    if (track->Drain == nullptr) {
        track->PlayedOut = true;
    }
}

void OnWritable(pa_stream* stream, size_t, void* data);

void OnRateDrained(pa_stream* stream, int, void* data) {
    auto* track = static_cast<TTrack*>(data);
    pa_operation_unref(track->Drain);
    track->Drain = nullptr;
    track->Rate = track->PendingRate;
    track->PendingRate = 0;
    if (pa_operation* op = pa_stream_update_sample_rate(stream, static_cast<uint32_t>(track->Rate), nullptr, nullptr))
        pa_operation_unref(op);
    OnWritable(stream, 0, track);
}

// A rate change applies to everything buffered, so the sound of the old rate plays out first; the short gap
// is rarer and quieter than a piece played at the wrong speed.
void SwitchRate(pa_stream* stream, TTrack* track, long rate) {
    track->PendingRate = rate;
    track->Drain = pa_stream_drain(stream, OnRateDrained, track);
    if (track->Drain == nullptr) {
        track->Rate = rate;
        track->PendingRate = 0;
    }
}

// Frames from the moment a frame written now is heard to `at`; nullopt while the stream has no timing yet.
std::optional<qint64> FramesUntil(pa_stream* stream, const TTrack& track, pa_usec_t at) {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0)
        return std::nullopt;
    const qint64 heardAt =
        static_cast<qint64>(pa_rtclock_now()) + (negative != 0 ? -1 : 1) * static_cast<qint64>(latency);
    return (static_cast<qint64>(at) - heardAt) * track.Rate / static_cast<qint64>(PA_USEC_PER_SEC);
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
size_t WriteLeadIn(pa_stream* stream, TTrack* track, size_t wanted) {
    const std::optional<qint64> frames = FramesUntil(stream, *track, track->StartAt);
    // Without timing yet (a stream just made) silence fills the buffer; the music follows in a later write.
    const size_t silence =
        frames ? std::min(wanted, static_cast<size_t>(std::max<qint64>(*frames, 0)) * kFrameBytes) : wanted;
    WriteSilence(stream, silence, 0);
    if (!frames || silence == wanted)
        return 0;
    track->StartAt = 0;
    return wanted - silence;
}

// A smooth rise from 0 to 1 over x in [0, 1] (half a cosine wave): no corner at either end, so no click.
double FadeCurve(double x) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0));
}

// Writes `size` bytes of decoded music, with the track's volume and fades applied; `framesToEnd` counts the frames
// from the first of them to the time the sound is to end, when one is set.
void WriteMusic(pa_stream* stream, TTrack& track, const char* data, size_t size, std::optional<qint64> framesToEnd) {
    const qint64 frames = static_cast<qint64>(size / kFrameBytes);
    const double msPerFrame = 1000.0 / static_cast<double>(track.Rate);
    const double firstMs = track.WrittenMs;
    const double lastMs = firstMs + static_cast<double>(frames) * msPerFrame;
    track.WrittenMs = lastMs;
    const TSoundShape& shape = track.Shape;
    // Where the sound ends, in music time: the end time, or the music's own end when that comes first (exact once
    // the decoder has reached it, measured before).
    std::optional<double> endMs;
    if (shape.FadeOutMs > 0) {
        if (framesToEnd) {
            // The stream's latency wobbles by some milliseconds from write to write; held still, the fade's curve
            // stays smooth. It moves with a pause or a new end time.
            const double estimate = firstMs + static_cast<double>(*framesToEnd) * msPerFrame;
            if (!track.EndMs || std::abs(*track.EndMs - estimate) > kEndWobbleMs)
                track.EndMs = estimate;
            endMs = track.EndMs;
        }
        const qint64 decoded = track.DecodedMs;
        const qint32 length = track.Length;
        const std::optional<double> musicEnd = decoded >= 0               ? std::optional<double>(decoded)
                                               : length != kLengthPending ? std::optional<double>(length)
                                                                          : std::nullopt;
        if (musicEnd && (!endMs || *musicEnd < *endMs))
            endMs = musicEnd;
    }
    const bool fadingIn = shape.FadeInMs > 0 && firstMs < shape.FadeInMs;
    const bool fadingOut = endMs && lastMs > *endMs - shape.FadeOutMs;
    const double volume = std::clamp(shape.VolumePercent, 0, 100) / 100.0;
    if (volume >= 1.0 && !fadingIn && !fadingOut) {
        pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE);
        return;
    }
    std::vector<qint16> samples(static_cast<size_t>(frames) * 2);
    std::memcpy(samples.data(), data, samples.size() * sizeof(qint16));
    for (qint64 frame = 0; frame < frames; ++frame) {
        const double at = firstMs + static_cast<double>(frame) * msPerFrame;
        double gain = volume;
        if (fadingIn)
            gain *= FadeCurve(at / shape.FadeInMs);
        if (fadingOut)
            gain *= FadeCurve((*endMs - at) / shape.FadeOutMs);
        for (size_t channel = 0; channel < 2; ++channel) {
            qint16& sample = samples[static_cast<size_t>(frame) * 2 + channel];
            sample = static_cast<qint16>(std::lround(sample * gain));
        }
    }
    pa_stream_write(stream, samples.data(), samples.size() * sizeof(qint16), nullptr, 0, PA_SEEK_RELATIVE);
}

// Copies decoded music into the stream as far as it asks for it; never waits for the file. Runs on the
// PulseAudio thread, or elsewhere with the connection's lock held.
void OnWritable(pa_stream* stream, size_t, void* data) {
    auto* track = static_cast<TTrack*>(data);
    if (stream != track->Stream || !track->StartWanted || track->EndOfData || track->PendingRate != 0)
        return;
    size_t wanted = pa_stream_writable_size(stream);
    if (wanted == static_cast<size_t>(-1))
        return;
    wanted -= wanted % kFrameBytes;
    if (track->StartAt != 0)
        wanted = WriteLeadIn(stream, track, wanted);
    while (!track->EndOfData && track->PendingRate == 0) {
        size_t allowed = wanted;
        std::optional<qint64> frames;
        if (track->EndAt != 0) {
            frames = FramesUntil(stream, *track, track->EndAt);
            if (frames && *frames <= 0) {
                SilenceTail(stream, -*frames);
                track->EndedByTime = true;
                FinishData(stream, track);
                return;
            }
            if (frames)
                allowed = std::min(allowed, static_cast<size_t>(*frames) * kFrameBytes);
        }
        if (allowed < kFrameBytes)
            return;
        std::unique_lock<std::mutex> lock(track->BufferLock);
        if (track->Chunks.empty()) {
            const bool ended = track->EndOfFile;
            track->Starved = !ended;
            lock.unlock();
            if (ended)
                FinishData(stream, track);
            return;
        }
        TTrack::TChunk& chunk = track->Chunks.front();
        if (chunk.Rate != track->Rate) {
            // Streams may switch sample rate between frames; channels and encoding are fixed at open.
            const long rate = chunk.Rate;
            lock.unlock();
            SwitchRate(stream, track, rate);
            continue;
        }
        const size_t size = std::min(allowed, chunk.Data.size() - chunk.Taken);
        WriteMusic(stream, *track, chunk.Data.data() + chunk.Taken, size, frames);
        if (track->Heard.empty() || track->Heard.back() != chunk.File)
            track->Heard.push_back(chunk.File);
        chunk.Taken += size;
        track->BufferedBytes -= size;
        if (chunk.Taken == chunk.Data.size())
            track->Chunks.pop_front();
        lock.unlock();
        track->BufferRoom.notify_one();
        wanted -= size;
    }
}

void OnStreamState(pa_stream* stream, void* data) {
    auto* track = static_cast<TTrack*>(data);
    // While the stream is being connected its maker waits for the state itself.
    if (stream == track->Stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        // The server went away or dropped the stream: there is nothing more to hear. Our own Close removes
        // this callback before it disconnects, so only a failure gets here.
        track->Report(TProblem::ServerLost);
        track->PlayedOut = true;
    }
    track->Connection->Signal();
}

void DropStream(pa_stream* stream) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    // Disconnecting drops what is buffered: the sound stops now, it is not played out.
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void CorkStream(pa_stream* stream, bool cork) {
    if (pa_operation* op = pa_stream_cork(stream, cork ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

// With the connection's lock held and the stream there: writes the first of the music (or the silence before a
// timed start) and, unless paused meanwhile, uncorks.
void StartStream(TTrack* track) {
    OnWritable(track->Stream, 0, track);
    if (!track->Paused)
        CorkStream(track->Stream, false);
}

// On the decoder thread, with the first music decoded: makes the stream at the music's rate, and starts it when
// a start was asked for meanwhile.
bool MakeStream(TTrack* track, long rate) {
    TPulseConnection& connection = *track->Connection;
    TPulseConnection::TLock lock(connection);
    if (track->Cancelled)
        return false;
    if (!connection.EnsureConnected()) {
        track->Report(TProblem::NoServer);
        return false;
    }
    const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(rate), 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_stream* stream = pa_stream_new(connection.Context(), "music", &format, &map);
    if (stream == nullptr) {
        track->Report(TProblem::NoServer);
        return false;
    }
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kBufferUsec, &format));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_set_state_callback(stream, OnStreamState, track);
    pa_stream_set_write_callback(stream, OnWritable, track);
    // Corked and empty until Play or PlayIn, which fill the buffer before they uncork: a timed start begins with
    // silence, and no music written ahead has to be flushed (on a pipe sink read by snapserver, such a flush came
    // with snapserver resyncing now and then, and every room ringing later from then on).
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE |
                                       PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    const QByteArray& sink = track->Sink;
    // The wait lets go of the lock: Close may come meanwhile, and leaves this stream to be dropped here.
    const bool ready = pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attr, flags,
                                                  nullptr, nullptr) == 0 &&
                       connection.Wait([stream] {
                           const pa_stream_state_t state = pa_stream_get_state(stream);
                           return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                       }) &&
                       pa_stream_get_state(stream) == PA_STREAM_READY;
    if (!ready || track->Cancelled) {
        DropStream(stream);
        if (!track->Cancelled)
            track->Report(TProblem::NoServer);
        return false;
    }
    track->Stream = stream;
    track->Rate = rate;
    if (track->StartWanted)
        StartStream(track);
    return true;
}

// After new music or the end of the file: a stream that ran dry gets it now.
void Feed(TTrack* track) {
    {
        std::lock_guard<std::mutex> lock(track->BufferLock);
        if (!track->Starved)
            return;
        track->Starved = false;
    }
    TPulseConnection::TLock lock(*track->Connection);
    if (track->Stream != nullptr)
        OnWritable(track->Stream, 0, track);
}

// What the decoder thread carries from one file of the music to the next.
struct TDecoding {
    bool HaveStream = false;
    long FirstRate = 0;
    double DecodedMs = 0;
    bool ReadError = false;
};

enum class TFileOutcome { Decoded, Failed, Stopped };

// The music has no more to come: the stream plays out what it has (made now if the music was too short to make it
// before).
void EndMusic(const std::shared_ptr<TTrack>& track, TDecoding& run) {
    {
        std::lock_guard<std::mutex> lock(track->BufferLock);
        track->ReadError = run.ReadError;
        track->DecodedMs = static_cast<qint64>(run.DecodedMs);
        track->EndOfFile = true;
    }
    if (!run.HaveStream && run.FirstRate > 0)
        run.HaveStream = MakeStream(track.get(), run.FirstRate);
    Feed(track.get());
}

// Waits until the buffer has room for more; false when the music was closed meanwhile.
bool WaitForRoom(const std::shared_ptr<TTrack>& track) {
    std::unique_lock<std::mutex> lock(track->BufferLock);
    track->BufferRoom.wait(lock, [&track] { return track->Cancelled || track->BufferedBytes < kAheadBytes; });
    return !track->Cancelled;
}

// Adds decoded music of file `index` to the buffer and makes the stream once enough is there, or at the end of the
// music (`musicEnded`); false when the music is to stop (no stream could be made).
bool PushDecoded(const std::shared_ptr<TTrack>& track, TDecoding& run, std::vector<char> data, long rate, int index,
                 bool musicEnded) {
    run.DecodedMs += static_cast<double>(data.size() / kFrameBytes) * 1000.0 / static_cast<double>(rate);
    bool prefilled = false;
    {
        std::lock_guard<std::mutex> lock(track->BufferLock);
        if (!data.empty()) {
            track->BufferedBytes += data.size();
            track->Chunks.push_back({rate, std::move(data), 0, index});
        }
        prefilled = track->BufferedBytes >= kPrefillBytes;
    }
    if (musicEnded) {
        EndMusic(track, run);
        return run.HaveStream;
    }
    if (!run.HaveStream && prefilled) {
        if (!MakeStream(track.get(), run.FirstRate))
            return false;
        run.HaveStream = true;
    }
    Feed(track.get());
    return true;
}

// A sound file of 16-bit PCM (RIFF WAVE), as the spoken announcements are kept: its format and where its samples
// lie. Nothing when the file is no such file.
struct TWaveFormat {
    long Rate = 0;
    int Channels = 0;
    off_t DataAt = 0;
    off_t DataBytes = 0;
};

std::optional<TWaveFormat> ReadWaveFormat(TReader& reader) {
    char head[12];
    if (TReader::Read(&reader, head, sizeof head) != static_cast<mpg123_ssize_t>(sizeof head) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    TWaveFormat format;
    bool havePcm = false;
    // Chunks: an id, a little-endian size, the data (padded to an even size).
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[8];
        if (TReader::Read(&reader, header, sizeof header) != static_cast<mpg123_ssize_t>(sizeof header))
            return std::nullopt;
        const quint32 size = header[4] | (header[5] << 8) | (header[6] << 16) | (quint32{header[7]} << 24);
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (TReader::Read(&reader, fmt, sizeof fmt) != static_cast<mpg123_ssize_t>(sizeof fmt))
                return std::nullopt;
            const int encoding = fmt[0] | (fmt[1] << 8);
            format.Channels = fmt[2] | (fmt[3] << 8);
            format.Rate = static_cast<long>(fmt[4] | (fmt[5] << 8) | (fmt[6] << 16) | (quint32{fmt[7]} << 24));
            const int bits = fmt[14] | (fmt[15] << 8);
            havePcm = encoding == 1 && bits == 16 && (format.Channels == 1 || format.Channels == 2) &&
                      format.Rate >= 8000 && format.Rate <= 192000;
            reader.Position += static_cast<off_t>(size - 16 + (size & 1));
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!havePcm)
                return std::nullopt;
            format.DataAt = reader.Position;
            format.DataBytes = size;
            return format;
        } else {
            reader.Position += static_cast<off_t>(size + (size & 1));
        }
    }
    return std::nullopt;
}

// Decodes a PCM sound file as DecodeFile does an MP3: mono comes out on both channels.
TFileOutcome DecodeWave(const std::shared_ptr<TTrack>& track, TReader& reader, const TWaveFormat& format, int index,
                        bool last, bool scan, TDecoding& run, TProblem& problem) {
    const off_t frameBytes = 2 * format.Channels;
    const off_t frames = format.DataBytes / frameBytes;
    if (frames <= 0) {
        problem = TProblem::Invalid;
        return TFileOutcome::Failed;
    }
    if (scan)
        track->Length = ToLength(static_cast<qint64>(frames) * 1000 / format.Rate);
    if (run.FirstRate == 0)
        run.FirstRate = format.Rate;
    reader.Position = format.DataAt;
    off_t left = frames;
    while (left > 0) {
        if (!WaitForRoom(track))
            return TFileOutcome::Stopped;
        const off_t count = std::min<off_t>(left, static_cast<off_t>(kChunkBytes / kFrameBytes));
        std::vector<qint16> samples(static_cast<size_t>(count * format.Channels));
        const mpg123_ssize_t got = TReader::Read(&reader, samples.data(), static_cast<size_t>(count * frameBytes));
        if (track->Cancelled)
            return TFileOutcome::Stopped;
        const off_t done = got > 0 ? got / frameBytes : 0;
        std::vector<char> data(static_cast<size_t>(done) * kFrameBytes);
        auto* out = reinterpret_cast<qint16*>(data.data());
        for (off_t i = 0; i < done; ++i) {
            out[2 * i] = qFromLittleEndian(samples[static_cast<size_t>(i * format.Channels)]);
            out[2 * i + 1] = qFromLittleEndian(samples[static_cast<size_t>(i * format.Channels + format.Channels - 1)]);
        }
        left = done < count ? 0 : left - done;
        run.ReadError = run.ReadError || got < 0;
        if (!PushDecoded(track, run, std::move(data), format.Rate, index, left == 0 && last))
            return TFileOutcome::Stopped;
    }
    return TFileOutcome::Decoded;
}

// Decodes file number `index` of the music into the buffer, after what is there, ahead of the stream; makes the
// stream once enough is decoded. `last`: its end is the music's. `scan`: its length is the music's, measured by a
// scan of its own. Failed: the file could not be played, and `problem` says why.
TFileOutcome DecodeFile(const std::shared_ptr<TTrack>& track, int index, bool last, bool scan, TDecoding& run,
                        TProblem& problem) {
    const int fd =
        OpenMusicFile(QFile::encodeName(track->Files[static_cast<size_t>(index)]), track->DecoderWaiting, problem);
    if (fd < 0)
        return TFileOutcome::Failed;
    TReader reader{fd, &track->DecoderWaiting, &track->Cancelled};
    if (const std::optional<TWaveFormat> wave = ReadWaveFormat(reader)) {
        const TFileOutcome outcome = DecodeWave(track, reader, *wave, index, last, scan, run, problem);
        CloseFile(track->DecoderWaiting, fd);
        return outcome;
    }
    reader.Position = 0;
    reader.Failed = false;
    mpg123_handle* decoder = NewDecoder(reader);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    TFileOutcome outcome = TFileOutcome::Decoded;
    // A file without a single MPEG frame (empty, text, cut off) fails here.
    if (decoder == nullptr) {
        problem = TProblem::NoDecoder;
        outcome = TFileOutcome::Failed;
    } else if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
        problem = reader.Failed ? TProblem::Unreadable : TProblem::Invalid;
        outcome = TFileOutcome::Failed;
    } else {
        // Without a scan the decoder only estimates (tag-less VBR files come out at about half their length,
        // truncated ones at their tag's), and the playing decoder must not scan: that is the slow part.
        if (scan) {
            const off_t guess = mpg123_length(decoder);
            StartScan(track, fd, rate, guess > 0 ? static_cast<qint64>(guess) * 1000 / rate : 0);
        }
        if (run.FirstRate == 0)
            run.FirstRate = rate;
        bool ended = false;
        while (!ended) {
            if (!WaitForRoom(track)) {
                outcome = TFileOutcome::Stopped;
                break;
            }
            std::vector<char> data(kChunkBytes);
            size_t done = 0;
            const int result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(data.data()), data.size(), &done);
            done -= done % kFrameBytes;
            data.resize(done);
            const long chunkRate = rate;
            if (result == MPG123_NEW_FORMAT) {
                long newRate = 0;
                if (mpg123_getformat(decoder, &newRate, &channels, &encoding) == MPG123_OK && newRate > 0)
                    rate = newRate;
            } else if (result != MPG123_OK) {
                // MPG123_DONE, or a read error that resyncing could not get past: what was decoded is played.
                if (track->Cancelled) {
                    outcome = TFileOutcome::Stopped;
                    break;
                }
                run.ReadError = run.ReadError || result != MPG123_DONE;
                ended = true;
            }
            if (!PushDecoded(track, run, std::move(data), chunkRate, index, ended && last)) {
                outcome = TFileOutcome::Stopped;
                break;
            }
        }
    }
    if (decoder != nullptr)
        mpg123_delete(decoder);
    CloseFile(track->DecoderWaiting, fd);
    return outcome;
}

// Measures the length of a folder's music: the sum of its files' exact lengths (a file that cannot be played
// counts nothing, as it is not played).
void ScanFolder(const std::shared_ptr<TTrack>& track, std::vector<QString> files) {
    qint64 total = 0;
    for (const QString& file : files) {
        if (track->Cancelled)
            return;
        TProblem problem = TProblem::None;
        const int fd = OpenMusicFile(QFile::encodeName(file), track->ScanWaiting, problem);
        if (fd < 0)
            continue;
        TReader reader{fd, &track->ScanWaiting, &track->Cancelled};
        if (mpg123_handle* decoder = NewDecoder(reader)) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            if (mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK && rate > 0 &&
                mpg123_scan(decoder) == MPG123_OK && mpg123_length(decoder) > 0)
                total += static_cast<qint64>(mpg123_length(decoder)) * 1000 / rate;
            mpg123_delete(decoder);
        }
        CloseFile(track->ScanWaiting, fd);
    }
    if (!track->Cancelled && total > 0)
        track->Length = ToLength(total);
}

// The decoder thread: decodes the music file, or a folder's files one after another, ahead of the stream until
// the end of the music or until it is closed. Only this thread and the scan touch the files.
void DecodeMusic(const std::shared_ptr<TTrack>& track) {
    TDecoding run;
    TProblem problem = TProblem::None;
    if (track->Shape.Source == TMusicSource::File) {
        {
            std::lock_guard<std::mutex> lock(track->BufferLock);
            track->Files = {track->FileName};
        }
        if (DecodeFile(track, 0, true, true, run, problem) == TFileOutcome::Failed && !track->Cancelled)
            track->Report(problem);
        return;
    }
    TFolderState state = TFolderState::Readable;
    const QStringList files = Waiting(track->DecoderWaiting, [&] {
        return MusicFilesOf(track->FileName, track->Shape.Source == TMusicSource::FolderShuffled, state);
    });
    if (track->Cancelled)
        return;
    if (state != TFolderState::Readable || files.isEmpty()) {
        track->Report(state == TFolderState::Missing      ? TProblem::FolderMissing
                      : state == TFolderState::Unreadable ? TProblem::FolderUnreadable
                                                          : TProblem::FolderEmpty);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(track->BufferLock);
        track->Files.assign(files.begin(), files.end());
    }
    try {
        std::thread(ScanFolder, track, track->Files).detach();
    } catch (const std::system_error&) {
        // Without its length the folder's music still plays; its run ends at its end time.
    }
    TFileOutcome outcome = TFileOutcome::Failed;
    // A file that cannot be played is passed over; the music is what the others hold.
    for (int i = 0; i < static_cast<int>(files.size()) && outcome != TFileOutcome::Stopped; ++i)
        outcome = DecodeFile(track, i, i + 1 == static_cast<int>(files.size()), false, run, problem);
    if (outcome != TFileOutcome::Failed || track->Cancelled)
        return;
    if (run.FirstRate == 0)
        track->Report(TProblem::FolderEmpty);
    else
        EndMusic(track, run);
}

struct TDecoderInit {
    TDecoderInit() { mpg123_init(); }
};

} // namespace

TPulseMediaPlayer::TPulseMediaPlayer() : FConnection(std::make_shared<TPulseConnection>("veltoTimingPlayMusic")) {
    static TDecoderInit init;
}

TPulseMediaPlayer::~TPulseMediaPlayer() {
    Close();
    CloseHeld();
}

void TPulseMediaPlayer::Open() {
    Close();
    auto track = std::make_shared<TTrack>();
    track->Connection = FConnection;
    track->Shape = FShape;
    track->FileName = FFileName;
    track->Path = QFile::encodeName(FFileName);
    {
        TPulseConnection::TLock lock(*FConnection);
        if (!FConnection->EnsureConnected())
            throw FileError(TProblem::NoServer, FFileName);
        track->Sink = FOutput.SinkName(*FConnection);
    }
    try {
        std::thread(DecodeMusic, track).detach();
    } catch (const std::system_error&) {
        throw EMediaError(QStringLiteral("无法播放音乐文件（系统资源不足）：") + FFileName);
    }
    FTrack = std::move(track);
    FRequested = TMPModes::Open;
}

void TPulseMediaPlayer::Cork(bool cork) {
    TPulseConnection::TLock lock(*FConnection);
    FTrack->Paused = cork;
    if (FTrack->Stream != nullptr)
        CorkStream(FTrack->Stream, cork);
}

void TPulseMediaPlayer::Start() {
    TPulseConnection::TLock lock(*FConnection);
    // The first write happens here, under the lock, so the buffer is full before the stream runs; without a
    // stream yet, the decoder does it once it has made one.
    FTrack->StartWanted = true;
    if (FTrack->Stream != nullptr)
        StartStream(FTrack.get());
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
    FTrack->StartAt = pa_rtclock_now() + static_cast<pa_usec_t>(ms) * PA_USEC_PER_MSEC;
    Start();
}

void TPulseMediaPlayer::StopIn(qint32 ms) {
    if (!FTrack)
        return;
    TPulseConnection::TLock lock(*FConnection);
    FTrack->EndAt = pa_rtclock_now() + static_cast<pa_usec_t>(std::max(ms, 0)) * PA_USEC_PER_MSEC;
    // Also cuts what is buffered already when the end lies inside it.
    if (FTrack->Stream != nullptr)
        OnWritable(FTrack->Stream, 0, FTrack.get());
}

void TPulseMediaPlayer::Close() {
    FRequested = TMPModes::NotReady;
    CloseTrack(std::move(FTrack));
}

void TPulseMediaPlayer::Hold() {
    CloseHeld();
    if (!FTrack)
        return;
    Cork(true);
    FHeld = std::move(FTrack);
    FRequested = TMPModes::NotReady;
}

void TPulseMediaPlayer::TakeBack() {
    if (!FHeld)
        return;
    Close();
    FTrack = std::move(FHeld);
    FRequested = TMPModes::Paused;
}

void TPulseMediaPlayer::CloseHeld() {
    CloseTrack(std::move(FHeld));
}

void TPulseMediaPlayer::CloseTrack(std::shared_ptr<TTrack> track) {
    if (!track)
        return;
    // The decoder and the scan stop at their next read; one that waits on a hung file is left to end by itself.
    {
        std::lock_guard<std::mutex> lock(track->BufferLock);
        track->Cancelled = true;
        // A decoder left waiting on a hung share keeps no music it will never play.
        track->Chunks.clear();
        track->BufferedBytes = 0;
    }
    track->BufferRoom.notify_all();
    TPulseConnection::TLock lock(*FConnection);
    if (pa_stream* stream = track->Stream) {
        if (track->Drain != nullptr) {
            pa_operation_cancel(track->Drain);
            pa_operation_unref(track->Drain);
            track->Drain = nullptr;
        }
        DropStream(stream);
        track->Stream = nullptr;
    }
}

QStringList TPulseMediaPlayer::PlayedFiles() const {
    if (!FTrack)
        return {};
    std::vector<int> heard;
    {
        TPulseConnection::TLock lock(*FConnection);
        heard = FTrack->Heard;
    }
    QStringList files;
    std::lock_guard<std::mutex> lock(FTrack->BufferLock);
    for (const int file : heard)
        if (file >= 0 && static_cast<size_t>(file) < FTrack->Files.size())
            files << FTrack->Files[static_cast<size_t>(file)];
    return files;
}

qint32 TPulseMediaPlayer::Length() const {
    return FTrack ? FTrack->Length.load() : 0;
}

QString TPulseMediaPlayer::Failure() const {
    if (!FTrack)
        return {};
    const TProblem problem = FTrack->CurrentProblem();
    if (problem != TProblem::None)
        return ProblemText(problem) + FTrack->FileName;
    if (FTrack->EndedEarly())
        return QStringLiteral("音乐文件读取出错，播放中止：") + FTrack->FileName;
    return {};
}

TMPModes TPulseMediaPlayer::Mode() const {
    if (FRequested == TMPModes::Playing && FTrack &&
        (FTrack->PlayedOut || FTrack->CurrentProblem() != TProblem::None)) {
        return TMPModes::Stopped;
    }
    return FRequested;
}

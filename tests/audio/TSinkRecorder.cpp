/*
 * Records a PulseAudio source into one growing buffer of interleaved stereo samples, then measures
 * what was recorded. Start opens a record stream on the connection's context and waits until the
 * stream is ready or has failed. After that, OnReadable appends each piece to FSamples, notes
 * pieces that came without data in FHoles, and adds one estimate of frame 0's wall time per piece.
 * The accessors take the connection's lock before reading these vectors, the same lock Start and
 * the destructor hold while they set up or tear down the stream. TSoundProfile copies samples,
 * splits them into fixed windows, merges adjacent loud windows into runs, and computes RMS and
 * frequency over frame ranges.
 */
#include "TSinkRecorder.h"

#include "TPulseConnection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

double WallNowMs() {
    using namespace std::chrono;
    // Microseconds divided by 1000 keep sub-millisecond precision in the double.
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

} // namespace

TSinkRecorder::TSinkRecorder() : FConnection(std::make_unique<TPulseConnection>("velto-test-recorder")) {}

// The read callback is cleared under the lock before the disconnect, so OnReadable is not left
// pointing at a recorder being destroyed.
TSinkRecorder::~TSinkRecorder() {
    TPulseConnection::TLock lock(*FConnection);
    if (FStream != nullptr) {
        pa_stream_set_read_callback(FStream, nullptr, nullptr);
        pa_stream_disconnect(FStream);
        pa_stream_unref(FStream);
    }
}

bool TSinkRecorder::Start(const char* source, const QByteArray& server, bool keepAwake) {
    // A named server replaces the constructor's default connection, before any lock is taken on
    // it.
    if (!server.isEmpty())
        FConnection = std::make_unique<TPulseConnection>("velto-test-recorder", server);
    TPulseConnection::TLock lock(*FConnection);
    if (!FConnection->EnsureConnected()) {
        return false;
    }
    // Signed 16-bit little-endian samples, two channels: this is the layout that every size/2
    // frame count below relies on.
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
    FStream = pa_stream_new(FConnection->Context(), "monitor", &format, nullptr);
    pa_stream_set_read_callback(FStream, OnReadable, this);
    pa_stream_set_state_callback(
        FStream, [](pa_stream*, void* c) { static_cast<TPulseConnection*>(c)->Signal(); }, FConnection.get());
    pa_buffer_attr attr;
    // Filling with 0xff sets every field to (uint32_t)-1, which PulseAudio reads as "server
    // default"; only fragsize is overridden.
    std::memset(&attr, 0xff, sizeof attr);
    // 10 ms of this format is 441 frames, or 1764 bytes, so pieces come often enough to time
    // frames closely.
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &format));
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | (keepAwake ? PA_STREAM_NOFLAGS : PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND));
    if (pa_stream_connect_record(FStream, source, &attr, flags) < 0) {
        return false;
    }
    pa_stream* stream = FStream;
    // Waits until the stream is ready or in a bad state, and succeeds only when the final state is
    // ready.
    return FConnection->Wait([stream] {
        return pa_stream_get_state(stream) == PA_STREAM_READY || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
    }) && pa_stream_get_state(stream) == PA_STREAM_READY;
}

void TSinkRecorder::OnReadable(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<TSinkRecorder*>(data);
    const void* chunk = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &chunk, &size) == 0 && size > 0) {
        const qsizetype old = self->FSamples.size();
        // A hole in the recording (no data) stands for time that passed: it stays silence.
        self->FSamples.resize(old + qsizetype(size / sizeof(qint16)), 0);
        if (chunk != nullptr) {
            std::memcpy(self->FSamples.data() + old, chunk, size - size % sizeof(qint16));
        } else {
            // The hole is kept in frames: with 1000 samples already held and 1764 bytes missing,
            // it is [500, 941).
            self->FHoles.append({old / 2, self->FSamples.size() / 2});
        }
        pa_stream_drop(stream);
        // Arrival time less the length of everything received so far. For example, 88200 samples
        // is 44100 frames, or 1000 ms, so a piece arriving at T gives T − 1000.
        self->FFrameZeroMs.append(WallNowMs() - double(self->FSamples.size() / 2) * 1000.0 / kRate);
    }
}

qint64 TSinkRecorder::Frames() const {
    TPulseConnection::TLock lock(*FConnection);
    return FSamples.size() / 2;
}

double TSinkRecorder::WallMsOfFrame(qint64 frame) const {
    // The estimates are copied under the lock and sorted outside it, so the callback is not held
    // up.
    QVector<double> zeros;
    {
        TPulseConnection::TLock lock(*FConnection);
        zeros = FFrameZeroMs;
    }
    if (zeros.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    // Most pieces come at one phase of the sink's rendering, a few well before it (a pipe sink now and then runs
    // 10 ms ahead), a few late (a busy machine): the tenth percentile stands for the usual phase.
    const auto at = zeros.begin() + zeros.size() / 10;
    std::nth_element(zeros.begin(), at, zeros.end());
    // Frame 4410 adds 100 ms to the estimate of frame 0.
    return *at + double(frame) * 1000.0 / kRate;
}

QVector<std::pair<qint64, qint64>> TSinkRecorder::Holes() const {
    TPulseConnection::TLock lock(*FConnection);
    return FHoles;
}

QVector<qint16> TSinkRecorder::Samples(qint64 from) const {
    TPulseConnection::TLock lock(*FConnection);
    // Frames are doubled to give a sample index.
    return FSamples.mid(from * 2);
}

TSoundProfile::TSoundProfile(const QVector<qint16>& samples) : FSamples(samples) {
    const qint64 frames = samples.size() / 2;
    // Windows of 220 frames; a partial window at the end is ignored.
    for (qint64 start = 0; start + kWindowFrames <= frames; start += kWindowFrames) {
        int peak = 0;
        // The peak is taken over both interleaved channels.
        for (qint64 i = start * 2; i < (start + kWindowFrames) * 2; ++i) {
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        if (peak < kThreshold) {
            continue;
        }
        // A loud window that starts where the last run ends extends that run; a silent window in
        // between starts a new one.
        if (!FRuns.isEmpty() && FRuns.last().Last == start) {
            FRuns.last().Last = start + kWindowFrames;
        } else {
            FRuns.append({start, start + kWindowFrames});
        }
    }
}

qint64 TSoundProfile::SoundingFrames() const {
    qint64 total = 0;
    for (const TRun& run : FRuns) {
        total += run.Last - run.First;
    }
    return total;
}

double TSoundProfile::Rms(int channel, qint64 from, qint64 to) const {
    double sum = 0;
    for (qint64 i = from; i < to; ++i) {
        const double s = FSamples[i * 2 + channel];
        sum += s * s;
    }
    // An empty range returns 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

double TSoundProfile::Frequency(int channel, qint64 from, qint64 to) const {
    qint64 first = -1;
    qint64 last = -1;
    int crossings = 0;
    // Only rising crossings count, from negative to zero or above; the first one only marks where
    // counting starts.
    for (qint64 i = from + 1; i < to; ++i) {
        if (FSamples[(i - 1) * 2 + channel] < 0 && FSamples[i * 2 + channel] >= 0) {
            if (first < 0) {
                first = i;
            } else {
                ++crossings;
            }
            last = i;
        }
    }
    // Cycles per frame between the first and last crossing: 10 cycles over 1000 frames gives 441
    // Hz. Fewer than two crossings give 0.
    return crossings > 0 ? crossings * double(TSinkRecorder::kRate) / double(last - first) : 0;
}

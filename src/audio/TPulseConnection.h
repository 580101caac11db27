#pragma once

#include <QByteArray>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

// One client connection to the sound server, served by its own PulseAudio thread.
// Callers on other threads take TLock around every use of the context or of its streams.
class TPulseConnection {
public:
    // Nothing normal waits this long; it only bounds the wait for a server that accepts but does not answer.
    static constexpr std::chrono::milliseconds kTimeout{300};

    // An empty server means the session's own (PULSE_SERVER or the default).
    explicit TPulseConnection(const char* clientName, QByteArray server = {});
    ~TPulseConnection();
    TPulseConnection(const TPulseConnection&) = delete;
    TPulseConnection& operator=(const TPulseConnection&) = delete;

    class TLock {
    public:
        explicit TLock(TPulseConnection& connection) : FMainloop(connection.FMainloop) {
            pa_threaded_mainloop_lock(FMainloop);
        }
        ~TLock() { pa_threaded_mainloop_unlock(FMainloop); }
        TLock(const TLock&) = delete;
        TLock& operator=(const TLock&) = delete;

    private:
        pa_threaded_mainloop* FMainloop;
    };

    // With the lock held: connects when not connected; false when no server answers.
    bool EnsureConnected();
    pa_context* Context() const { return FContext; }
    pa_threaded_mainloop* Mainloop() const { return FMainloop; }

    // With the lock held: waits until done() holds, at most kTimeout; returns done().
    // Callbacks that change what done() looks at must call Signal().
    bool Wait(const std::function<bool()>& done);
    // With the lock held: waits for the operation to end and releases it; false on timeout.
    bool Finish(pa_operation* operation);
    void Signal() { pa_threaded_mainloop_signal(FMainloop, 0); }

private:
    void Disconnect();

    pa_threaded_mainloop* FMainloop = nullptr;
    pa_context* FContext = nullptr;
    const char* FClientName;
    QByteArray FServer;
};

/*
 * Keeps one PulseAudio client context on a threaded mainloop that the constructor starts and the
 * destructor stops. EnsureConnected makes a new context whenever the current one is not ready.
 * Wait and Finish block the caller on the mainloop's condition until Signal from a callback or a
 * one-shot timer wakes it, so no wait lasts much beyond kTimeout. Apart from construction and
 * destruction, callers hold TLock.
 */
#include "TPulseConnection.h"

#include <utility>

namespace {

// Lives on the waiting thread's stack; the timer callback sets Fired on the mainloop thread, and
// the wait loop reads it.
struct TTimer {
    TPulseConnection* Connection;
    bool Fired = false;
};

} // namespace

TPulseConnection::TPulseConnection(const char* clientName, QByteArray server)
    : FClientName(clientName), FServer(std::move(server)) {
    FMainloop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(FMainloop, "velto-pulse");
    pa_threaded_mainloop_start(FMainloop);
}

TPulseConnection::~TPulseConnection() {
    {
        // The context is torn down under the lock while the loop still runs; stopping the loop
        // needs the lock released.
        TLock lock(*this);
        Disconnect();
    }
    pa_threaded_mainloop_stop(FMainloop);
    pa_threaded_mainloop_free(FMainloop);
}

void TPulseConnection::Disconnect() {
    if (FContext == nullptr) {
        return;
    }
    // Cleared first so the state changes of the disconnect no longer call Signal on this object.
    pa_context_set_state_callback(FContext, nullptr, nullptr);
    pa_context_disconnect(FContext);
    pa_context_unref(FContext);
    FContext = nullptr;
}

bool TPulseConnection::EnsureConnected() {
    if (FContext != nullptr && pa_context_get_state(FContext) == PA_CONTEXT_READY) {
        return true;
    }
    // A context that failed once stays failed; a server that came back needs a new one.
    Disconnect();
    FContext = pa_context_new(pa_threaded_mainloop_get_api(FMainloop), FClientName);
    if (FContext == nullptr) {
        return false;
    }
    pa_context_set_state_callback(
        FContext, [](pa_context*, void* self) { static_cast<TPulseConnection*>(self)->Signal(); }, this);
    // No autospawn: starting a daemon would hold the caller far longer than a few milliseconds.
    if (pa_context_connect(FContext, FServer.isEmpty() ? nullptr : FServer.constData(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        Disconnect();
        return false;
    }
    // Ends on READY or on any failed or terminated state: a refused connection reaches FAILED,
    // counts as settled, then is dropped below.
    const bool settled = Wait([this] {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)) ||
               pa_context_get_state(FContext) == PA_CONTEXT_READY;
    });
    if (!settled || pa_context_get_state(FContext) != PA_CONTEXT_READY) {
        Disconnect();
        return false;
    }
    return true;
}

bool TPulseConnection::Wait(const std::function<bool()>& done) {
    if (done()) {
        return true;
    }
    TTimer timer{this};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(FMainloop);
    timeval when{};
    // kTimeout of 300 ms is added as 300000 µs to the current time.
    pa_timeval_add(pa_gettimeofday(&when), std::chrono::microseconds(kTimeout).count());
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* t = static_cast<TTimer*>(data);
            t->Fired = true;
            t->Connection->Signal();
        },
        &timer);
    while (!done() && !timer.Fired) {
        // Releases the lock while waiting so callbacks can run; the loop re-checks because a
        // wake-up may come from another signal.
        pa_threaded_mainloop_wait(FMainloop);
    }
    // Freed before return because its data points at the stack's timer.
    api->time_free(event);
    return done();
}

bool TPulseConnection::Finish(pa_operation* operation) {
    // A request that could not be sent counts as not finished.
    if (operation == nullptr) {
        return false;
    }
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<TPulseConnection*>(self)->Signal(); }, this);
    const bool ended = Wait([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    if (!ended) {
        // Cancelled so its callbacks no longer run after this wait gives up.
        pa_operation_cancel(operation);
    }
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return ended;
}

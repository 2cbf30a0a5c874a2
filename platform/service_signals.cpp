/*
 * Turns asynchronous signals into ordinary calls by way of a process-wide pipe. The constructor
 * claims the pipe and installs one handler that feeds it; Dispatch drains it and runs the matching
 * callbacks in the caller's thread. Pipe and saved dispositions are globals because a signal
 * handler receives no object pointer, which is why only one instance may exist at a time.
 */
#include "platform/service_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>

#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"

namespace nv {

namespace {

// The self-pipe: the handler only writes the signal number, which is async-signal-safe.
int gPipe[2] = {-1, -1};
std::atomic<bool> gActive{false};
std::map<int, struct sigaction> gPrevious;

extern "C" void OnSignal(int sig) {
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);  // a full pipe already holds a wake-up
    errno = saved;
}

}  // namespace

ServiceSignals::ServiceSignals(Handlers handlers) : handlers_(std::move(handlers)) {
    bool expected = false;
    if (!gActive.compare_exchange_strong(expected, true)) throw Exception("Service signals are already caught");
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and Dispatch's read
    // returns once the pipe is empty.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gActive = false;
        throw Exception("Cannot catch service signals: " + SystemErrorText(errno));
    }
    std::map<int, bool> wanted = {{SIGTERM, bool(handlers_.stop)},    {SIGINT, bool(handlers_.stop)},
                                  {SIGUSR1, bool(handlers_.pause)},   {SIGUSR2, bool(handlers_.resume)},
                                  {SIGHUP, bool(handlers_.hangup)}};
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const auto& [sig, on] : wanted) {
        if (!on) continue;
        struct sigaction old {};
        ::sigaction(sig, &action, &old);
        gPrevious[sig] = old;
    }
}

ServiceSignals::~ServiceSignals() {
    // Dispositions go back before the pipe closes, or a late signal would write to a closed
    // descriptor.
    for (const auto& [sig, old] : gPrevious) ::sigaction(sig, &old, nullptr);
    gPrevious.clear();
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
    gActive = false;
}

int ServiceSignals::Fd() const { return gPipe[0]; }

int ServiceSignals::Dispatch() {
    int ran = 0;
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(gPipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // One byte is one signal: SIGTERM then SIGHUP arrive as 15, 1, so stop runs before hangup
        // and the result is 2.
        for (ssize_t i = 0; i < n; ++i) {
            const std::function<void()>* handler = nullptr;
            switch (buf[i]) {
                case SIGTERM:
                case SIGINT: handler = &handlers_.stop; break;
                case SIGUSR1: handler = &handlers_.pause; break;
                case SIGUSR2: handler = &handlers_.resume; break;
                case SIGHUP: handler = &handlers_.hangup; break;
                default: break;
            }
            if (handler && *handler) {
                (*handler)();
                ++ran;
            }
        }
    }
    return ran;
}

int ServiceSignals::WaitAndDispatch(int timeoutMs) {
    pollfd p{gPipe[0], POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    // A timeout and a failed poll both give 0.
    return rc > 0 ? Dispatch() : 0;
}

}  // namespace nv

#include "platform/stop_signal.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/service_signals.h"

namespace nv {
namespace {

std::atomic<bool> gStopRequested{false};

// How long the program's own close may keep an event loop of its own running (a save that shows its
// progress) before that loop is ended.
constexpr std::chrono::milliseconds kGrace{2000};
constexpr int kSweepIntervalMs = 100;

// Ends the process as sig does by default (SIGTERM, SIGINT: it terminates), from any thread.
[[noreturn]] void EndAsBySignal(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::kill(::getpid(), sig);
    // Delivered to this thread or another at once; should nothing take it, the end all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::_exit(128 + sig);
}

}  // namespace

struct StopSignal::Impl {
    std::function<void()> close;
    bool requested = false;
    bool closePending = false;
    bool closeRan = false;
    bool inClose = false;
    std::chrono::steady_clock::time_point closedAt;
    QObject context;  // calls still queued when the object goes are dropped with it
    QTimer sweep;
    std::unique_ptr<ServiceSignals> caught;
    std::unique_ptr<QSocketNotifier> notifier;  // declared after caught: gone before the pipe closes
    // The watch over a stop nothing takes (EndUnheededStopAfter): set by the main thread, seen by the
    // watch's thread, which the wake pipe ends.
    std::atomic<bool> taken{false};
    int wake[2] = {-1, -1};
    // Told when the main thread takes a stop: it may read the signal's byte before the watch sees it.
    int told[2] = {-1, -1};
    std::thread watch;

    void OnStop() {
        taken = true;
        if (told[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] ssize_t n = ::write(told[1], &byte, 1);
        }
        gStopRequested = true;
        requested = true;
        QueueClose();
        if (!sweep.isActive()) sweep.start(kSweepIntervalMs);
    }

    // Queued behind what was posted before the stop (a hand-over the program took is finished first),
    // and run by whichever event loop runs next: a box's, or the main one.
    void QueueClose() {
        if (closePending) return;
        closePending = true;
        QMetaObject::invokeMethod(&context, [this] { RunClose(); }, Qt::QueuedConnection);
    }

    void RunClose() {
        closePending = false;
        closedAt = std::chrono::steady_clock::now();
        if (close && !closeRan) {
            closeRan = true;
            inClose = true;
            try {
                close();
            } catch (const std::exception&) {
                // The program ends all the same; what its close could not do is its own to report.
            }
            inClose = false;
        }
        QCoreApplication::exit(0);
    }

    // Whether the wake pipe ended the watch before the time given.
    bool Woken(std::chrono::steady_clock::time_point until) const {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{wake[0], POLLIN, 0};
            const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc > 0) return true;
            if (rc < 0 && errno != EINTR) return false;
        }
    }

    // The watch's thread: waits for a signal to arrive in the pipe; gives the main thread `within` to
    // take it, and the close then `within` plus its grace to end the program; else ends the process.
    void Watch(std::chrono::milliseconds within) {
        const int signalFd = caught->Fd();
        for (;;) {
            pollfd p[3] = {{signalFd, POLLIN, 0}, {wake[0], POLLIN, 0}, {told[0], POLLIN, 0}};
            const int rc = ::poll(p, 3, -1);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0 || p[1].revents != 0) return;
            if ((p[0].revents & POLLIN) == 0 && (p[2].revents & POLLIN) == 0) return;
            const auto arrived = std::chrono::steady_clock::now();
            // Taken when the event loop dispatched it; looked at in small steps so the end comes soon.
            while (!taken) {
                if (std::chrono::steady_clock::now() - arrived >= within) {
                    unsigned char sig = SIGTERM;
                    // Which of the two arrived; the main thread, held, reads nothing of the pipe meanwhile.
                    if (::read(signalFd, &sig, 1) != 1 || (sig != SIGTERM && sig != SIGINT)) sig = SIGTERM;
                    if (!taken) EndAsBySignal(sig);
                    break;
                }
                pollfd w{wake[0], POLLIN, 0};
                if (::poll(&w, 1, 10) > 0) return;
            }
            if (Woken(arrived + within + kGrace)) return;
            EndAsBySignal(SIGTERM);
        }
    }

    // An event loop running after the close: one the start-up went on to after the stop, or a dialog
    // opened past the prompt. A loop of the close itself (a save showing its progress) gets its time.
    void Sweep() {
        if (closePending) return;  // the close still to come ends the loops itself
        if (inClose && std::chrono::steady_clock::now() - closedAt < kGrace) return;
        QCoreApplication::exit(0);
    }
};

StopSignal::StopSignal(std::function<void()> close) : impl_(std::make_unique<Impl>()) {
    impl_->close = std::move(close);
    Impl* impl = impl_.get();
    impl_->caught = std::make_unique<ServiceSignals>(ServiceSignals::Handlers{[impl] { impl->OnStop(); }, {}, {}, {}});
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->caught->Fd(), QSocketNotifier::Read);
    ServiceSignals* caught = impl_->caught.get();
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, &impl_->context, [caught] { caught->Dispatch(); });
    QObject::connect(&impl_->sweep, &QTimer::timeout, &impl_->context, [impl] { impl->Sweep(); });
}

StopSignal::~StopSignal() {
    if (impl_->watch.joinable()) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(impl_->wake[1], &byte, 1);
        impl_->watch.join();
    }
    for (int* pipe : {impl_->wake, impl_->told})
        for (int i : {0, 1})
            if (pipe[i] >= 0) ::close(pipe[i]);
}

void StopSignal::EndUnheededStopAfter(std::chrono::milliseconds within) {
    if (impl_->watch.joinable() || ::pipe2(impl_->wake, O_CLOEXEC) != 0) return;
    if (::pipe2(impl_->told, O_CLOEXEC | O_NONBLOCK) != 0) impl_->told[0] = impl_->told[1] = -1;
    // The thread takes no signal: each goes to the program's own handling, as before.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        impl_->watch = std::thread([impl = impl_.get(), within] { impl->Watch(within); });
    } catch (const std::system_error&) {
        // No thread to spare: the stop is handled as before.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StopSignal::SetClose(std::function<void()> close) {
    impl_->close = std::move(close);
    impl_->closeRan = false;
    if (impl_->requested) impl_->QueueClose();
}

bool StopSignal::Requested() const { return impl_->requested; }

int StopSignal::Fd() const { return impl_->caught->Fd(); }

bool StopRequested() { return gStopRequested; }

}  // namespace nv

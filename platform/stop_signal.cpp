#include "platform/stop_signal.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <chrono>

#include "platform/service_signals.h"

namespace nv {
namespace {

std::atomic<bool> gStopRequested{false};

// How long the program's own close may keep an event loop of its own running (a save that shows its
// progress) before that loop is ended.
constexpr std::chrono::milliseconds kGrace{2000};
constexpr int kSweepIntervalMs = 100;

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

    void OnStop() {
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

StopSignal::~StopSignal() = default;

void StopSignal::SetClose(std::function<void()> close) {
    impl_->close = std::move(close);
    impl_->closeRan = false;
    if (impl_->requested) impl_->QueueClose();
}

bool StopSignal::Requested() const { return impl_->requested; }

int StopSignal::Fd() const { return impl_->caught->Fd(); }

bool StopRequested() { return gStopRequested; }

}  // namespace nv

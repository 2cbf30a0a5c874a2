#pragma once
// The signals a service is driven by, turned into calls made where the program chooses (its main
// thread), never inside a signal handler: SIGTERM and SIGINT ask it to stop, SIGUSR1 to pause,
// SIGUSR2 to continue, SIGHUP to reread (each only when a handler is given).
#include <functional>

namespace nv {

class ServiceSignals {
public:
    struct Handlers {
        std::function<void()> stop;     // SIGTERM, SIGINT
        std::function<void()> pause;    // SIGUSR1
        std::function<void()> resume;   // SIGUSR2
        std::function<void()> hangup;   // SIGHUP
    };

    // Catches the signals that have a handler; one object at a time (a second throws nv::Exception).
    explicit ServiceSignals(Handlers handlers);
    // Gives the signals back their former dispositions.
    ~ServiceSignals();
    ServiceSignals(const ServiceSignals&) = delete;
    ServiceSignals& operator=(const ServiceSignals&) = delete;

    // Readable while signals wait to be dispatched: for the event loop's socket notifier.
    int Fd() const;
    // Runs the handlers of the signals that arrived, in arrival order; returns how many ran.
    int Dispatch();
    // Waits at most timeoutMs (-1: without end) for a signal, then dispatches; returns how many ran.
    int WaitAndDispatch(int timeoutMs);

private:
    Handlers handlers_;
};

}  // namespace nv

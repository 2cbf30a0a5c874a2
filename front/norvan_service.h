#pragma once
// The monitor as the service "NorvanService": the service's life-cycle handlers, which write their event
// and call the main controller. systemd drives them through signals: SIGTERM (and SIGINT) stop, SIGUSR1
// pauses and SIGUSR2 continues, since systemd has no pause or continue of its own. A stop while the
// computer shuts down is the shutdown handler's (start-up asks the system which it is).
#include <functional>

namespace nv {

class TMainForm;

class TNorvanService {
public:
    explicit TNorvanService(TMainForm& form) : form_(form) {}

    // Set to the controller's ServiceStopRequest by start-up.
    std::function<void()> OnStopRequest;

    void ServiceCreate() {}
    void ServiceStart();
    void ServiceStop();
    void ServicePause();
    void ServiceContinue();
    void ServiceShutdown();

private:
    TMainForm& form_;
};

}  // namespace nv

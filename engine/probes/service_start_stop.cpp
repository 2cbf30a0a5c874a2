#include <chrono>
#include <thread>

#include "engine/probes/service_query.h"

namespace nv {
namespace {

constexpr int kMaxPolls = 60;

// The reason an operation was refused; the manager's own texts are whole sentences already.
std::string Reason(const std::exception& e) { return e.what(); }

// Polls the state once a second (sleep first) until it is wanted; false after kMaxPolls polls.
bool WaitForState(ServiceControl& control, const std::string& service, int wanted, const SleepFunction& sleep) {
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        sleep(1000);
        try {
            const ServiceStatus s = control.Query(service);
            // A unit that left the manager while stopping has stopped.
            if (s.state == wanted || (!s.exists && wanted == SERVICE_STOPPED)) return true;
        } catch (const EServiceError&) {
            // A query that fails now and then is not the end of the wait.
        }
    }
    return false;
}

}  // namespace

bool StartStopService(const std::string& computer, const std::string& service, std::string& error, bool wait,
                      int mode, const SleepFunction& sleepFn) {
    error.clear();
    if (!LoadServiceApi()) {
        error = "Cannot restart service. advapi32.dll wasn`t loaded";
        return false;
    }
    const SleepFunction sleep =
        sleepFn ? sleepFn : [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const std::string quoted = "\"" + service + "\". ";
    std::unique_ptr<ServiceControl> control;
    try {
        control = ServiceControlFor(computer);
        const ServiceStatus status = control->Query(service);
        if (!status.exists) {
            error = "Cannot open service " + quoted + "The specified service does not exist as an installed service.";
            return false;
        }
    } catch (const EServiceManagerError& e) {
        error = "Cannot connect to the Service Control Manager. " + Reason(e);
        return false;
    } catch (const EServiceError& e) {
        error = "Cannot open service " + quoted + Reason(e);
        return false;
    }

    bool result = false;
    if (mode == ssmStop || mode == ssmRestart) {
        try {
            control->Stop(service);
            result = true;
            if ((wait || mode == ssmRestart) && !WaitForState(*control, service, SERVICE_STOPPED, sleep)) {
                error = "Cannot stop service " + quoted + "Timeout (60 sec) expired";
                result = false;
            }
        } catch (const EServiceError& e) {
            error = "Cannot stop service " + quoted + Reason(e);
        }
    }
    if (mode == ssmRestart) error.clear();
    if (mode == ssmStart || mode == ssmRestart) {
        result = false;
        try {
            control->Start(service);
            if (!wait || WaitForState(*control, service, SERVICE_RUNNING, sleep)) {
                result = true;
            } else {
                error = "Cannot start service " + quoted + "Timeout (60 sec) expired";
            }
        } catch (const EServiceError& e) {
            error = "Cannot start service " + quoted + Reason(e);
        }
    }
    return result;
}

}  // namespace nv

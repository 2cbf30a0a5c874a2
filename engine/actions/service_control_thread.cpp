// Stopping, starting and restarting a service in a worker thread, through the service manager of the
// computer (systemd over the bus; another computer's over ssh).
#include <exception>

#include "engine/actions/action_threads.h"
#include "engine/cycle/service_logon.h"
#include "engine/probes/service_query.h"
#include "platform/service.h"

namespace nv {

namespace {
constexpr int kStopPolls = 60;
}  // namespace

TRestServiceThread::TRestServiceThread(std::string computer, std::string service, std::string parameters,
                                       uint8_t mode, std::string user, std::string password)
    : Computer(std::move(computer)),
      Service(std::move(service)),
      Parameters(std::move(parameters)),
      User(std::move(user)),
      Password(std::move(password)),
      Mode(mode) {
    PollWait = [this](std::chrono::milliseconds time) { return Wait(time); };
}

void TRestServiceThread::Execute() {
    TServiceUserScope asUser(ServiceUser());
    if (!LoadServiceApi()) {
        Pass("Error: Cannot restart service. advapi32.dll wasn`t loaded", true);
        return;
    }
    // The user and password of the action have no use here: another computer's manager is reached over
    // ssh with the service account's keys. The parameters are not passed either: a unit takes none.
    const std::string quoted = "\"" + Service + "\"";
    std::unique_ptr<ServiceControl> control;
    ServiceStatus status;
    try {
        control = ServiceControlFor(Computer);
        status = control->Query(Service);
    } catch (const EServiceManagerError& e) {
        Pass(std::string("Error: Cannot connect to the Service Control Manager. ") + e.what(), true);
        return;
    } catch (const std::exception& e) {
        Pass("Error: Cannot open service " + quoted + ". " + e.what(), true);
        return;
    }
    if (!status.exists) {
        Pass("Error: Cannot open service " + quoted + ". The specified service does not exist as an installed service.",
             true);
        return;
    }
    if (Mode == 0 || Mode == 2) {
        bool stopSent = true;
        try {
            control->Stop(Service);
        } catch (const std::exception& e) {
            stopSent = false;
            Pass("Error: Cannot stop service " + quoted + ". " + e.what(), true);
        }
        if (stopSent) {
            bool stopped = false;
            for (int i = 0; i < kStopPolls && !stopped; ++i) {
                try {
                    stopped = control->Query(Service).state == SERVICE_STOPPED;
                } catch (const std::exception&) {
                    // A status that cannot be read now may be readable at the next poll.
                }
                if (!stopped && PollWait(std::chrono::seconds(1))) return;  // the program is closing
            }
            if (!stopped)
                Pass("Error: Cannot stop service " + quoted + ". Timeout (60 sec) expired", true);
            else if (Mode == 0)
                Pass("Service " + quoted + " stopped", false);
        }
    }
    if (Mode == 1 || Mode == 2) {
        try {
            control->Start(Service);
            Pass("Service " + quoted + (Mode == 1 ? " started" : " restarted"), false);
        } catch (const std::exception& e) {
            Pass("Error: Cannot start service " + quoted + ". " + e.what(), true);
        }
    }
}

void StartServiceControl(const std::string& computer, const std::string& service, const std::string& parameters,
                         uint8_t mode, const std::string& user, const std::string& password) {
    TActionThread::Start(std::make_unique<TRestServiceThread>(computer, service, parameters, mode, user, password));
}

}  // namespace nv

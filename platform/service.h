#pragma once
// Running as a service and controlling services. The service manager is reached only through
// ServiceControl (systemd over D-Bus on this system, a fake in tests); installing writes a unit file.
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

// A service operation that failed; the message is the reason (with the operation's own text first
// where the caller's texts require it).
class EServiceError : public Exception {
public:
    using Exception::Exception;
};

// The service manager itself cannot be reached (no systemd on the computer, no bus, no permission).
class EServiceManagerError : public EServiceError {
public:
    using EServiceError::EServiceError;
};

// Service states by their classic numbers.
enum ServiceStateCode : int {
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
    SERVICE_CONTINUE_PENDING = 5,
    SERVICE_PAUSE_PENDING = 6,
    SERVICE_PAUSED = 7,
};

// One service as the manager lists it.
struct ServiceListEntry {
    std::string name;         // the unit name ("cron.service")
    std::string description;  // the manager's description (empty for a unit never loaded)
    int state = SERVICE_STOPPED;
};

struct ServiceStatus {
    bool exists = false;      // the manager knows the service
    int state = SERVICE_STOPPED;
    std::string activeState;  // the manager's own word ("active", "inactive", "deactivating", ...)
};

class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    // Each throws EServiceManagerError when the manager cannot be reached and EServiceError with the
    // manager's reason when it refuses.
    virtual void Start(const std::string& service) = 0;
    virtual void Stop(const std::string& service) = 0;  // the service receives SIGTERM
    virtual ServiceStatus Query(const std::string& service) = 0;
    // Makes an installed unit start with the computer, or no longer; the manager rereads its units.
    virtual void Enable(const std::string& service) = 0;
    virtual void Disable(const std::string& service) = 0;
    // Every service the manager knows, loaded or only installed, by name. The default has no list.
    virtual std::vector<ServiceListEntry> List();
};

// The systemd unit name of a service name: "NorvanService" -> "NorvanService.service"; a name that
// already ends in ".service" is kept. Throws EServiceError for names systemd does not allow (which also
// keeps "/" and ".." out of the unit file's path).
std::string UnitNameOf(const std::string& service);

// Where units are installed: $NORVANE_UNIT_DIR when set, else /etc/systemd/system.
std::string UnitFolder();

struct ServiceInstallRequest {
    std::string name;                // "NorvanService"
    std::string displayName;         // "Advanced Norvane"
    std::string program;             // full path of the program file
    std::vector<std::string> args;   // {"/service"}
};

// The unit file's text: the display name as description, ExecStart with the program path quoted,
// stop by SIGTERM with a 30-second allowance, wanted by the multi-user target.
std::string UnitFileText(const ServiceInstallRequest& request);

// Writes the unit into UnitFolder() and returns its path. With a control, the unit is then enabled.
// Failures: EServiceError "Cannot create service\r\n" + reason (an existing unit is not overwritten).
std::string InstallService(const ServiceInstallRequest& request, ServiceControl* control = nullptr);

// Stops the service, waits while it is stopping (one second, then once a second at most 20 times),
// disables it and removes its unit file. Failures: "Cannot open Service Control Manager\r\n" + reason,
// "Cannot open service\r\n" + reason, "Cannot stop service", "Cannot delete service\r\n" + reason.
// A refused stop (the service was not running) goes on to the removal.
using SleepFunction = std::function<void(int milliseconds)>;
void UninstallService(const std::string& name, ServiceControl& control, const SleepFunction& sleep = {});

}  // namespace nv

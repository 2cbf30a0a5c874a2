#pragma once
// A service manager in memory for tests of code that installs, starts and stops services: the real
// one needs systemd as PID 1, which test machines and containers often lack.
#include <map>
#include <string>
#include <vector>

#include "platform/service.h"

namespace nv {

class FakeServiceControl : public ServiceControl {
public:
    struct Service {
        bool enabled = false;
        int state = SERVICE_STOPPED;
        int stopPendingQueries = 0;  // after a stop, this many queries still report "stopping"
    };
    std::map<std::string, Service> services;  // by unit name
    std::map<std::string, std::string> descriptions;  // by unit name, for List
    std::vector<std::string> calls;           // "Start NorvanService.service", "Stop ...", ...
    bool managerDown = false;                 // every call throws EServiceManagerError
    std::string refusal;                      // when set, Start and Stop throw EServiceError with it

    void Start(const std::string& service) override;
    void Stop(const std::string& service) override;
    ServiceStatus Query(const std::string& service) override;
    void Enable(const std::string& service) override;
    void Disable(const std::string& service) override;
    std::vector<ServiceListEntry> List() override;

private:
    Service& Enter(const char* verb, const std::string& service);
};

}  // namespace nv

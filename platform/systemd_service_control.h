#pragma once
// Service control through systemd's manager over D-Bus (sd-bus). Each call opens its own bus
// connection, so any thread may use one object.
#include <string>
#include <vector>

#include "platform/service.h"

namespace nv {

class SystemdServiceControl : public ServiceControl {
public:
    // computer empty: this computer's system bus; otherwise that computer's, reached over ssh.
    explicit SystemdServiceControl(std::string computer = {});

    void Start(const std::string& service) override;
    void Stop(const std::string& service) override;
    ServiceStatus Query(const std::string& service) override;
    void Enable(const std::string& service) override;
    void Disable(const std::string& service) override;
    std::vector<ServiceListEntry> List() override;

    // The classic state number of a systemd ActiveState word.
    static int StateOfActiveState(const std::string& activeState);

private:
    std::string computer_;
};

}  // namespace nv

#pragma once
// Installing and removing units from any program: the running program's path, a program run and waited
// for, and the service manager that fits the unit folder in use (systemd over D-Bus, or "systemctl
// --root" where no manager runs).
#include <memory>
#include <string>
#include <vector>

#include "platform/service.h"

namespace nv {

// The full path of the running program file.
std::string ProgramFilePath();

// Runs a program (argv[0] looked up in PATH, no shell) and waits; its exit status, -1 when it could not run.
int RunProgramWait(const std::vector<std::string>& argv);

// Installs and removes units where no service manager is running (a machine being prepared, a
// container, a unit folder under another root): enabling and disabling go through "systemctl --root",
// and no service of the folder runs, so a stop is refused and a query finds nothing.
class OfflineServiceControl : public ServiceControl {
public:
    // The root of the unit folder: the part before "/etc/systemd/system"; empty when the folder is not
    // of that form (the unit is then only written, not enabled).
    explicit OfflineServiceControl(std::string unitFolder);
    void Start(const std::string& service) override;
    void Stop(const std::string& service) override;
    ServiceStatus Query(const std::string& service) override;
    void Enable(const std::string& service) override;
    void Disable(const std::string& service) override;

private:
    void Systemctl(const std::string& verb, const std::string& service);
    std::string root_;
    bool usable_ = false;
};

// The manager for the unit folder in use: systemd over D-Bus when it runs and the folder is the
// system's own, else the offline control.
std::unique_ptr<ServiceControl> ServiceControlForUnits();

}  // namespace nv

/*
 * Installs or removes the monitor's systemd unit and reports the outcome. Each function obtains a
 * unit control, makes one platform call with it, and turns a std::exception into an error message
 * and exit code 1, while success gives 0.
 */
#include "front/service_install.h"

#include "core/base/prompt.h"
#include "front/app_state.h"

namespace nv {

int RunInstallService() {
    const std::string display = kServiceDisplayName;
    try {
        ServiceInstallRequest r;
        r.name = kServiceName;
        r.displayName = display;
        r.program = ProgramFilePath();
        r.args = {"/service"};
        auto control = ServiceControlForUnits();
        // Only the raw pointer is passed, so control keeps ownership and has to live until the
        // call returns.
        InstallService(r, control.get());
        CurrentPrompt().ShowMessage("Service \"" + display + "\" installed");
        return 0;
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(std::string("Error: ") + e.what());
        return 1;
    }
}

int RunUninstallService() {
    const std::string display = kServiceDisplayName;
    try {
        auto control = ServiceControlForUnits();
        UninstallService(kServiceName, *control);
        CurrentPrompt().ShowMessage("Service \"" + display + "\" uninstalled");
        return 0;
    } catch (const std::exception& e) {
        CurrentPrompt().ShowMessage(std::string("Error: ") + e.what());
        return 1;
    }
}

}  // namespace nv

#pragma once
// The install and uninstall modes of the monitor program: the service "NorvanService" ("Advanced
// Norvane") as a systemd unit running "<program> /service".
#include <memory>
#include <string>
#include <vector>

#include "platform/service.h"
#include "platform/unit_service_control.h"

namespace nv {

// The two modes; each shows its result through the prompt and returns the process's exit code.
int RunInstallService();
int RunUninstallService();

}  // namespace nv

#pragma once
// Logging off, rebooting and shutting down through the login manager (logind) over the system bus, on
// this computer or on another one reached over ssh. Each call opens its own bus connection, so any
// thread may call.
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

// The login manager refused or could not be reached; the message is its reason.
class EPowerError : public Exception {
public:
    using Exception::Exception;
};

enum class TPowerMethod { LogOff, Reboot, Shutdown, PowerOff };

// computer empty (or naming this computer): the system bus here (a bus named in
// DBUS_SYSTEM_BUS_ADDRESS is used as it is); otherwise that computer's, over ssh.
//
// LogOff ends the login session this process belongs to. Reboot, Shutdown and PowerOff ask logind to
// restart or to power the computer off (a shutdown powers off too: nothing here can halt without
// power-off). Without force, a blocking "shutdown" inhibitor held by any program stops the request
// with the inhibitor's who and why; with force, inhibitors do not hold it. Throws EPowerError.
void LogindPowerAction(const std::string& computer, TPowerMethod method, bool force);

// Shuts the computer down (or restarts it when reboot is set) after the given seconds, with message
// sent to the logged-in users as the wall message first; 0 seconds acts at once. Throws EPowerError.
void LogindScheduleShutdown(const std::string& computer, const std::string& message, int seconds, bool force,
                            bool reboot);

// Whether this computer is shutting down (or restarting): logind prepares for a shutdown (it has sent
// PrepareForShutdown and holds PreparingForShutdown true until the power goes), or the service manager's
// state is "stopping". Asked over the system bus (the one DBUS_SYSTEM_BUS_ADDRESS names, when set) within
// about a second from the call, the connection and its authentication included; false when neither
// answers by then, so a stop whose cause cannot be learnt is a plain stop.
bool SystemShuttingDown();

}  // namespace nv

#pragma once
// Whether a service answers, the list of services with their types and states, and the texts of both,
// on this computer or another one. The service manager is reached through a ServiceControl: systemd
// over D-Bus, another computer's over ssh.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/service.h"

namespace nv {

// The error numbers the service test and the editors see.
constexpr int kServiceErrorNotFound = 1060;   // the manager does not know the service
constexpr int kServiceErrorNotActive = 1062;  // the service is not running
constexpr int kServiceErrorNoManager = 1722;  // the manager of that computer cannot be reached

// The control for a computer (empty: this one). The program uses systemd's manager; tests swap in a
// fake with SetServiceControlFactory and put the default back with an empty function.
using ServiceControlFactory = std::function<std::unique_ptr<ServiceControl>(const std::string& computer)>;
void SetServiceControlFactory(ServiceControlFactory factory);
std::unique_ptr<ServiceControl> ServiceControlFor(const std::string& computer);

// Whether the service interface can be used. The manager's client library is part of the program, so
// this is true; kept so that callers check before each use as they would for a library bound late.
bool LoadServiceApi();

// 0 when the service is running; otherwise an error number. managerOpened tells whether the manager
// of the computer answered (1060 and 1062 come with it set).
int InterrogateService(const std::string& computer, const std::string& service, bool& managerOpened);

// One line per service into lines (cleared first; may be null): the name, then a tab and the type text
// (flag 2), a tab and the state text (flag 4), a tab and the display name (flag 8). 0 or an error number.
int EnumServices(const std::string& computer, std::vector<std::string>* lines, int flags);

std::string ServiceStateText(int state);
std::string ServiceTypeText(int type);
// The reason of the last failed InterrogateService or EnumServices in this thread.
std::string ServiceLastErrorText();

// The service windows' view of one service. 0 with status filled, or an error number: 1060 when the
// manager does not know the service, 1722 when the manager cannot be reached; the reason of an error
// is then ServiceLastErrorText(). Throws EServiceError "advapi32.dll wasn`t loaded" without the
// service interface.
int GetServiceStatus(const std::string& computer, const std::string& service, ServiceStatus& status);

enum TStartStopMode : int { ssmStop = 0, ssmStart = 1, ssmRestart = 2 };

// Stops, starts or restarts a service through the manager of the computer. With wait (and always for
// a restart's stop) the state is polled once a second, sleep first, at most 60 times, until it is
// stopped or running. False with error set to the reason ("Cannot stop service \"<name>\". ..."),
// true otherwise; error is empty then. sleep defaults to a real one-second wait.
bool StartStopService(const std::string& computer, const std::string& service, std::string& error, bool wait,
                      int mode, const SleepFunction& sleep = {});

}  // namespace nv

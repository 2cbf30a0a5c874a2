/*
 * Answers questions about services through a ServiceControl made anew for each request: whether
 * one runs, what status it has, which ones exist. Failures reported by the manager become error
 * numbers here, and their text goes to a per-thread variable that ServiceLastErrorText hands out.
 * A caller therefore reads the text in the same thread, before its next query clears it. The
 * factory is the one piece of state shared between threads and has its own lock.
 */
#include "engine/probes/service_query.h"

#include <mutex>

#include "platform/systemd_service_control.h"

namespace nv {

namespace {

std::mutex factoryLock;
ServiceControlFactory factory;
thread_local std::string lastError;

int Fail(int code, const std::string& reason) {
    lastError = reason;
    return code;
}

// Every service here is a program of its own under the manager.
constexpr int kOwnProcessType = 16;

}  // namespace

void SetServiceControlFactory(ServiceControlFactory f) {
    std::lock_guard<std::mutex> lock(factoryLock);
    factory = std::move(f);
}

// The factory runs with factoryLock held, so it must not call SetServiceControlFactory or this
// function: the mutex is not recursive.
std::unique_ptr<ServiceControl> ServiceControlFor(const std::string& computer) {
    {
        std::lock_guard<std::mutex> lock(factoryLock);
        if (factory) return factory(computer);
    }
    return std::make_unique<SystemdServiceControl>(computer);
}

bool LoadServiceApi() { return true; }

int InterrogateService(const std::string& computer, const std::string& service, bool& managerOpened) {
    managerOpened = false;
    lastError.clear();
    try {
        auto control = ServiceControlFor(computer);
        ServiceStatus status;
        try {
            status = control->Query(service);
        } catch (const EServiceManagerError&) {
            // Goes on to the outer handler, which also covers a failure while the control is made,
            // so both give 1722 with managerOpened still false.
            throw;
        } catch (const EServiceError& e) {
            // The manager answered and refused the name.
            managerOpened = true;
            return Fail(kServiceErrorNotFound, e.what());
        }
        managerOpened = true;
        if (!status.exists) return Fail(kServiceErrorNotFound, "The specified service does not exist as an installed service.");
        if (status.state != SERVICE_RUNNING)
            return Fail(kServiceErrorNotActive, "The service has not been started.");
        return 0;
    } catch (const EServiceManagerError& e) {
        return Fail(kServiceErrorNoManager, e.what());
    }
}

// A null lines still queries the manager, so the call can test whether it answers. On an error
// lines keeps its former contents, as it is cleared only after the list has arrived.
int EnumServices(const std::string& computer, std::vector<std::string>* lines, int flags) {
    lastError.clear();
    std::vector<ServiceListEntry> list;
    try {
        list = ServiceControlFor(computer)->List();
    } catch (const EServiceManagerError& e) {
        return Fail(kServiceErrorNoManager, e.what());
    } catch (const EServiceError& e) {
        return Fail(kServiceErrorNoManager, e.what());
    }
    if (!lines) return 0;
    lines->clear();
    for (const auto& s : list) {
        std::string line = s.name;
        // The columns keep this order: flags 6 (2 + 4) for a running "cron" give "cron", "WIN32
        // OWN_PROCESS" and "RUNNING", separated by tabs.
        if (flags & 2) line += "\t" + ServiceTypeText(kOwnProcessType);
        if (flags & 4) line += "\t" + ServiceStateText(s.state);
        if (flags & 8) line += "\t" + s.description;
        lines->push_back(std::move(line));
    }
    return 0;
}

std::string ServiceStateText(int state) {
    switch (state) {
        case 1: return "STOPPED";
        case 2: return "START PENDING";
        case 3: return "STOP PENDING";
        case 4: return "RUNNING";
        case 5: return "CONTINUE PENDING";
        case 6: return "PAUSE PENDING";
        case 7: return "PAUSED";
        default: return "unknown";
    }
}

// Compares the whole value, not single bits: 16 + 256 = 272 gives "unknown".
std::string ServiceTypeText(int type) {
    switch (type) {
        case 1: return "KERNEL DRIVER";
        case 2: return "FILE SYSTEM DRIVER";
        case 4: return "ADAPTER";
        case 8: return "RECOGNIZER DRIVER";
        case 16: return "WIN32 OWN_PROCESS";
        case 32: return "WIN32 SHARE_PROCESS";
        case 256: return "INTERACTIVE PROCESS";
        default: return "unknown";
    }
}

std::string ServiceLastErrorText() { return lastError; }

int GetServiceStatus(const std::string& computer, const std::string& service, ServiceStatus& status) {
    if (!LoadServiceApi()) throw EServiceError("advapi32.dll wasn`t loaded");
    // Reset first, so that a failed query does not leave the caller with the values of an earlier
    // one.
    status = ServiceStatus();
    lastError.clear();
    try {
        status = ServiceControlFor(computer)->Query(service);
    } catch (const EServiceManagerError& e) {
        return Fail(kServiceErrorNoManager, e.what());
    } catch (const EServiceError& e) {
        // The manager answered and refused the name.
        return Fail(kServiceErrorNotFound, e.what());
    }
    // A stopped service is a success here, with its state in status; InterrogateService returns
    // 1062 for it.
    if (!status.exists) return Fail(kServiceErrorNotFound, "The specified service does not exist as an installed service.");
    return 0;
}

}  // namespace nv

/*
 * Imitates a service manager in memory: each operation is logged in calls and changes the recorded
 * state of a unit. Setting managerDown makes operations throw after they are logged, while a
 * refusal text makes only starting and stopping fail.
 */
#include "platform/fake_service_control.h"

namespace nv {

FakeServiceControl::Service& FakeServiceControl::Enter(const char* verb, const std::string& service) {
    const std::string unit = UnitNameOf(service);
    calls.push_back(std::string(verb) + " " + unit);
    if (managerDown) throw EServiceManagerError("systemd is not the service manager of this computer (fake)");
    // Indexing creates a missing unit, so starting, stopping, enabling or disabling an unknown
    // service makes it known from then on.
    return services[unit];
}

void FakeServiceControl::Start(const std::string& service) {
    Service& s = Enter("Start", service);
    // Checked after Enter, so a refused start is still logged and the unit still gets created, but
    // its state stays as it was.
    if (!refusal.empty()) throw EServiceError(refusal);
    s.state = SERVICE_RUNNING;
}

void FakeServiceControl::Stop(const std::string& service) {
    Service& s = Enter("Stop", service);
    if (!refusal.empty()) throw EServiceError(refusal);
    s.state = s.stopPendingQueries > 0 ? SERVICE_STOP_PENDING : SERVICE_STOPPED;
}

ServiceStatus FakeServiceControl::Query(const std::string& service) {
    const bool known = services.count(UnitNameOf(service)) > 0;
    if (!known) {
        // Asking about a service does not install it.
        calls.push_back("Query " + UnitNameOf(service));
        if (managerDown) throw EServiceManagerError("systemd is not the service manager of this computer (fake)");
        return {};
    }
    Service& s = Enter("Query", service);
    // The counter is the number of queries that still answer "stop pending". With 2, the first two
    // queries lower it to 1 and 0 and the third reports stopped. That leaves it at -1, so a later
    // Stop takes effect at once unless the counter is set again.
    if (s.state == SERVICE_STOP_PENDING && s.stopPendingQueries-- <= 0) s.state = SERVICE_STOPPED;
    ServiceStatus status;
    status.exists = known;
    status.state = s.state;
    status.activeState = s.state == SERVICE_RUNNING ? "active" : s.state == SERVICE_STOP_PENDING ? "deactivating" : "inactive";
    return status;
}

void FakeServiceControl::Enable(const std::string& service) { Enter("Enable", service).enabled = true; }

void FakeServiceControl::Disable(const std::string& service) { Enter("Disable", service).enabled = false; }

std::vector<ServiceListEntry> FakeServiceControl::List() {
    calls.push_back("List");
    if (managerDown) throw EServiceManagerError("systemd is not the service manager of this computer (fake)");
    std::vector<ServiceListEntry> list;
    for (const auto& [name, s] : services) {
        // Descriptions are looked up by unit name; a unit without one is listed with an empty
        // text.
        const auto d = descriptions.find(name);
        list.push_back({name, d == descriptions.end() ? std::string() : d->second, s.state});
    }
    return list;
}

}  // namespace nv

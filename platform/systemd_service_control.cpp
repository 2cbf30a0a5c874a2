/*
 * Starts, stops, queries, enables, disables and lists services by calling the systemd manager over
 * D-Bus. Each of these operations works through one BusCall, which owns the connection, the error
 * and the latest reply, and whose Check throws on a negative result. Start and Stop queue a job,
 * Enable and Disable change unit files and then reload the manager, and Query and List read states
 * and map them with StateOfActiveState. Strings read from a reply point into that reply, so they
 * are copied before the next call replaces it.
 */
#include "platform/systemd_service_control.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/base/system_helpers.h"

namespace nv {

namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";

// Owns a bus connection, an error and a reply for one call.
class BusCall {
public:
    explicit BusCall(const std::string& computer) {
        int rc;
        if (computer.empty()) {
            // A system bus named in the environment is used as it is (a private bus of tests or a
            // container); otherwise the bus only has a manager when systemd runs the computer.
            const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
            // sd_booted gives a positive number when systemd runs the computer, 0 when it does not
            // and a negative code on failure; the last two are refused alike.
            if ((!address || !*address) && sd_booted() <= 0)
                throw EServiceManagerError("systemd is not the service manager of this computer (PID 1 is not systemd)");
            rc = sd_bus_open_system(&bus_);
        } else {
            rc = sd_bus_open_system_remote(&bus_, computer.c_str());
        }
        if (rc < 0) throw EServiceManagerError("Cannot connect to the system bus: " + SystemErrorText(-rc));
    }
    ~BusCall() {
        sd_bus_error_free(&error_);
        sd_bus_message_unref(reply_);
        sd_bus_flush_close_unref(bus_);
    }
    BusCall(const BusCall&) = delete;
    BusCall& operator=(const BusCall&) = delete;

    sd_bus* bus() { return bus_; }
    sd_bus_error* error() { return &error_; }
    // Drops the previous reply before sd-bus writes a new one, so one BusCall can serve several
    // calls without leaking. Strings read from the earlier reply are invalid afterwards.
    sd_bus_message** reply() {
        reply_ = sd_bus_message_unref(reply_);
        return &reply_;
    }
    sd_bus_message* lastReply() { return reply_; }

    // Turns a failed call into the manager's reason; a bus that lost the manager is a manager error.
    void Check(int rc) {
        if (rc >= 0) return;
        // The bus's own message is preferred; local failures such as a malformed read leave error_
        // unset and fall back to the errno text. Since a failure throws, later calls on the same
        // object still find error_ empty.
        std::string text = sd_bus_error_is_set(&error_) && error_.message ? error_.message : SystemErrorText(-rc);
        if (sd_bus_error_has_name(&error_, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
            sd_bus_error_has_name(&error_, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
            sd_bus_error_has_name(&error_, SD_BUS_ERROR_NO_SERVER) ||
            // the bus tried to start a manager on demand and could not
            (error_.name && std::strncmp(error_.name, "org.freedesktop.DBus.Error.Spawn.", 33) == 0))
            throw EServiceManagerError(text);
        throw EServiceError(text);
    }

private:
    sd_bus* bus_ = nullptr;
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
    sd_bus_message* reply_ = nullptr;
};

// Returns once the manager has queued the job, not when the service has finished starting or
// stopping, so a Query right after may still report a pending state. The mode "replace" lets the
// new job displace a conflicting one already queued.
void CallUnitJob(const std::string& computer, const char* method, const std::string& service) {
    const std::string unit = UnitNameOf(service);
    BusCall call(computer);
    call.Check(sd_bus_call_method(call.bus(), kDestination, kManagerPath, kManager, method, call.error(),
                                  call.reply(), "ss", unit.c_str(), "replace"));
}

void Reload(BusCall& call) {
    call.Check(sd_bus_call_method(call.bus(), kDestination, kManagerPath, kManager, "Reload", call.error(),
                                  call.reply(), ""));
}

// EnableUnitFiles(as files, b runtime, b force) or DisableUnitFiles(as files, b runtime), then the
// manager rereads its units.
void ChangeUnitFiles(const std::string& computer, const char* method, const std::string& service, bool withForce) {
    const std::string unit = UnitNameOf(service);
    char* units[] = {const_cast<char*>(unit.c_str()), nullptr};
    BusCall call(computer);
    sd_bus_message* request = nullptr;
    call.Check(sd_bus_message_new_method_call(call.bus(), &request, kDestination, kManagerPath, kManager, method));
    int rc = sd_bus_message_append_strv(request, units);
    // Runtime is 0, so the change outlasts a reboot; force is 1, so links in the way are replaced.
    // DisableUnitFiles takes no force flag, and an extra argument would not match its signature.
    if (rc >= 0) rc = withForce ? sd_bus_message_append(request, "bb", 0, 1) : sd_bus_message_append(request, "b", 0);
    if (rc >= 0) rc = sd_bus_call(call.bus(), request, 0, call.error(), call.reply());
    // The request is released before Check, which may throw; rc still carries the first failure of
    // the steps above.
    sd_bus_message_unref(request);
    call.Check(rc);
    Reload(call);
}

}  // namespace

SystemdServiceControl::SystemdServiceControl(std::string computer) : computer_(std::move(computer)) {}

void SystemdServiceControl::Start(const std::string& service) { CallUnitJob(computer_, "StartUnit", service); }

void SystemdServiceControl::Stop(const std::string& service) { CallUnitJob(computer_, "StopUnit", service); }

ServiceStatus SystemdServiceControl::Query(const std::string& service) {
    const std::string unit = UnitNameOf(service);
    BusCall call(computer_);
    // LoadUnit answers with an object path even for a unit that has no file, which is why
    // existence is read from LoadState below.
    call.Check(sd_bus_call_method(call.bus(), kDestination, kManagerPath, kManager, "LoadUnit", call.error(),
                                  call.reply(), "s", unit.c_str()));
    const char* path = nullptr;
    call.Check(sd_bus_message_read(call.lastReply(), "o", &path));
    const std::string unitPath = path;

    auto property = [&](const char* name) {
        char* value = nullptr;
        call.Check(sd_bus_get_property_string(call.bus(), kDestination, unitPath.c_str(), kUnit, name, call.error(),
                                              &value));
        std::string text = value ? value : "";
        std::free(value);
        return text;
    };
    ServiceStatus status;
    status.exists = property("LoadState") != "not-found";
    status.activeState = property("ActiveState");
    status.state = StateOfActiveState(status.activeState);
    return status;
}

void SystemdServiceControl::Enable(const std::string& service) {
    ChangeUnitFiles(computer_, "EnableUnitFiles", service, true);
}

void SystemdServiceControl::Disable(const std::string& service) {
    ChangeUnitFiles(computer_, "DisableUnitFiles", service, false);
}

std::vector<ServiceListEntry> SystemdServiceControl::List() {
    std::map<std::string, ServiceListEntry> byName;
    BusCall call(computer_);
    // The units the manager has loaded, with their description and state.
    {
        sd_bus_message* request = nullptr;
        call.Check(sd_bus_message_new_method_call(call.bus(), &request, kDestination, kManagerPath, kManager,
                                                  "ListUnitsByPatterns"));
        // An empty state list means no filter by state; the pattern alone narrows the answer to
        // services.
        char* states[] = {nullptr};
        char pattern[] = "*.service";
        char* patterns[] = {pattern, nullptr};
        int rc = sd_bus_message_append_strv(request, states);
        if (rc >= 0) rc = sd_bus_message_append_strv(request, patterns);
        if (rc >= 0) rc = sd_bus_call(call.bus(), request, 0, call.error(), call.reply());
        sd_bus_message_unref(request);
        call.Check(rc);
        sd_bus_message* m = call.lastReply();
        call.Check(sd_bus_message_enter_container(m, 'a', "(ssssssouso)"));
        const char *name, *description, *load, *active, *sub, *following, *path, *jobType, *jobPath;
        uint32_t jobId;
        // The read returns a positive number per unit, 0 at the end of the array and a negative
        // code on failure, which the Check after the loop reports.
        while ((rc = sd_bus_message_read(m, "(ssssssouso)", &name, &description, &load, &active, &sub,
                                         &following, &path, &jobId, &jobType, &jobPath)) > 0) {
            if (std::string(load) == "not-found") continue;
            byName[name] = {name, description, StateOfActiveState(active)};
        }
        call.Check(rc);
    }
    // Installed unit files, so that services never started appear too (stopped, no description).
    {
        call.Check(sd_bus_call_method(call.bus(), kDestination, kManagerPath, kManager, "ListUnitFiles",
                                      call.error(), call.reply(), ""));
        sd_bus_message* m = call.lastReply();
        call.Check(sd_bus_message_enter_container(m, 'a', "(ss)"));
        const char *path, *state;
        int rc;
        while ((rc = sd_bus_message_read(m, "(ss)", &path, &state)) > 0) {
            std::string file = path;
            // Cuts the path to its file name; without a slash rfind gives npos, and npos + 1 wraps
            // to 0, which keeps the whole text.
            file = file.substr(file.rfind('/') + 1);
            const std::string suffix = ".service";
            if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // For "getty@.service" the index is 14 - 8 - 1 = 5, the '@'; the length test above
            // guarantees a character there.
            if (file[file.size() - suffix.size() - 1] == '@') continue;  // a template is no service of its own
            // emplace leaves an existing key alone, so a loaded unit keeps its description and
            // real state.
            byName.emplace(file, ServiceListEntry{file, "", SERVICE_STOPPED});
        }
        call.Check(rc);
    }
    // The map hands the entries over in name order.
    std::vector<ServiceListEntry> list;
    for (auto& [name, entry] : byName) list.push_back(std::move(entry));
    return list;
}

int SystemdServiceControl::StateOfActiveState(const std::string& activeState) {
    if (activeState == "active" || activeState == "reloading") return SERVICE_RUNNING;
    if (activeState == "activating") return SERVICE_START_PENDING;
    if (activeState == "deactivating") return SERVICE_STOP_PENDING;
    return SERVICE_STOPPED;  // "inactive", "failed", and whatever a newer systemd may add
}

}  // namespace nv

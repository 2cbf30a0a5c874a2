#include "platform/logind_power.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/system_helpers.h"
#include "platform/event_log.h"

namespace nv {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// One bus connection with its error and reply, freed together.
class LoginCall {
public:
    explicit LoginCall(const std::string& computer) {
        int rc;
        if (IsThisComputer(computer)) {
            const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
            if ((!address || !*address) && sd_booted() <= 0)
                throw EPowerError("systemd-logind does not run on this computer (PID 1 is not systemd)");
            rc = sd_bus_open_system(&bus_);
        } else {
            rc = sd_bus_open_system_remote(&bus_, computer.c_str());
        }
        if (rc < 0) throw EPowerError("Cannot connect to the system bus: " + SystemErrorText(-rc));
    }
    ~LoginCall() {
        sd_bus_error_free(&error_);
        sd_bus_message_unref(reply_);
        sd_bus_flush_close_unref(bus_);
    }
    LoginCall(const LoginCall&) = delete;
    LoginCall& operator=(const LoginCall&) = delete;

    sd_bus* bus() { return bus_; }
    sd_bus_error* error() { return &error_; }
    sd_bus_message** reply() {
        reply_ = sd_bus_message_unref(reply_);
        return &reply_;
    }
    sd_bus_message* lastReply() { return reply_; }
    void Check(int rc) {
        if (rc >= 0) return;
        throw EPowerError(sd_bus_error_is_set(&error_) && error_.message ? error_.message : SystemErrorText(-rc));
    }

private:
    sd_bus* bus_ = nullptr;
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
    sd_bus_message* reply_ = nullptr;
};

// A blocking inhibitor of "shutdown" held by some program: its "who: why"; empty when none.
std::string ShutdownBlocker(LoginCall& call) {
    call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, "ListInhibitors", call.error(),
                                  call.reply(), ""));
    sd_bus_message* m = call.lastReply();
    call.Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(ssssuu)"));
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    uint32_t uid = 0, pid = 0;
    int rc;
    std::string found;
    while ((rc = sd_bus_message_read(m, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid)) > 0) {
        const std::string w = what ? what : "";
        if (found.empty() && std::string(mode ? mode : "") == "block" && w.find("shutdown") != std::string::npos)
            found = std::string(who ? who : "") + ": " + (why ? why : "");
    }
    call.Check(rc);
    return found;
}

void CheckInhibitors(LoginCall& call, bool force) {
    if (force) return;
    const std::string blocker = ShutdownBlocker(call);
    if (!blocker.empty()) throw EPowerError("Operation inhibited by \"" + blocker + "\"");
}

}  // namespace

void LogindPowerAction(const std::string& computer, TPowerMethod method, bool force) {
    LoginCall call(computer);
    if (method == TPowerMethod::LogOff) {
        char* session = nullptr;
        const int rc = sd_pid_get_session(::getpid(), &session);
        if (rc < 0 || !session) throw EPowerError("This program does not run in a login session");
        const std::unique_ptr<char, decltype(&std::free)> hold(session, &std::free);
        call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, "TerminateSession", call.error(),
                                      call.reply(), "s", session));
        return;
    }
    CheckInhibitors(call, force);
    const char* verb = method == TPowerMethod::Reboot ? "Reboot" : "PowerOff";
    // Not interactive: the monitor cannot answer an authentication question.
    call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, verb, call.error(), call.reply(), "b", 0));
}

void LogindScheduleShutdown(const std::string& computer, const std::string& message, int seconds, bool force,
                            bool reboot) {
    LoginCall call(computer);
    CheckInhibitors(call, force);
    if (!message.empty())
        call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, "SetWallMessage", call.error(),
                                      call.reply(), "sb", message.c_str(), 1));
    if (seconds <= 0) {
        call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, reboot ? "Reboot" : "PowerOff",
                                      call.error(), call.reply(), "b", 0));
        return;
    }
    // logind counts in microseconds of the realtime clock.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const uint64_t when = static_cast<uint64_t>(now) + static_cast<uint64_t>(seconds) * 1000000ULL;
    call.Check(sd_bus_call_method(call.bus(), kLogin, kLoginPath, kManager, "ScheduleShutdown", call.error(),
                                  call.reply(), "st", reboot ? "reboot" : "poweroff", when));
}

bool SystemShuttingDown() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if ((!address || !*address) && sd_booted() <= 0) return false;
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) return false;
    const std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(raw, &sd_bus_flush_close_unref);
    // Asked while the program stops: a bus that does not answer must not hold the stop up.
    sd_bus_set_method_call_timeout(bus.get(), 1000000);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int preparing = 0;
    const int rc = sd_bus_get_property_trivial(bus.get(), kLogin, kLoginPath, kManager, "PreparingForShutdown", &error,
                                               'b', &preparing);
    sd_bus_error_free(&error);
    if (rc >= 0 && preparing) return true;
    char* state = nullptr;
    const int src = sd_bus_get_property_string(bus.get(), "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                               "org.freedesktop.systemd1.Manager", "SystemState", &error, &state);
    sd_bus_error_free(&error);
    const std::unique_ptr<char, decltype(&std::free)> hold(state, &std::free);
    return src >= 0 && state && std::string(state) == "stopping";
}

}  // namespace nv

#include "platform/logind_power.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

// The answers to the two questions of a stop, filled in by their replies.
struct TShutdownAnswers {
    int waiting = 2;
    bool preparing = false;  // logind prepares for a shutdown
    bool stopping = false;   // the service manager's state is "stopping"
};

// The value of a property Get reply of type `type` ("b" or "s"); false for an error or another type.
bool ReadVariant(sd_bus_message* reply, char type, void* value) {
    const char contents[2] = {type, '\0'};
    return !sd_bus_message_is_method_error(reply, nullptr) &&
           sd_bus_message_enter_container(reply, SD_BUS_TYPE_VARIANT, contents) > 0 &&
           sd_bus_message_read_basic(reply, type, value) > 0;
}

int OnPreparingForShutdown(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* answers = static_cast<TShutdownAnswers*>(userdata);
    --answers->waiting;
    int preparing = 0;
    answers->preparing = ReadVariant(reply, SD_BUS_TYPE_BOOLEAN, &preparing) && preparing;
    return 0;
}

int OnSystemState(sd_bus_message* reply, void* userdata, sd_bus_error*) {
    auto* answers = static_cast<TShutdownAnswers*>(userdata);
    --answers->waiting;
    const char* state = nullptr;
    answers->stopping = ReadVariant(reply, SD_BUS_TYPE_STRING, &state) && state && std::string(state) == "stopping";
    return 0;
}

}  // namespace

bool SystemShuttingDown() {
    // The stop waits for this answer, so the whole question (connecting, authenticating, the bus's
    // greeting and both replies) keeps one deadline: a bus that takes a connection and then says nothing,
    // at any step, costs at most this, and the stop is then a plain stop.
    constexpr auto kLimit = std::chrono::seconds(1);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;

    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const bool named = address && *address;
    if (!named && sd_booted() <= 0) return false;
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0) return false;
    // Closed without a flush: a flush waits, unbounded, for a bus that never finished its greeting.
    const std::unique_ptr<sd_bus, decltype(&sd_bus_close_unref)> bus(raw, &sd_bus_close_unref);
    // The connection is made here by hand rather than by sd_bus_open_system, whose first call waits for
    // the authentication and the greeting with no bound of ours. The socket connects without a
    // wait for the peer; everything after is driven below.
    if (sd_bus_set_address(bus.get(), named ? address : "unix:path=/run/dbus/system_bus_socket") < 0 ||
        sd_bus_set_bus_client(bus.get(), 1) < 0 ||
        sd_bus_set_method_call_timeout(bus.get(), std::chrono::microseconds(kLimit).count()) < 0 ||
        sd_bus_start(bus.get()) < 0)
        return false;

    // Both questions are queued at once; they go out after the greeting and are answered in any order.
    TShutdownAnswers answers;
    sd_bus_slot* rawLogind = nullptr;
    sd_bus_slot* rawManager = nullptr;
    constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
    const int lrc = sd_bus_call_method_async(bus.get(), &rawLogind, kLogin, kLoginPath, kProperties, "Get",
                                             OnPreparingForShutdown, &answers, "ss", kManager, "PreparingForShutdown");
    // Released before the bus (declared after it), so no reply reaches the answers once this returns.
    const std::unique_ptr<sd_bus_slot, decltype(&sd_bus_slot_unref)> logindSlot(rawLogind, &sd_bus_slot_unref);
    const int mrc = sd_bus_call_method_async(bus.get(), &rawManager, "org.freedesktop.systemd1",
                                             "/org/freedesktop/systemd1", kProperties, "Get",
                                             OnSystemState, &answers, "ss", "org.freedesktop.systemd1.Manager",
                                             "SystemState");
    const std::unique_ptr<sd_bus_slot, decltype(&sd_bus_slot_unref)> managerSlot(rawManager, &sd_bus_slot_unref);
    if (lrc < 0 || mrc < 0) return false;

    while (answers.waiting > 0 && !answers.preparing && !answers.stopping) {
        const int rc = sd_bus_process(bus.get(), nullptr);
        if (rc < 0) break;  // the connection failed or closed: what was answered stands
        // Checked after every step, so a bus that keeps sending other messages cannot hold the stop either.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (rc > 0) continue;
        const int wrc = sd_bus_wait(bus.get(), static_cast<uint64_t>(left.count()));
        if (wrc < 0 && wrc != -EINTR) break;
    }
    return answers.preparing || answers.stopping;
}

}  // namespace nv

#pragma once
// A private system bus for the tests: dbus-daemon on a socket in a temp folder, named in
// DBUS_SYSTEM_BUS_ADDRESS while the object lives (never the machine's bus), with python3-dbusmock's
// stand-ins for systemd's service manager (filled by tests/support/systemd_mock.py) and logind.
// Header-only.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace nvtest {

class DbusMockBus {
public:
    // Whether dbus-daemon and python3-dbusmock are installed (tests skip otherwise).
    static bool Available() {
        return HaveProgram("/usr/bin/dbus-daemon") &&
               RunProgram({"/usr/bin/python3", "-c", "import dbusmock"}).ExitCode == 0;
    }

    explicit DbusMockBus(const TempHome& home) : home_(home) {
        address_ = "unix:path=" + home.File("bus");
        daemon_.emplace(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=" + address_});
        for (int i = 0; i < 100 && !std::filesystem::exists(home.File("bus")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~DbusMockBus() {
        logind_.reset();
        systemd_.reset();
        daemon_.reset();
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    DbusMockBus(const DbusMockBus&) = delete;
    DbusMockBus& operator=(const DbusMockBus&) = delete;

    const std::string& Address() const { return address_; }

    // The service manager with the units cron and idle and the calls the program uses; "" when ready,
    // else what went wrong.
    std::string StartSystemd() {
        systemd_.emplace(
            std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "systemd"},
            home_.File("systemd-mock.log"));
        const auto ready =
            RunProgram({"/usr/bin/python3", std::string(NV_SOURCE_DIR) + "/tests/support/systemd_mock.py", address_});
        return ready.Output.find("ready") != std::string::npos ? std::string() : ready.Output;
    }
    void StopSystemd() { systemd_.reset(); }

    // The login manager; "" when it answers on the bus.
    std::string StartLogind() {
        logind_.emplace(
            std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"},
            home_.File("logind-mock.log"));
        return Call("org.freedesktop.login1", "/org/freedesktop/login1", "import sys");
    }

    // Runs python code with `bus` (the private bus), `mock(name, path)` (the Mock interface of an
    // object) at hand, after waiting for the name; returns "" on success, else the output. Whatever the
    // code prints is in LastOutput().
    std::string Call(const std::string& name, const std::string& path, const std::string& code) {
        const std::string script =
            "import dbus, sys, time\n"
            "bus = dbus.bus.BusConnection(sys.argv[1])\n"
            "for _ in range(100):\n"
            "    if bus.name_has_owner(sys.argv[2]): break\n"
            "    time.sleep(0.1)\n"
            "def mock(n=sys.argv[2], p=sys.argv[3]):\n"
            "    return dbus.Interface(bus.get_object(n, p), 'org.freedesktop.DBus.Mock')\n" +
            code + "\nprint('done')\n";
        const auto r = RunProgram({"/usr/bin/python3", "-c", script, address_, name, path});
        last_ = r.Output;
        const auto pos = r.Output.rfind("done");
        if (r.ExitCode == 0 && pos != std::string::npos) {
            last_ = r.Output.substr(0, pos);
            return {};
        }
        return r.Output;
    }
    const std::string& LastOutput() const { return last_; }

    // The method calls a stand-in received, one "Method args" line each (dbusmock's GetCalls), the
    // calls of the Mock interface itself left out.
    std::string Calls(const std::string& name, const std::string& path) {
        Call(name, path,
             "for c in mock().GetCalls():\n"
             "    print(str(c[1]) + (' ' if c[2] else '') + ' '.join(str(a) for a in c[2]))");
        return last_;
    }
    std::string LogindCalls() { return Calls("org.freedesktop.login1", "/org/freedesktop/login1"); }
    std::string SystemdCalls() { return Calls("org.freedesktop.systemd1", "/org/freedesktop/systemd1"); }

private:
    const TempHome& home_;
    std::string address_, last_;
    std::optional<ChildServer> daemon_, systemd_, logind_;
};

}  // namespace nvtest

/*
 * Writes and removes systemd unit files, leaving stop, query, enable and disable to a
 * ServiceControl. Both operations get their path from UnitPath, so UnitNameOf checks the name
 * before the disk is touched. Installing builds the full text, writes it and then enables the
 * unit; uninstalling stops, waits, disables and deletes, in that order.
 */
#include "platform/service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/system_helpers.h"

namespace nv {

namespace {

const std::string kUnitSuffix = ".service";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Unit files are read line by line, so a line feed inside a text would end its setting and begin
// another. Bytes from 0x80 up pass, which lets UTF-8 names through.
void RejectControlCharacters(const std::string& text, const char* what) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) throw EServiceError(std::string("Cannot create service\r\n") + what +
                                                       " contains a control character");
}

// Specifiers start with "%" in every unit setting.
std::string EscapeSpecifiers(const std::string& text) {
    // "50%" becomes "50%%", which systemd reads back as a single percent sign.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// One word of a command line as systemd reads it: in double quotes, with backslash and quote escaped.
std::string QuoteExecWord(const std::string& word) {
    // The quotes keep a word with spaces, or an empty one, as a single argument.
    std::string out = "\"";
    for (char c : EscapeSpecifiers(word)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string UnitPath(const std::string& name) { return UnitFolder() + "/" + UnitNameOf(name); }

}  // namespace

std::string UnitNameOf(const std::string& service) {
    const std::string unit = EndsWith(service, kUnitSuffix) ? service : service + kUnitSuffix;
    // The checks run on the name without its suffix, so ".service" alone has an empty stem and is
    // refused. The 255 limit covers the suffix, leaving 247 characters for the stem.
    const std::string stem = unit.substr(0, unit.size() - kUnitSuffix.size());
    bool ok = !stem.empty() && unit.size() <= 255 && stem != "." && stem != "..";
    for (unsigned char c : stem)
        if (!std::isalnum(c) && c != ':' && c != '-' && c != '_' && c != '.' && c != '\\' && c != '@') ok = false;
    if (!ok) throw EServiceError("Invalid service name \"" + service + "\"");
    return unit;
}

std::string UnitFolder() {
    const char* dir = std::getenv("NORVANE_UNIT_DIR");
    return dir && *dir ? dir : "/etc/systemd/system";
}

std::string UnitFileText(const ServiceInstallRequest& request) {
    RejectControlCharacters(request.displayName, "The display name");
    RejectControlCharacters(request.program, "The program path");
    std::string exec = QuoteExecWord(request.program);
    for (const std::string& arg : request.args) {
        RejectControlCharacters(arg, "A parameter");
        exec += " " + QuoteExecWord(arg);
    }
    // After only sets the order of starting; Wants is what pulls the network target in. The
    // [Install] section is what enabling the unit acts on.
    return "[Unit]\n"
           "Description=" + EscapeSpecifiers(request.displayName) + "\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" + exec + "\n"
           "KillSignal=SIGTERM\n"
           "TimeoutStopSec=30\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

std::string InstallService(const ServiceInstallRequest& request, ServiceControl* control) {
    const std::string path = UnitPath(request.name);
    const std::string text = UnitFileText(request);
    // Comes after the name and the text have passed their checks, so an invalid request is
    // reported as such even when the unit exists.
    if (FileExists(path)) throw EServiceError("Cannot create service\r\n" + SystemErrorText(EEXIST));
    try {
        WriteFileAtomic(path, text, 0644, true);
    } catch (const EInOutError& e) {
        throw EServiceError(std::string("Cannot create service\r\n") + e.what());
    }
    // The file must be in place first, since enabling works on an installed unit.
    if (control) control->Enable(request.name);
    return path;
}

void UninstallService(const std::string& name, ServiceControl& control, const SleepFunction& sleepFn) {
    const SleepFunction sleep = sleepFn ? sleepFn : [](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    const std::string path = UnitPath(name);
    // A missing unit file is reported before the service is asked to stop.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw EServiceError("Cannot open service\r\n" + SystemErrorText(errno));

    bool accepted = true;
    // The handler for the derived class has to come first; otherwise an unreachable manager would
    // pass for a refused stop and the removal would go on.
    try {
        control.Stop(name);
    } catch (const EServiceManagerError& e) {
        throw EServiceError(std::string("Cannot open Service Control Manager\r\n") + e.what());
    } catch (const EServiceError&) {
        accepted = false;
    }
    if (accepted) {
        // Starting as pending means that a failed first query ends in "Cannot stop service" rather
        // than in the removal.
        int state = SERVICE_STOP_PENDING;
        sleep(1000);
        // Up to 21 queries, the first after one second and each later one after another second, so
        // the sleeps add up to 21 seconds at most.
        for (int polls = 0; polls <= 20; ++polls) {
            if (polls > 0) sleep(1000);
            try {
                state = control.Query(name).state;
            } catch (const EServiceError&) {
                break;
            }
            if (state != SERVICE_STOP_PENDING) break;
        }
        // Leaves before Disable and unlink, so a service that did not stop keeps its unit file.
        if (state != SERVICE_STOPPED) throw EServiceError("Cannot stop service");
    }
    try {
        control.Disable(name);
    } catch (const EServiceError&) {
        // A unit that was never enabled, or a manager that is gone: removing the file is what counts.
    }
    if (::unlink(path.c_str()) != 0) throw EServiceError("Cannot delete service\r\n" + SystemErrorText(errno));
}

// Has a body so that a control without a listing need not override it. The plain EServiceError
// keeps this apart from a manager that cannot be reached.
std::vector<ServiceListEntry> ServiceControl::List() {
    throw EServiceError("This service manager cannot list its services");
}

}  // namespace nv

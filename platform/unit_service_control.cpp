/*
 * Chooses how units are controlled: through the running systemd, or by running systemctl on a
 * folder tree when no manager runs or another unit folder is in use. ServiceControlForUnits makes
 * that choice. OfflineServiceControl works out the tree's root once in its constructor, and its
 * Enable and Disable hand their verb to Systemctl, which runs the program through RunProgramWait
 * and turns a nonzero result into an exception.
 */
#include "platform/unit_service_control.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/systemd_service_control.h"

extern char** environ;

namespace nv {
namespace {

const std::string kSystemUnitFolder = "/etc/systemd/system";

bool SystemdRuns() {
    struct stat st {};
    return ::lstat("/run/systemd/system", &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramFilePath() {
    char buf[PATH_MAX];
    // readlink writes no closing zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// argv must hold at least the program name. A child ended by a signal also gives -1, like one that
// could not start.
int RunProgramWait(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

OfflineServiceControl::OfflineServiceControl(std::string unitFolder) {
    while (unitFolder.size() > 1 && unitFolder.back() == '/') unitFolder.pop_back();
    // "/mnt/target/etc/systemd/system" has 30 characters and the suffix 19, so root_ becomes the
    // first 11, "/mnt/target"; the system folder itself leaves nothing and becomes "/".
    if (unitFolder.size() >= kSystemUnitFolder.size() &&
        unitFolder.compare(unitFolder.size() - kSystemUnitFolder.size(), std::string::npos, kSystemUnitFolder) == 0) {
        root_ = unitFolder.substr(0, unitFolder.size() - kSystemUnitFolder.size());
        if (root_.empty()) root_ = "/";
        usable_ = true;
    }
}

void OfflineServiceControl::Start(const std::string& service) {
    throw EServiceManagerError("No service manager runs to start " + UnitNameOf(service));
}

void OfflineServiceControl::Stop(const std::string& service) {
    throw EServiceError(UnitNameOf(service) + " is not running");
}

ServiceStatus OfflineServiceControl::Query(const std::string&) { return {}; }

void OfflineServiceControl::Systemctl(const std::string& verb, const std::string& service) {
    // Without a root, Enable and Disable return quietly and change nothing.
    if (!usable_) return;
    const int rc = RunProgramWait({"systemctl", "--root=" + root_, "--quiet", verb, UnitNameOf(service)});
    if (rc != 0) throw EServiceError("systemctl " + verb + " " + UnitNameOf(service) + " failed");
}

void OfflineServiceControl::Enable(const std::string& service) { Systemctl("enable", service); }
void OfflineServiceControl::Disable(const std::string& service) { Systemctl("disable", service); }

std::unique_ptr<ServiceControl> ServiceControlForUnits() {
    std::string folder = UnitFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder == kSystemUnitFolder && SystemdRuns()) return std::make_unique<SystemdServiceControl>();
    return std::make_unique<OfflineServiceControl>(folder);
}

}  // namespace nv

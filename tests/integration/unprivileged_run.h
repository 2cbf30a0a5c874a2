#pragma once
// Runs the monitor as a user whom file permissions bind, the way a service account is bound: as root the
// program starts through setpriv as nobody (65534) and the program folder is handed to that user; as
// any other user it simply runs as that user. A file of mode 000 then cannot be read by the program.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nvtest {

inline constexpr uid_t kNobodyId = 65534;
inline constexpr char kSetpriv[] = "/usr/bin/setpriv";

// Why the program cannot be run unprivileged here; empty when it can.
inline std::string UnprivilegedUnavailable() {
    if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0) return "setpriv (util-linux) is missing";
    return {};
}

// The command line (program first) that runs program with args unprivileged.
inline std::vector<std::string> UnprivilegedCommand(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> cmd;
    if (::geteuid() == 0)
        cmd = {kSetpriv, "--reuid=" + std::to_string(kNobodyId), "--regid=" + std::to_string(kNobodyId),
               "--clear-groups", "--"};
    cmd.push_back(program);
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

// Gives the folder and everything in it to the unprivileged user (as root; otherwise it is ours already).
inline void HandOver(const std::string& folder) {
    if (::geteuid() != 0) return;
    (void)!::chown(folder.c_str(), kNobodyId, kNobodyId);
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        (void)!::lchown(e.path().c_str(), kNobodyId, kNobodyId);
}

}  // namespace nvtest

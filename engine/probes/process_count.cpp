/*
 * Counts programs by walking the numbered directories of /proc anew on each call. A computer name
 * that does not mean this machine is turned away before the walk, and each process is then matched
 * by kernel name first and by the file name of its first argument second.
 */
#include "engine/probes/process_count.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace nv {

namespace {

bool IsThisComputer(const std::string& computer) {
    if (computer.empty() || computer == "." || strcasecmp(computer.c_str(), "localhost") == 0 ||
        computer == "127.0.0.1")
        return true;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    std::string name = computer;
    // A network-style name counts too: \\SERVER is compared as SERVER.
    if (name.rfind("\\\\", 0) == 0) name = name.substr(2);
    return strcasecmp(name.c_str(), host) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool IsProgram(const std::string& pidDir, const std::string& name) {
    std::string comm = ReadAll(pidDir + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return true;  // a longer name is matched on the first argument below
    const std::string cmdline = ReadAll(pidDir + "/cmdline");
    // Arguments are separated by NUL bytes. A process with an empty command line can match only by
    // its kernel name.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (argv0.empty()) return false;
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is compared.
    return argv0.substr(argv0.rfind('/') + 1) == name;
}

}  // namespace

int CountProcesses(const std::string& computer, const std::string& name, const std::string&, const std::string&) {
    if (name.empty() || !IsThisComputer(computer)) return -1;
    DIR* dir = opendir("/proc");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* e = readdir(dir)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        if (IsProgram(std::string("/proc/") + e->d_name, name)) ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace nv

#pragma once
// The processor time a process has used so far, from its /proc/<pid>/stat, for tests that watch what a
// program they started spends.
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace nvtest {

// The process's CPU time (user and system) in clock ticks, -1 when it is gone.
inline long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// CpuTicks in seconds.
inline double CpuSeconds(pid_t pid) {
    return static_cast<double>(CpuTicks(pid)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace nvtest

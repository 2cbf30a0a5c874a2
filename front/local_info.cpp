/*
 * Gathers facts about the running Linux system and turns them into titled sections of name and
 * value lines, ready for display. CollectLocalInfo drives it all in one pass: it queries the
 * kernel through system calls and /proc text, hands the text to small parsers, and appends the
 * sections in display order. The parsers and formatters work only on their arguments, so they can
 * be used on any text or number. A source that fails does not stop the collection; its row gets a
 * fallback value or an error text instead.
 */
#include "front/local_info.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/base/strings.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings.h"
#include "engine/net/ip_helpers.h"
#include "engine/net/socket_error_texts.h"
#include "platform/netstate.h"

namespace nv {
namespace {

// Copies the stream to its end without asking for a size, since files under /proc report a size of
// zero. A file that cannot be opened gives an empty string, which the parsers take as no entries.
std::string ReadProcText(const char* path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

uint64_t PageSize() {
    // sysconf returns -1 on failure, so the sign is tested before the value is made unsigned.
    const long v = ::sysconf(_SC_PAGESIZE);
    return v > 0 ? static_cast<uint64_t>(v) : 4096;
}

}  // namespace

const char* YesNo(bool on) { return on ? "Yes" : "No"; }

std::string ProcessorModelName(const std::string& cpuinfo) {
    std::map<std::string, std::string> first;
    std::istringstream in(cpuinfo);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
        // The text repeats its keys for each processor, and emplace keeps the first value met.
        // Only the first colon splits the line, so a value may contain more of them.
        if (!key.empty() && !value.empty()) first.emplace(key, value);
    }
    // The order of this list decides, not the order of lines in the text: "model name" wins even
    // when "Hardware" comes earlier.
    for (const char* key : {"model name", "Model", "Hardware", "cpu"})
        if (const auto it = first.find(key); it != first.end()) return it->second;
    return {};
}

std::string DefaultRouteText(const std::string& device, const std::string& gateway) {
    return gateway.empty() || gateway == "0.0.0.0" ? "dev " + device : "via " + gateway + " dev " + device;
}

std::string MegabytesText(uint64_t bytes) {
    // Adding half a megabyte before the integer division rounds to the nearest: 1572864 bytes,
    // exactly 1.5, give 2, and one byte less gives 1.
    const uint64_t mb = (bytes + 512 * 1024) / (1024 * 1024);
    return std::to_string(mb) + " Mb";
}

std::map<std::string, uint64_t> ParseMemInfo(const std::string& text) {
    std::map<std::string, uint64_t> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        std::istringstream rest(line.substr(colon + 1));
        unsigned long long value = 0;
        std::string unit;
        // A line whose value does not begin with a number is skipped whole.
        if (!(rest >> value)) continue;
        rest >> unit;
        uint64_t factor = 1;
        // "MemTotal: 16 kB" is stored as 16384. A number without a unit is kept as it stands, and
        // a line with any other unit is dropped rather than misread.
        if (unit == "kB") factor = 1024;
        else if (!unit.empty()) continue;
        // Tested by division before multiplying, because the product could wrap around.
        if (value > UINT64_MAX / factor) continue;
        out[line.substr(0, colon)] = static_cast<uint64_t>(value) * factor;
    }
    return out;
}

TLocalInfo CollectLocalInfo() {
    TLocalInfo info;
    const std::string os = WindowsVersionText();
    info.OsVersion = os.empty() ? "OS Version: error (cannot retrieve information about OS)" : "OS Version: " + os;

    utsname u{};
    const bool named = ::uname(&u) == 0;
    const std::string machine = named ? u.machine : "";
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    const uint64_t page = PageSize();
    const std::string model = ProcessorModelName(ReadProcText("/proc/cpuinfo"));
    info.Sections.push_back({" CPU  ",
                             {{"Number of Processors", std::to_string(cpus > 0 ? cpus : 1)},
                              {"Processor Model", model.empty() ? machine : model},
                              {"Architecture", machine},
                              {"Page Size", std::to_string(page)}}});

    // The kernel's own figures: what it has promised to programs against what it may promise (the
    // address-space rows of the other platform have no such meaning here and are not shown).
    auto mem = ParseMemInfo(ReadProcText("/proc/meminfo"));
    // Indexing the map creates a zero for an absent key, so a figure the kernel does not report
    // shows as "0 Mb".
    info.Sections.push_back({" Memory Status  ",
                             {{"Total Physical", MegabytesText(mem["MemTotal"])},
                              {"Avail Physical", MegabytesText(mem["MemAvailable"])},
                              {"Total Swap", MegabytesText(mem["SwapTotal"])},
                              {"Free Swap", MegabytesText(mem["SwapFree"])},
                              {"Commit Limit", MegabytesText(mem["CommitLimit"])},
                              {"Committed", MegabytesText(mem["Committed_AS"])}}});

    // The sockets layer needs no start; a socket that cannot be made stands for one that failed to.
    TInfoSection sockets{" Sockets  ", {}};
    // The socket is opened only to see whether one can be made, and is closed at once.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        sockets.Lines.push_back({"Local Host Name", " Socket Init Error : " + WinSockErrorText(WinSockCodeFromErrno(errno))});
        info.SocketMessage = "Cannot init WinSock! Make sure you have TCP/IP protocol installed";
    } else {
        ::close(probe);
        rlimit files{};
        // Each socket takes a file descriptor, so the soft descriptor limit stands for the socket
        // limit. A failed query is shown as "unlimited", just like a missing limit.
        const bool haveLimit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY;
        sockets.Lines = {{"Local Host Name", GetLocalHostName()},
                         {"Local Host Address", AddrToStr(GetLocalAddress())},
                         {"Socket API", "POSIX (BSD) sockets"},
                         {"Description", std::string("sockets of the Linux kernel ") + (named ? u.release : "")},
                         {"System Status", "Running"},
                         {"Max Sockets", haveLimit ? std::to_string(files.rlim_cur) : "unlimited"},
                         {"Max UDP Size", "65507"}};
    }
    info.Sections.push_back(std::move(sockets));

    const std::vector<TDefaultRoute> routes = DefaultRoutes();
    TInfoSection routing{" Default route  ", {}};
    // Each route raises one of the two flags: a device name starting with "ppp" counts as modem,
    // any other as LAN. With several routes both can end up true.
    bool modem = false, lan = false;
    for (const TDefaultRoute& r : routes) {
        (r.Device.rfind("ppp", 0) == 0 ? modem : lan) = true;
        routing.Lines.push_back({"Default route", DefaultRouteText(r.Device, r.Gateway)});
    }
    // Keeps the section from being empty when there is no default route.
    if (routes.empty()) routing.Lines.push_back({"Default route", "none"});
    info.Sections.push_back(std::move(routing));
    const auto s = Settings();
    const bool proxy = s->Norvan.AccessMethod == 2 && !s->Norvan.ProxyServer.empty();
    info.Sections.push_back({" Internet connection status  ",
                             {{"Connection detected", YesNo(InternetConnectionPresent())},
                              {"System uses LAN", YesNo(lan)},
                              {"System uses modem", YesNo(modem)},
                              {"System uses proxy", YesNo(proxy)}}});
    return info;
}

}  // namespace nv

/*
 * Checks at start-up what the monitor depends on and applies the configured error policy to each
 * failure. RunStartupChecks asks the replaceable probes, writes a status line for a problem and
 * hands it to HandleStartupError, which reads ErrorHandlerMode. Unless that call ends the process
 * it returns, and the remaining checks still run. Settings must therefore be in place before the
 * first check, while a status form is optional.
 */
#include "front/startup_error.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "front/app_state.h"
#include "front/report_message.h"
#include "front/startup_status.h"
#include "engine/senders/pager_sender.h"
#include "platform/icmp.h"
#include "platform/serial.h"

namespace nv {
namespace {

// Input redirected from a file or pipe is left unread and never counts as a key. The zero poll
// timeout keeps the read from holding up the countdown, whose pace comes from the Sleep hook
// alone.
bool StdinKeyPressed() {
    if (!::isatty(STDIN_FILENO)) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    char c;
    return ::read(STDIN_FILENO, &c, 1) == 1;
}

// Built on the first call; SetStartupErrorHooks assigns to this same object, so later calls use
// the replacement.
TStartupErrorHooks& Hooks() {
    static TStartupErrorHooks hooks = DefaultStartupErrorHooks();
    return hooks;
}

TStartupProbes& Probes() {
    static TStartupProbes probes = DefaultStartupProbes();
    return probes;
}

// A file that cannot be opened gives an empty string, which the route parser takes as no routes. A
// system without the IPv6 table is thus judged by IPv4 alone.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TStartupErrorHooks DefaultStartupErrorHooks() {
    TStartupErrorHooks h;
    h.KeyPressed = StdinKeyPressed;
    h.Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    h.Exit = [](int code) { std::exit(code); };
    return h;
}

TStartupErrorHooks SetStartupErrorHooks(TStartupErrorHooks hooks) {
    TStartupErrorHooks old = std::move(Hooks());
    Hooks() = std::move(hooks);
    return old;
}

// Callers must be ready to go on, since only mode 2 reaches the Exit hook. A service never shows a
// box or counts down: modes 0 and 1 both just log the message there.
void HandleStartupError(const std::string& message, int exitCode) {
    const int mode = Settings()->Environ.ErrorHandlerMode;
    if (ServiceMode) {
        ReportMessage(message, EVENTLOG_ERROR_TYPE, 0, kNorvanEventId);
        if (mode == 2) Hooks().Exit(exitCode);
        return;
    }
    if (mode == 0) {
        CurrentPrompt().MessageDlg(message, TMsgDlgType::mtError, mbOK);
        return;
    }
    if (mode != 2) return;
    // With no status form set, the lines go to this silent local one, so the countdown works the
    // same without a null check at each step.
    TDebugForm fallback(false);
    TDebugForm& memo = DebugForm() ? *DebugForm() : fallback;
    memo.Add("");
    memo.Add("Error occured during startup and option \"Quit if any error occurs\" is set");
    // This empty line is the one the first ReplaceLast overwrites; without it the countdown would
    // wipe out the explanation above.
    memo.Add("");
    // Each round looks for a key before sleeping one second, so a press during a sleep is noticed
    // in the next round. A key returns to the caller and the start-up continues.
    for (int n = 20; n >= 1; --n) {
        memo.ReplaceLast("Press any key or program will be closed in " + std::to_string(n) + " sec .. ");
        if (memo.TakeKeyPress() || Hooks().KeyPressed()) return;
        Hooks().Sleep(1000);
    }
    Hooks().Exit(exitCode);
}

const char* const IcmpStatusTexts[5] = {"use ICMP.DLL", "use Winsock with TTL", "use Winsock & ICMP.DLL for TTL",
                                        "use Winsock without TTL", "no ICMP"};

TStartupProbes DefaultStartupProbes() {
    TStartupProbes p;
    p.SocketsAvailable = [] { return true; };
    p.IcmpStatus = [] { return IcmpAvailability(); };
    p.IcmpReason = [] { return IcmpUnavailableReason(); };
    p.InternetConnected = [] { return HasDefaultRoute(); };
    p.PagingLibraryLoads = [] { return LoadPagerDll(); };
    p.PagingPorts = [] { return ListTapiPorts(); };
    return p;
}

TStartupProbes SetStartupProbes(TStartupProbes probes) {
    TStartupProbes old = std::move(Probes());
    Probes() = std::move(probes);
    return old;
}

const TStartupProbes& StartupProbes() { return Probes(); }

// Works on text rather than files, so the parsing can be tried with sample tables. One matching
// line in either table is enough, and lines with too few fields are skipped.
bool HasDefaultRoute(const std::string& ipv4RouteText, const std::string& ipv6RouteText) {
    // /proc/net/route: Iface Destination Gateway Flags ... in hex; RTF_UP is 1.
    std::istringstream v4(ipv4RouteText);
    std::string line;
    std::getline(v4, line);  // header
    while (std::getline(v4, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
        if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // The mask is needed as well as the destination: a route over the lower half of the
        // address space also has destination 00000000, but its mask is 00000080 on a little-endian
        // machine. Flags 0003 have the up bit set and pass.
        if (dest == "00000000" && mask == "00000000" && (fl & 1)) return true;
    }
    // /proc/net/ipv6_route: dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface.
    std::istringstream v6(ipv6RouteText);
    // Unlike the IPv4 table this one has no header, so the first line read is already a route.
    while (std::getline(v6, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, slen, hop, metric, refcnt, use, flags, iface;
        if (!(f >> dest >> plen >> src >> slen >> hop >> metric >> refcnt >> use >> flags >> iface)) continue;
        const unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // RTF_UP 0x1; a reject route (0x200) is no way out.
        if (dest == std::string(32, '0') && plen == "00" && iface != "lo" && (fl & 1) && !(fl & 0x200)) return true;
    }
    return false;
}

bool HasDefaultRoute() { return HasDefaultRoute(ReadTextFile("/proc/net/route"), ReadTextFile("/proc/net/ipv6_route")); }

// A socket failure that the policy lets pass does not skip the ICMP check, so one start can report
// both.
void InitNetworking() {
    StatusLine("] Init WinSock ..");
    if (!Probes().SocketsAvailable()) {
        StatusLine("] Socket Init Error : network sockets are not available");
        HandleStartupError("Cannot init WinSock! Make sure you have TCP/IP protocol installed", kExitWinSock);
    }
    int status = Probes().IcmpStatus();
    // Keeps the index within the five texts: -1 or 7 becomes 4 and is then handled as no ICMP.
    if (status < 0 || status > 4) status = 4;
    StatusLine(std::string("] ICMP status ..") + IcmpStatusTexts[status]);
    switch (status) {
    case 4: {
        // The operator learns what to change: the rights, not a library.
        std::string text = "Error: Cannot load ICMP.DLL!\r\nPart of the program's functionality will be unavailable";
        // Calling an empty std::function would throw, so the probe is tested before use.
        const std::string reason = Probes().IcmpReason ? Probes().IcmpReason() : std::string();
        if (!reason.empty()) text += "\r\n" + reason;
        HandleStartupError(text, kExitIcmp);
        break;
    }
    case 1:
        HandleStartupError("Warning: Sorry, this version of Norvane doesn't support Winsock TTL", kExitIcmp);
        break;
    case 3:
        HandleStartupError("Warning: Not found ICMP.DLL!\r\nPart of the program's functionality will be unavailable",
                           kExitIcmp);
        break;
    // Statuses 0 and 2 need no report beyond the status line.
    default:
        break;
    }
}

// In service mode only the networking part runs. Elsewhere the paging devices are loaded first,
// before any failure can start the quit countdown.
void RunStartupChecks() {
    const TStartupProbes& probes = Probes();
    if (!ServiceMode) LoadPagingDevices();
    InitNetworking();
    // The setting and the mode are tested before the probe, so the routing tables are read only
    // when the check is wanted.
    if (Settings()->Norvan.CheckInternetConnection && !ServiceMode && !probes.InternetConnected()) {
        StatusLine("] Warning: Internet connection not detected");
        HandleStartupError("Warning: Internet connection not detected", kExitInternet);
    }
    if (!ServiceMode && !probes.PagingLibraryLoads()) {
        StatusLine(std::string("] Error: Cannot load ") + "POWERP32.DLL");
        HandleStartupError("Error: Cannot load POWERP32.DLL", kExitPagingLibrary);
    }
}

// When the library does not load, the device names stay as they were and nothing is said here;
// RunStartupChecks asks the same probe again later and reports it.
void LoadPagingDevices() {
    if (Probes().PagingLibraryLoads()) SetPagingDeviceNames(Probes().PagingPorts());
}

}  // namespace nv

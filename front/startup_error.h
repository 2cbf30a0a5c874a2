#pragma once
// The start-up error policy of [Environ] ErrorHandlerMode (0 show the error, 1 ignore it, 2 quit) for the
// checks of the network, the Internet connection and the paging library, and those checks themselves.
#include <functional>
#include <string>
#include <vector>

namespace nv {

// Exit codes of the start-up checks.
enum : int { kExitWinSock = 1, kExitIcmp = 2, kExitInternet = 3, kExitPagingLibrary = 4 };

// What the quit countdown waits on; tests replace it.
struct TStartupErrorHooks {
    std::function<bool()> KeyPressed;        // takes one pending key press, true when there was one
    std::function<void(int ms)> Sleep;
    std::function<void(int exitCode)> Exit;  // ends the process (must not return to go on)
};
TStartupErrorHooks DefaultStartupErrorHooks();
// Replaces the hooks (all members must be set); returns the former ones.
TStartupErrorHooks SetStartupErrorHooks(TStartupErrorHooks hooks);

// Service mode: the message goes to the event log as an error, and with mode 2 the process ends at once
// with exitCode. Otherwise mode 0 shows the message, 1 does nothing, 2 counts down 20 seconds in the
// status window and ends the process with exitCode unless a key is pressed; other modes act as 1.
void HandleStartupError(const std::string& message, int exitCode);

// The ICMP status texts by status byte.
extern const char* const IcmpStatusTexts[5];

// What the start-up checks look at; tests replace it.
struct TStartupProbes {
    std::function<bool()> SocketsAvailable;     // always true on this system
    std::function<int()> IcmpStatus;            // 0 an ICMP socket can be opened, 4 none
    std::function<std::string()> IcmpReason;    // why none can be opened (may be empty or absent)
    std::function<bool()> InternetConnected;    // a default route exists
    std::function<bool()> PagingLibraryLoads;   // the paging layer is ours: it always loads
    std::function<std::vector<std::string>()> PagingPorts;  // the serial ports found
};
TStartupProbes DefaultStartupProbes();
TStartupProbes SetStartupProbes(TStartupProbes probes);
const TStartupProbes& StartupProbes();

// True when the routing table has a default route (IPv4 or IPv6) that is up.
bool HasDefaultRoute(const std::string& ipv4RouteText, const std::string& ipv6RouteText);
bool HasDefaultRoute();

// The socket start and the ICMP check, with their status lines and error policy.
void InitNetworking();
// After the list files: the paging devices (not in service mode, where the service's start does it),
// the network checks, the Internet check and the paging library check.
void RunStartupChecks();
// The paging library's device list becomes the paging device names.
void LoadPagingDevices();

}  // namespace nv

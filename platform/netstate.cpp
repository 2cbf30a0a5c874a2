#include "platform/netstate.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace nv {

namespace {

bool UpInterfaceWithIPv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK)) found = true;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

// The calling thread's route table (its network namespace): a line whose destination and mask are both
// 0 is a default route.
std::vector<TDefaultRoute> DefaultRoutes() {
    std::vector<TDefaultRoute> out;
    std::ifstream in("/proc/thread-self/net/route");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refs, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
        if (dest != "00000000" || mask != "00000000" || iface == "lo") continue;
        // The kernel writes the address as the number it holds in network order, in hexadecimal.
        in_addr a{};
        a.s_addr = static_cast<in_addr_t>(std::strtoul(gateway.c_str(), nullptr, 16));
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &a, text, sizeof text);
        out.push_back({iface, text});
    }
    return out;
}

bool InternetConnectionPresent() { return UpInterfaceWithIPv4() && !DefaultRoutes().empty(); }

}  // namespace nv

#pragma once
// Whether this computer has a way out to other networks: a network interface other than loopback that is
// up and has an IPv4 address, and a default route.
#include <string>
#include <vector>

namespace nv {

bool InternetConnectionPresent();
// A default route of the calling thread's IPv4 route table: its interface and its gateway (dotted
// quad; "0.0.0.0" for a route straight onto the link).
struct TDefaultRoute {
    std::string Device;
    std::string Gateway;
};
// The default routes (loopback left out), in table order.
std::vector<TDefaultRoute> DefaultRoutes();

}  // namespace nv

#pragma once
// Whether this computer has a way out to other networks: a network interface other than loopback that is
// up and has an IPv4 address, and a default route.
#include <string>
#include <vector>

namespace nv {

bool InternetConnectionPresent();
// The interfaces of the calling thread's default routes (loopback left out), in table order.
std::vector<std::string> DefaultRouteDevices();

}  // namespace nv

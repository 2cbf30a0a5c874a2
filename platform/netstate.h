#pragma once
// Whether this computer has a way out to other networks: a network interface other than loopback that is
// up and has an IPv4 address, and a default route.
namespace nv {

bool InternetConnectionPresent();

}  // namespace nv

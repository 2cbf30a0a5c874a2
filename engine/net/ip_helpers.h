#pragma once
// IPv4 name and address helpers shared by the probes, the alert senders and the tool windows.
// Addresses are 32-bit values in network byte order, as the socket calls use them; INADDR_NONE
// (all ones) means "no address". None of these raise: failures fall back as documented per call.
#include <cstdint>
#include <string>

namespace nv {

constexpr uint32_t kInaddrNone = 0xFFFFFFFFu;

std::string GetLocalHostName();          // official name of this host, "127.0.0.1" when unknown
uint32_t GetLocalAddress();              // the address this host sends from, 127.0.0.1 when unknown
std::string AddrToStr(uint32_t addr);    // dotted quad
uint32_t HostToAddr(const std::string& name);  // dotted text or host name; kInaddrNone when unknown
std::string AddrToHostName(uint32_t addr);     // reverse lookup, else the dotted quad

}  // namespace nv

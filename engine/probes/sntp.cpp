#include "engine/probes/sntp.h"

#include <cmath>

#include "engine/net/blocking_socket.h"

namespace nv {

namespace {

uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

TDateTime NtpTimeToDateTime(uint64_t seconds, uint32_t fraction) {
    const double r = std::round(double(fraction) / 4294967295.0 * 10000.0);
    return (double(seconds) + r / 10000.0) / 86400.0 + 2.0;
}

int SntpQuery(const std::string& host, int port, int timeoutSec, std::string& errorText, TDateTime& serverTime) {
    uint8_t request[48] = {0x0B};
    uint8_t reply[1024];
    const int n = UdpRequest(host, port, timeoutSec, errorText, sizeof reply, sizeof request, reply, request);
    if (n <= 0) return n;
    if (n < 48) {
        errorText = "incorrect reply packet";
        return -101;
    }
    const uint32_t seconds = Get32(reply + 40);
    const uint32_t fraction = Get32(reply + 44);
    if ((reply[0] & 0xC0) == 0xC0 || (seconds == 0 && fraction == 0)) {
        errorText = "server's clock not synchronized";
        return -100;
    }
    // 32-bit NTP seconds wrap in February 2036; a value with the top bit clear belongs to the
    // next era (a server clock before 1968 is not a realistic answer).
    const uint64_t full = (seconds & 0x80000000u) ? seconds : seconds + (uint64_t(1) << 32);
    serverTime = NtpTimeToDateTime(full, fraction);
    return n;
}

}  // namespace nv

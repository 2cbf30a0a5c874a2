#pragma once
// One SNTP client exchange: the server's transmit time as a date-time value (UTC).
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

// NTP seconds (counted from 1900-01-01, beyond 2^32 for the eras after 2036) and the 32-bit
// fraction, rounded to 1/10000 s, as days since 1899-12-30.
TDateTime NtpTimeToDateTime(uint64_t seconds, uint32_t fraction);

// Bytes received; 0 or negative as UdpRequest; -100 clock not synchronized; -101 short reply.
int SntpQuery(const std::string& host, int port, int timeoutSec, std::string& errorText, TDateTime& serverTime);

}  // namespace nv

#pragma once
// The reply checks of the TCP and UDP tests: what the operator asked to alert on, applied to the bytes
// that came back. Modes 0 ("no reply") and 1 ("any reply") depend on the test kind and stay with it.
#include <cstdint>
#include <string>

namespace nv {

enum TReplyCheckMode : int {
    kReplyCheckNoReply = 0,
    kReplyCheckAnyReply = 1,
    kReplyCheckContains = 2,
    kReplyCheckNotContains = 3,
    kReplyCheckEqual = 4,
    kReplyCheckNotEqual = 5,
};

// Modes 2-5: 8 "Bad" when the alert condition holds for received against compare, else 7 "Ok". An empty
// compare text occurs in nothing. Any other mode gives 3 "Unknown".
uint8_t ReplyCheckStatus(int mode, const std::string& received, const std::string& compare);

// The stored data to send or compare, with its %XX escapes decoded; the data to send is cut to the
// largest request the probes send.
std::string DecodeProbeData(const std::string& stored);
std::string DecodeProbeRequest(const std::string& stored);

// The largest request a TCP or UDP test sends and the most it reads back.
constexpr int kProbeDataLimit = 8192;

}  // namespace nv

/*
 * Turns the bytes a probe received and the operator's comparison text into a status, and decodes
 * the stored texts used for both sides of that exchange.
 */
#include "engine/checks/reply_check.h"

#include "core/base/strings.h"

namespace nv {

uint8_t ReplyCheckStatus(int mode, const std::string& received, const std::string& compare) {
    const bool occurs = !compare.empty() && received.find(compare) != std::string::npos;
    const bool equal = received == compare;
    switch (mode) {
        case kReplyCheckContains: return occurs ? 8 : 7;
        case kReplyCheckNotContains: return occurs ? 7 : 8;
        case kReplyCheckEqual: return equal ? 8 : 7;
        case kReplyCheckNotEqual: return equal ? 7 : 8;
        default: return 3;
    }
}

std::string DecodeProbeData(const std::string& stored) { return DecodePercentEscapes(stored); }

std::string DecodeProbeRequest(const std::string& stored) {
    std::string data = DecodePercentEscapes(stored);
    // The cut follows the decoding, so the limit counts bytes as sent: 9000 stored characters made
    // up of 3000 escapes become 3000 bytes and stay whole.
    if (data.size() > static_cast<size_t>(kProbeDataLimit)) data.resize(kProbeDataLimit);
    return data;
}

}  // namespace nv

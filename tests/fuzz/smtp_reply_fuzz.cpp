// The replies of an SMTP server as the e-mail sender takes them off its receive buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/senders/mail_clients.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string buffer(reinterpret_cast<const char*>(data), size);
    int code = 0;
    std::string text;
    size_t before = buffer.size();
    while (nv::TakeSmtpReply(buffer, code, text)) {
        if (buffer.size() >= before || code < 0 || code > 999) __builtin_trap();
        before = buffer.size();
    }
    return 0;
}

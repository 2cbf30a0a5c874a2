// An agent's reply as the client takes it apart: the reply deciphered under the session key, then its
// code, lines, "name=value" fields and the dates and numbers in them.
#include "tests/fuzz/fuzz_input.h"

#include "engine/agent/agent_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = nvfuzz::Bytes(data, size);
    try {
        // Half the runs read the bytes as deciphered text, half as the cipher text itself.
        const std::string reply = !bytes.empty() && (bytes[0] & 1) ? nv::AgentDecrypt(bytes.substr(1), "key")
                                                                   : bytes;
        nv::AgentReplyText(reply);
        const int lines = nv::AgentLineCount(reply);
        for (int n = 1; n <= lines + 1 && n <= 64; ++n) {
            const std::string line = nv::AgentReplyLine(reply, n, true);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) nv::AgentReplyValue(reply, line.substr(0, eq));
            nv::AgentUnescapeCrLf(line);
            try {
                nv::AgentTextDate(line);
            } catch (const nv::EConvertError&) {
            }
            try {
                nv::AgentTextFloat(line);
            } catch (const nv::EConvertError&) {
            }
            try {
                nv::AgentTextInt(line);
            } catch (const nv::EConvertError&) {
            }
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}

// The remote control's requests of a logged-in operator holding every right: the input is split at
// NUL bytes into up to eight requests; the first goes in as the enciphered payload itself (the
// decipher of arbitrary bytes), the others enciphered under the session key as a client sends them.
// Each input runs on a fresh tree, so what one request changes never carries over.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/cipher.h"
#include "front/rci/rci_commands.h"
#include "tests/front/rci_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvfuzz::Home();
    const std::string input = nvfuzz::Bytes(data, size);
    try {
        nvtest::RecordingHost host;
        nvtest::StandardTree tree(host);
        host.AddOperator("admin", "pw", 0xFFFF);
        nv::TRciCommandProcessor processor(host);
        nv::TRciSession session(host);
        session.Operator = *host.users.Item(0);
        session.SessionKey = "session-key";
        session.CurrentFolder = tree.root;
        size_t from = 0;
        for (int n = 0; n < 8 && from <= input.size(); ++n) {
            size_t to = input.find('\0', from);
            if (to == std::string::npos) to = input.size();
            const std::string text = input.substr(from, to - from);
            // An empty text enciphers to nothing, without a length in front.
            const std::string framed = n == 0 ? std::string() : nv::EncryptFramed(text, session.SessionKey, 4);
            const std::string payload = n == 0 ? text : framed.size() < 4 ? std::string() : framed.substr(4);
            if (processor.HandleRequest(session, payload).Disconnect) break;
            from = to + 1;
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}

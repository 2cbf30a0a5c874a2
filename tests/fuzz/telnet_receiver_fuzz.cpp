// The telnet client's receiver: every byte a server may send, through the protocol state and the simple
// text view.
#include "tests/fuzz/fuzz_input.h"

#include "front/telnet_io.h"
#include "front/telnet_simple_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nv::TTelnetIO io;
    const std::string text = io.Receive(nvfuzz::Bytes(data, size));
    std::vector<std::string> lines;
    nv::ApplySimpleWindowText(lines, text);
    io.TakeReply();
    return 0;
}

// What a telnet client sends to the relay: the input is fed to the line reader in segments cut at
// each 0x00 0x00 pair (so telnet commands and line ends fall across segments), and every line it
// completes goes through the request rules and, as if it were a reply, through the reply texts. The
// whole input as a reply's text for the terminal holds no control byte but tabs, and no C1 control, and
// as data onto the connection holds no 0xFF that is not doubled, nor loses or adds any other byte. The
// client's timing marks are reported in order among the lines.
#include "tests/fuzz/fuzz_input.h"

#include <vector>

#include "telnet/telnet_line.h"

namespace {

void CheckTerminalText(const std::string& shown) {
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) __builtin_trap();
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(shown[i + 1]) <= 0x9F)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = nvfuzz::Bytes(data, size);
    CheckTerminalText(nv::TelnetTerminalText(input));
    const std::string sent = nv::TelnetDataBytes(input);
    std::string back;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '\xFF' && (++i == sent.size() || sent[i] != '\xFF')) __builtin_trap();
        back += sent[i];
    }
    if (back != input) __builtin_trap();
    nv::TTelnetLineReader reader;
    std::vector<std::string> lines;
    std::vector<size_t> marks;
    std::string fed;  // the segments one after another
    size_t from = 0;
    while (from <= input.size()) {
        size_t to = input.find(std::string("\0\0", 2), from);
        if (to == std::string::npos) to = input.size();
        fed.append(input, from, to - from);
        if (!reader.Feed(input.data() + from, to - from, lines, &marks)) break;
        from = to + 2;
    }
    // Each timing mark stands among the lines, in order; there are never more of them than IAC DO
    // TIMING-MARK sequences in what was fed.
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i] > lines.size() || (i > 0 && marks[i] < marks[i - 1])) __builtin_trap();
    size_t sequences = 0;
    for (size_t at = 0; (at = fed.find("\xFF\xFD\x06", at)) != std::string::npos; ++at) ++sequences;
    if (marks.size() > sequences) __builtin_trap();
    for (const std::string& line : lines) {
        (void)nv::CleanLine(line);
        const std::string request = nv::TelnetCommandRequest(line);
        if (request.size() < 2 || request.compare(request.size() - 2, 2, "\n\r") != 0) __builtin_trap();
        (void)nv::TelnetReplyText(line);
        CheckTerminalText(nv::TelnetShortReplyText(line));
    }
    return 0;
}

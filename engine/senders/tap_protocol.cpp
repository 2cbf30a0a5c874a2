/*
 * Turns a page into checksummed blocks and turns the bytes that come back into replies. TapBlocks
 * cuts and escapes the message and closes each block with TapChecksum. In the other direction,
 * TPagerReplyParser keeps its unfinished line and escape state between Feed calls, so a reply may
 * arrive split over several reads. ModemResultOf then classifies a text line.
 */
#include "engine/senders/tap_protocol.h"

#include <algorithm>

namespace nv {

std::string TapChecksum(std::string_view block) {
    unsigned sum = 0;
    // Read as unsigned, a byte above 0x7F adds 128 to 255; a signed char would subtract instead.
    for (unsigned char c : block) sum += c;
    std::string out(3, '0');
    // Pager id 123 with message ABC in a single block sums to 379, or 0x17B, which gives "17;":
    // nibbles 10 to 15 become the characters ':' to '?'.
    out[0] = static_cast<char>('0' + ((sum >> 8) & 0xF));
    out[1] = static_cast<char>('0' + ((sum >> 4) & 0xF));
    out[2] = static_cast<char>('0' + (sum & 0xF));
    return out;
}

namespace {

std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            // A line feed, 0x0A, goes out as SUB and 'J'. The unsigned test above keeps bytes from
            // 0x80 up out of this branch.
            out += tap::SUB;
            out += static_cast<char>(c + 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> TapBlocks(const std::string& pagerId, const std::string& message, int blockSize) {
    const size_t size = static_cast<size_t>(std::max(1, blockSize));
    std::vector<std::string> blocks;
    size_t at = 0;
    // The body runs before the test, so an empty message still yields one block carrying the pager
    // id.
    do {
        // The limit counts message characters before escaping, so a block with control characters
        // grows longer than blockSize. With size 2, ABCDE is cut into AB, CD and E, and only E
        // gets CR ETX.
        const size_t n = std::min(size, message.size() - at);
        const bool last = at + n >= message.size();
        std::string block(1, tap::STX);
        if (blocks.empty()) block += Escaped(pagerId) + tap::CR;
        block += Escaped(std::string_view(message).substr(at, n));
        block += last ? std::string{tap::CR, tap::ETX} : std::string(1, tap::US);
        // The checksum is taken before anything is appended, so it covers STX through ETX or US
        // but neither itself nor the final CR.
        block += TapChecksum(block) + tap::CR;
        blocks.push_back(std::move(block));
        at += n;
    } while (at < message.size());
    return blocks;
}

void TPagerReplyParser::EndLine(std::vector<TPagerReply>& out) {
    if (!line_.empty()) out.push_back({TPagerReplyKind::Line, std::move(line_)});
    // A moved-from string has no guaranteed content, so it is emptied explicitly before the next
    // line collects.
    line_.clear();
}

std::vector<TPagerReply> TPagerReplyParser::Feed(std::string_view bytes) {
    std::vector<TPagerReply> out;
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // A byte that completes no sequence falls through to the switch and counts as ordinary
        // input: after ESC [ x, the x joins the line while ESC and [ are gone.
        if (esc_ == 1) {
            esc_ = 0;
            if (c == tap::EOT) {
                EndLine(out);
                out.push_back({TPagerReplyKind::Disconnect, {}});
                continue;
            }
            if (c == '[') {
                esc_ = 2;
                continue;
            }
        } else if (esc_ == 2) {
            esc_ = 0;
            if (c == 'p') {
                EndLine(out);
                out.push_back({TPagerReplyKind::GoAhead, {}});
                continue;
            }
        }
        switch (c) {
            case '\r':
            case '\n':
                EndLine(out);
                break;
            case tap::ACK:
            case tap::NAK:
            case tap::RS:
                EndLine(out);
                out.push_back({c == tap::ACK   ? TPagerReplyKind::Ack
                               : c == tap::NAK ? TPagerReplyKind::Nak
                                               : TPagerReplyKind::Rs,
                               {}});
                break;
            case tap::ESC:
                esc_ = 1;
                break;
            default:
                if (c < 0x20 || c == 0x7F) break;  // other control bytes are line noise here
                if (line_.size() >= kMaxLine) EndLine(out);
                line_ += static_cast<char>(c);
                // The terminal asks for the log-on with "ID=" and no line end after it.
                if (line_.size() >= 3 && line_.compare(line_.size() - 3, 3, "ID=") == 0) {
                    // Text received before the prompt on the same line goes out first as a Line of
                    // its own, and the prompt itself never appears in it.
                    line_.resize(line_.size() - 3);
                    EndLine(out);
                    out.push_back({TPagerReplyKind::IdPrompt, {}});
                }
        }
    }
    return out;
}

TModemResult ModemResultOf(const std::string& line) {
    struct Entry {
        const char* text;
        TModemResult result;
    };
    static constexpr Entry kResults[] = {
        {"OK", TModemResult::Ok},           {"CONNECT", TModemResult::Connect},
        {"BUSY", TModemResult::Busy},       {"NO CARRIER", TModemResult::NoCarrier},
        {"NO DIALTONE", TModemResult::NoDialtone}, {"NO DIAL TONE", TModemResult::NoDialtone},
        {"NO ANSWER", TModemResult::NoAnswer}, {"ERROR", TModemResult::Error}};
    size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) return TModemResult::None;
    std::string_view text(line);
    text.remove_prefix(b);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    for (const Entry& e : kResults) {
        // Words must match in full and in upper case; only CONNECT may be followed by a space and
        // more, so "CONNECT 2400" counts and "CONNECTED" does not.
        const std::string_view word(e.text);
        // "CONNECT 2400" and the like carry the speed after the word.
        if (text == word || (e.result == TModemResult::Connect && text.substr(0, word.size()) == word &&
                             text.size() > word.size() && text[word.size()] == ' '))
            return e.result;
    }
    return TModemResult::None;
}

}  // namespace nv

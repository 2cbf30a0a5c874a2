#pragma once
// The bytes of a page through a modem: the blocks an alphanumeric paging terminal takes (TAP 1.8), their
// checksum, and the reading of what the modem and the terminal send back. No port here: the paging
// worker (power_page.h) writes the blocks and feeds what comes in to the reply parser.
#include <string>
#include <string_view>
#include <vector>

namespace nv {

namespace tap {
constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, NAK = 0x15, SUB = 0x1A, ESC = 0x1B, RS = 0x1E,
               US = 0x1F, CR = '\r';
}  // namespace tap

// The three checksum characters of a block: the sum of its bytes from STX through the block's end
// character (ETX or US), its low 12 bits as three nibbles, most significant first, each plus '0'.
std::string TapChecksum(std::string_view block);

// The blocks of one page, each ready to write: STX, the pager id and CR (first block only), at most
// blockSize characters of the message, then CR ETX on the last block or US where the message goes on in
// the next one, the checksum and CR. Control characters in the message travel as SUB and the character
// plus 0x40, so a line break in the text cannot end the field. A blockSize below 1 counts as 1.
std::vector<std::string> TapBlocks(const std::string& pagerId, const std::string& message, int blockSize);

// One thing the modem or the paging terminal said.
enum class TPagerReplyKind {
    Line,        // a text line (a modem result code, an echo, a terminal's message sequence)
    IdPrompt,    // "ID=": the terminal asks for the log-on
    Ack,         // accepted
    Nak,         // send again (checksum error or log-on to repeat)
    Rs,          // refused: this page is abandoned
    Disconnect,  // ESC EOT: the terminal ends the call
    GoAhead,     // ESC [ p: the terminal takes pages
};
struct TPagerReply {
    TPagerReplyKind Kind;
    std::string Text;  // Line only
};

// Splits the bytes that come in, as they come in, into replies. Lines end at CR or LF; empty lines are
// skipped; a line longer than kMaxLine is cut there. Bytes the exchange does not use are dropped.
class TPagerReplyParser {
public:
    static constexpr size_t kMaxLine = 256;
    std::vector<TPagerReply> Feed(std::string_view bytes);

private:
    void EndLine(std::vector<TPagerReply>& out);
    std::string line_;
    int esc_ = 0;  // 1 after ESC, 2 after ESC [
};

// The modem's result code in a line.
enum class TModemResult { None, Ok, Connect, Busy, NoCarrier, NoDialtone, NoAnswer, Error };
TModemResult ModemResultOf(const std::string& line);

}  // namespace nv

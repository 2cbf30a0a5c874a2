#pragma once
// What the telnet relay does with the bytes a telnet client types and with the replies it prints: the
// client's own telnet commands taken out, the input cut into whole lines, a typed command line turned
// into a remote-control request, and a reply turned into the text the client sees.
#include <cstddef>
#include <string>
#include <vector>

namespace nv {

// Telnet command bytes.
inline constexpr unsigned char kTelnetIac = 255;
inline constexpr unsigned char kTelnetDont = 254;
inline constexpr unsigned char kTelnetDo = 253;
inline constexpr unsigned char kTelnetWont = 252;
inline constexpr unsigned char kTelnetWill = 251;
inline constexpr unsigned char kTelnetSb = 250;
inline constexpr unsigned char kTelnetSe = 240;
inline constexpr unsigned char kTelnetOptionEcho = 1;
inline constexpr unsigned char kTelnetOptionTimingMark = 6;

// The relay's own negotiation: it echoes (that is, shows nothing) while the password is typed, so that
// a client does not print it, and gives that up after the password's line; beside that it only answers
// a client's timing mark (below).
inline const std::string kTelnetWillEcho{"\xFF\xFB\x01"};
inline const std::string kTelnetWontEcho{"\xFF\xFC\x01"};
// The answer to a client's DO TIMING-MARK, sent once every line that came before it has been handled. A
// client's interrupt (Ctrl+C) asks for the mark and throws away all output until the answer comes: a
// mark left unanswered would leave the session silent for good.
inline const std::string kTelnetWillTimingMark{"\xFF\xFB\x06"};

// The longest text a client may send without a line end before the relay closes the connection.
inline constexpr std::size_t kMaxTelnetLine = 64 * 1024;

// Text trimmed of blanks and control characters at both ends, then copied with each backspace (code 8)
// removing the last character copied so far (nothing when none is).
std::string CleanLine(const std::string& text);

// Cuts what a client sends into lines. Telnet commands (IAC and the bytes of its command, a whole
// sub-negotiation) are dropped and IAC IAC is one byte 0xFF, wherever the segments split them. A line
// ends at CR or LF; an LF or NUL right after the CR that ended a line is part of that line end, also when
// it comes in the next segment. Of the commands only a DO TIMING-MARK is reported, where it came among
// the lines.
class TTelnetLineReader {
public:
    // Adds the bytes and appends every line they complete, without its end, to lines. For each DO
    // TIMING-MARK among them, timingMarks (when given) gets the number of lines in lines that came before
    // it. False when more than kMaxTelnetLine bytes wait without a line end (the bytes are then dropped).
    bool Feed(const char* data, std::size_t size, std::vector<std::string>& lines,
              std::vector<std::size_t>* timingMarks = nullptr);
    // The text received and not yet ended by a line end.
    const std::string& Pending() const { return buffer_; }

private:
    enum class Iac { None, Command, Option, Sub, SubIac };
    std::string buffer_;
    Iac iac_ = Iac::None;
    unsigned char verb_ = 0;  // WILL, WONT, DO or DONT of the option byte awaited
    bool afterCr_ = false;
};

// A typed command line as the request text sent to the remote control: cleaned, runs of blanks folded,
// the six two-word forms ("stop monitoring" ...) replaced by their command words in any case, blanks
// outside quotes made field ends (LF), LF CR appended, and quotes taken off fields that are wholly
// quoted.
std::string TelnetCommandRequest(const std::string& line);

// The text printed for a command's reply: the code's text, ". " and the message, each further line of
// the reply on a line of its own after one blank; "%0D%0A" in them becomes CR LF. The reply's own
// control bytes are written as TelnetTerminalText writes them: the line ends are the relay's only.
std::string TelnetReplyText(const std::string& reply);

// The text printed for a reply that needs its message only (the login, a notice): the code's text, ". "
// and the message, its control bytes as TelnetTerminalText writes them and its "%0D%0A" as CR LF, as in
// TelnetReplyText.
std::string TelnetShortReplyText(const std::string& reply);

// Text as it goes onto a telnet connection: every byte 0xFF (IAC) doubled, which the client takes as
// that byte itself. Whatever a reply or a name holds, the client then never takes the rest for a command
// or a sub-negotiation. Every text the relay sends passes here; its own negotiation does not.
std::string TelnetDataBytes(const std::string& text);

// Text of a reply as the client's terminal gets it: each control byte (C0 but the tab, DEL, and a C1
// control, whether written as UTF-8 or as a byte of its own) as "\xNN", so that no reply can move the
// cursor, clear, recolour or retitle the terminal or ring its bell. Other bytes stay as they are.
std::string TelnetTerminalText(const std::string& text);

}  // namespace nv

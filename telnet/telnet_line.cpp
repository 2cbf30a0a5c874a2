/*
 * Turns the bytes of a telnet peer into lines and a line into a request, and turns replies into
 * text for its terminal. Feed strips the telnet commands and cuts the lines; CleanLine and
 * TelnetCommandRequest then make of a line fields that each end with a line feed. On the way out
 * the reply parameters pass through TelnetTerminalText, and TelnetDataBytes doubles the byte that
 * telnet would take for a command.
 */
#include "telnet/telnet_line.h"

#include <algorithm>

#include "core/base/rci_protocol.h"
#include "core/base/strings.h"

namespace nv {

std::string CleanLine(const std::string& text) {
    const std::string trimmed = Trim(text);
    std::string out;
    out.reserve(trimmed.size());
    for (const char c : trimmed) {
        // A backspace takes back the byte before it, so "stx\bop" gives "stop"; with nothing
        // before it, it is just dropped.
        if (c == '\b') {
            if (!out.empty()) out.pop_back();
        } else {
            out += c;
        }
    }
    return out;
}

// iac_, verb_, afterCr_ and buffer_ outlast the call, so a command, a CR LF pair or a line may be
// split between two calls at any byte.
bool TTelnetLineReader::Feed(const char* data, std::size_t size, std::vector<std::string>& lines,
                             std::vector<std::size_t>* timingMarks) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        switch (iac_) {
            case Iac::Command:
                if (c == kTelnetIac) break;  // IAC IAC: the byte itself, handled below
                // WILL, WONT, DO and DONT still have an option byte to come, and SB opens data
                // that runs to IAC SE; any other command is complete here.
                iac_ = c == kTelnetSb ? Iac::Sub
                       : (c >= kTelnetWill && c <= kTelnetDont) ? Iac::Option
                                                                : Iac::None;
                verb_ = c;
                continue;
            case Iac::Option:
                iac_ = Iac::None;
                // The mark is the count of entries in lines so far, which places the request
                // between the line before it and the one after.
                if (verb_ == kTelnetDo && c == kTelnetOptionTimingMark && timingMarks)
                    timingMarks->push_back(lines.size());
                continue;
            case Iac::Sub:
                if (c == kTelnetIac) iac_ = Iac::SubIac;
                continue;
            case Iac::SubIac:
                iac_ = c == kTelnetSe ? Iac::None : Iac::Sub;
                continue;
            case Iac::None:
                if (c == kTelnetIac) {
                    iac_ = Iac::Command;
                    continue;
                }
                break;
        }
        iac_ = Iac::None;
        // CR LF and CR NUL count as one line end; without this the second byte would start the
        // next line or give an empty one.
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n' || c == '\0') continue;
        }
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(buffer_));
            buffer_.clear();
            afterCr_ = c == '\r';
            continue;
        }
        // An overlong line ends the call: what was gathered of it and the rest of data are
        // dropped, while lines already complete stay in lines.
        if (buffer_.size() >= kMaxTelnetLine) {
            buffer_.clear();
            return false;
        }
        buffer_ += static_cast<char>(c);
    }
    return true;
}

std::string TelnetCommandRequest(const std::string& line) {
    std::string text = CleanLine(line);
    // Runs of blanks shrink to one, so that the split below makes no empty field between two of
    // them.
    for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);

    static const struct {
        const char* typed;
        const char* command;
    } kTwoWordForms[] = {
        {"start monitoring", "start_monitoring"}, {"stop monitoring", "stop_monitoring"},
        {"enable alerts", "enable_alerts"},       {"disable alerts", "disable_alerts"},
        {"reload app", "reload_app"},             {"reload cfg", "reload_cfg"},
    };
    const std::string lower = LowerAscii(text);
    // Only a whole line that matches, in any case, is replaced; other lines keep their case.
    for (const auto& form : kTwoWordForms)
        if (lower == form.typed) text = form.command;

    // Blanks end fields, except inside a pair of double quotes or apostrophes; a quote without its
    // partner keeps the rest of the line in one field.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            text[i] = '\n';
        } else if (c == '"' || c == '\'') {
            // Jumping to the partner leaves the blanks between the quotes alone: set "a b" c
            // becomes the fields set, a b and c.
            const std::size_t close = text.find(c, i + 1);
            if (close == std::string::npos) break;
            i = close;
        }
    }
    // The line feed ends the last field, so the loop below reaches it; the "\r" has none after it
    // and is returned as the tail.
    text += "\n\r";

    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string field = text.substr(start, end - start);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (field.size() >= 2 && (field.front() == '"' || field.front() == '\'') && field.back() == field.front())
            field = field.substr(1, field.size() - 2);
        out += field + '\n';
    }
    return out + text.substr(start);
}

std::string TelnetShortReplyText(const std::string& reply) {
    return ReplyCodeText(reply) + ". " + DecodeCrLf(TelnetTerminalText(ParamLine(reply, 2)));
}

std::string TelnetReplyText(const std::string& reply) {
    // Escaped before "%0D%0A" is decoded: the line ends that decoding gives are the relay's own.
    std::string out = ReplyCodeText(reply) + ". " + DecodeCrLf(TelnetTerminalText(ParamLine(reply, 2)));
    const int lines = CountLineFeeds(reply);
    // Parameters from the third on get a line each, indented by a blank; with two line feeds in
    // the reply there are none.
    for (int d = 3; d <= lines; ++d) out += "\r\n " + DecodeCrLf(TelnetTerminalText(ParamLine(reply, d)));
    return out;
}

std::string TelnetDataBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\xFF')));
    for (const char c : text) {
        out += c;
        // A receiver reads IAC IAC as one data byte, as Feed does, so FF 41 goes out as FF FF 41.
        if (static_cast<unsigned char>(c) == kTelnetIac) out += c;
    }
    return out;
}

std::string TelnetTerminalText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char c) { out += "\\x" + ByteToHex(c); };
    std::size_t follow = 0;  // the continuation bytes still due to the UTF-8 character under way
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Within a character 0x80..0x9F is no control: in C3 80 the lead byte makes one byte due,
        // and 80 passes as it is.
        if (follow > 0 && c >= 0x80 && c <= 0xBF) {
            --follow;
            out += static_cast<char>(c);
            continue;
        }
        follow = 0;
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escape(c);
            escape(static_cast<unsigned char>(text[++i]));
            continue;
        }
        // A byte 0x80..0x9F outside a character is a C1 control to a terminal that reads bytes. A tab
        // stays: it only moves to the next column, and the user variables' listing puts one between a
        // name and its value.
        if ((c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
            escape(c);
            continue;
        }
        // A byte that cannot lead a character makes none due, so after C0 a byte 80 is judged on
        // its own and escaped.
        follow = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace nv

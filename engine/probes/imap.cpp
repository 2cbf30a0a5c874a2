/*
 * Sends mailbox commands over one session and turns the untagged text of the answers into counts
 * and message records. Login must come first, because it creates the session that Run sends
 * through; Examine then selects the mailbox, and its message count is the natural upper bound for
 * FetchSizes. The parsers work as cursors: a helper that recognises something cuts it off the
 * front of a string_view, so the views are good only while the answer's text lives.
 */
#include "engine/probes/imap.h"

#include <arpa/inet.h>

#include <charconv>

#include "engine/net/blocking_socket.h"
#include "engine/probes/mail_session.h"

namespace nv {

namespace {

// Cuts a run of digits off the front. More than 18 digits are refused, so the value fits int64_t
// and from_chars cannot overflow; on failure text stays as it was.
bool TakeNumber(std::string_view& text, int64_t& value) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == 0 || n > 18) return false;
    std::from_chars(text.data(), text.data() + n, value);
    text.remove_prefix(n);
    return true;
}

// Only text is folded to upper case, so word must be given in upper case. A mismatch leaves text
// untouched, which lets callers try one word after another.
bool TakeWord(std::string_view& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    text.remove_prefix(word.size());
    return true;
}

void SkipBlanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
}

// Calls fn with each line without its line end.
template <class Fn>
void ForEachLine(std::string_view text, Fn fn) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line end; find then gives npos, which remove_prefix must not
        // receive, so the whole rest is dropped instead.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
    }
}

// A parenthesized list at the start of text (nested lists allowed, no literals); its inside goes to out.
bool TakeList(std::string_view& text, std::string_view& out) {
    if (text.empty() || text.front() != '(') return false;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a backslash hides the next character, so \" does not end the string.
            // Outside quotes it is ordinary, as in \Seen.
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        else if (c == '{') return false;  // literals are not expected in flags and sizes
        else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) {
            // Taken before text moves, because i counts from the old start. For "(\Seen) X" i is
            // 6, out becomes the 5 characters "\Seen" and text keeps " X".
            out = text.substr(1, i - 1);
            text.remove_prefix(i + 1);
            return true;
        }
    }
    return false;
}

// One item value we do not need: an atom, a number, a quoted string or a list.
bool SkipValue(std::string_view& text) {
    if (text.empty()) return false;
    if (text.front() == '(') {
        std::string_view inner;
        return TakeList(text, inner);
    }
    if (text.front() == '"') {
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '\\') ++i;
            else if (text[i] == '"') {
                text.remove_prefix(i + 1);
                return true;
            }
        }
        return false;
    }
    if (text.front() == '{') return false;
    size_t n = 0;
    while (n < text.size() && text[n] != ' ' && text[n] != ')' && text[n] != '(') ++n;
    // Nothing to skip counts as failure; otherwise the loop in ParseFetchItems could go round
    // without moving forward.
    if (n == 0) return false;
    text.remove_prefix(n);
    return true;
}

// Items may come in any order. "UID 7 FLAGS (\Seen) RFC822.SIZE 1234" skips UID as a name and 7 as
// its value, then fills Flags and Size. On false the message may be half filled; ParseImapFetch
// discards it.
bool ParseFetchItems(std::string_view items, TImapMessage& message) {
    for (SkipBlanks(items); !items.empty(); SkipBlanks(items)) {
        if (TakeWord(items, "FLAGS ")) {
            std::string_view flags;
            if (!TakeList(items, flags)) return false;
            message.Flags.assign(flags);
        } else if (TakeWord(items, "RFC822.SIZE ")) {
            if (!TakeNumber(items, message.Size)) return false;
        } else {
            // another item name and its value
            if (!SkipValue(items)) return false;
            SkipBlanks(items);
            if (!SkipValue(items)) return false;
        }
    }
    return true;
}

}  // namespace

TImapMailboxInfo ParseImapMailboxInfo(std::string_view untagged) {
    TImapMailboxInfo info;
    ForEachLine(untagged, [&](std::string_view line) {
        int64_t n = 0;
        // The number precedes the keyword, so it is read first. A line such as "* OK [UNSEEN 2]"
        // fails here and leaves the counts alone.
        if (!TakeWord(line, "* ") || !TakeNumber(line, n)) return;
        // The empty rest demands that the line ends after the keyword; this works because
        // ForEachLine has already removed the CR. A repeated count replaces the earlier one.
        if (TakeWord(line, " EXISTS") && line.empty()) info.Exists = n;
        else if (TakeWord(line, " RECENT") && line.empty()) info.Recent = n;
    });
    return info;
}

bool ParseImapFetch(std::string_view untagged, std::vector<TImapMessage>& messages) {
    bool ok = true;
    ForEachLine(untagged, [&](std::string_view line) {
        TImapMessage message;
        // The return leaves only this line's call, so ok is tested here to pass over all lines
        // after an unreadable one. Messages read before it stay in the vector.
        if (!ok || !TakeWord(line, "* ") || !TakeNumber(line, message.Number) || !TakeWord(line, " FETCH ")) return;
        std::string_view items;
        if (!TakeList(line, items) || !ParseFetchItems(items, message)) {
            ok = false;
            return;
        }
        messages.push_back(std::move(message));
    });
    return ok;
}

std::string ImapQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace {

// The code points of UTF-8 text; a byte that does not start a well-formed sequence is U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t len = 0;
        uint32_t cp = 0, min = 0;
        if (c < 0x80) { len = 1; cp = c; }
        else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        // len is 0 for a stray continuation byte or an impossible lead byte. The length test also
        // keeps the loop below from reading past the end of the text.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects overlong forms (C0 80 would decode to 0, below the minimum 0x80), values beyond
        // Unicode and lone surrogates.
        if (ok && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is given up, so a good character right after a broken one survives: C3
            // 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The UTF-16 units in modified base64 (RFC 3501: "," in place of "/", no padding).
std::string ModifiedBase64(const std::vector<uint16_t>& units) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
    std::string bytes;
    for (uint16_t u : units) {
        // High byte first: the encoding is defined over big-endian UTF-16.
        bytes += static_cast<char>(u >> 8);
        bytes += static_cast<char>(u & 0xFF);
    }
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        // Old bits shifted out at the top do no harm, since at most 12 low bits are still waiting
        // to be used.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(acc >> bits) & 0x3F];
        }
    }
    // Pads the last 2 or 4 bits with zeros on the right. U+00E9 is 00 E9: the groups 0 and 14 give
    // "AO", the left-over 1001 becomes 100100 = 36, "k", so the result is "AOk".
    if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 0x3F];
    return out;
}

}  // namespace

std::string ImapMailboxName(const std::string& utf8) {
    std::string out;
    std::vector<uint16_t> pending;  // the run of characters that go encoded
    const auto flush = [&] {
        if (pending.empty()) return;
        out += "&" + ModifiedBase64(pending) + "-";
        pending.clear();
    };
    for (uint32_t cp : CodePoints(utf8)) {
        if (cp >= 0x20 && cp <= 0x7E) {
            // The encoded run must be closed before a plain character is added, or the order would
            // change. Neighbouring encoded characters thus share one "&...-" group.
            flush();
            out += cp == '&' ? std::string("&-") : std::string(1, static_cast<char>(cp));
        } else if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 gives v = 0xF600, then D83D and DE00.
            const uint32_t v = cp - 0x10000;
            pending.push_back(static_cast<uint16_t>(0xD800 | (v >> 10)));
            pending.push_back(static_cast<uint16_t>(0xDC00 | (v & 0x3FF)));
        } else {
            pending.push_back(static_cast<uint16_t>(cp));
        }
    }
    // A name that ends in encoded characters still has its run pending here.
    flush();
    return out;
}

TImapClient::TImapClient(const TImapParams& params) : params_(params) {}

// session_ is a void pointer, so the cast is needed for the session's destructor to run.
TImapClient::~TImapClient() { delete static_cast<TMailSession*>(session_); }

uint8_t TImapClient::Run(const std::string& command, std::string& body) {
    auto* session = static_cast<TMailSession*>(session_);
    if (!session) {
        error_ = "Not connected";
        return 3;
    }
    const int rc = session->Run(command, false, body);
    if (rc == 0) return 0;
    error_ = session->ErrorText();
    return MailFailureStatus(rc);
}

uint8_t TImapClient::Login() {
    error_.clear();
    uint32_t address = 0;
    // Resolved here because TMailSession takes a numeric address; an unknown host ends with status
    // 4 before any session is made.
    if (!ResolveIPv4(params_.Host, address)) {
        error_ = "Host not found";
        return 4;
    }
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    try {
        delete static_cast<TMailSession*>(session_);
        // Cleared before the new session is built: if its constructor throws, the destructor would
        // otherwise delete the old one a second time.
        session_ = nullptr;
        session_ = new TMailSession("imap", dotted, params_.Port, params_.Username, params_.Password,
                                    params_.TimeoutSec, params_.Cancelled);
    } catch (const std::exception& e) {
        error_ = e.what();
        return 3;
    }
    std::string body;
    // libcurl connects and logs in with the first command, so NOOP makes a bad password or a dead
    // server show up here and not in Examine.
    return Run("NOOP", body);
}

uint8_t TImapClient::Examine(const std::string& mailbox, TImapMailboxInfo& info) {
    std::string body;
    // Encoding comes before quoting. It also turns control characters such as CR and LF into
    // base64, which ImapQuoted would pass through unchanged.
    const uint8_t r = Run("EXAMINE " + ImapQuoted(ImapMailboxName(mailbox)), body);
    if (r != 0) return r;
    info = ParseImapMailboxInfo(body);
    // Still -1 means no EXISTS line came. Without that count the answer is useless, whereas a
    // missing RECENT is taken as 0 below.
    if (info.Exists < 0) {
        error_ = "No message count in the answer";
        return 3;
    }
    if (info.Recent < 0) info.Recent = 0;
    return 0;
}

uint8_t TImapClient::FetchSizes(int64_t count, std::vector<TImapMessage>& messages) {
    messages.clear();
    // An empty mailbox has no message 1, so the range 1:0 is never sent; the result is success
    // with no messages.
    if (count <= 0) return 0;
    std::string body;
    const uint8_t r = Run("FETCH 1:" + std::to_string(count) + " (FLAGS RFC822.SIZE)", body);
    if (r != 0) return r;
    // On failure messages may hold the lines read before the bad one. The number of messages
    // received is not compared with count.
    if (!ParseImapFetch(body, messages)) {
        error_ = "Unreadable FETCH answer";
        return 3;
    }
    return 0;
}

}  // namespace nv

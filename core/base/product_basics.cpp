/*
 * Turns the monitor's values into the texts it stores, shows or sends, and reads such texts back.
 * The public functions do not depend on an order of calls; most build on the file-local helpers,
 * with TryParseInt as the strict integer reader behind date stamps, reply numbers and URL ports.
 * Bad input is met in two ways: StampTextToDateTime throws EConvertError, while the reply parsers
 * return -1 and SplitURL keeps a default port. For the HTML log, TextToHTML escapes a value and
 * ExtractLogMarkerText finds it again in a line and unescapes it through HTMLToText.
 */
#include "core/base/product_basics.h"

#include "core/base/date_helpers.h"
#include "core/base/strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/base/exceptions.h"
#include "core/files/log_format.h"

namespace nv {

// The position is the status number, and the IsStatus functions below test the same numbers: 1
// "Host is alive" and 7 "Ok" are good, 2, 8 and 10 are bad. A name inserted in the middle would
// shift the later ones away from those tests.
const std::array<const char*, kStatusCount> StatusNames = {
    "Not tested", "Host is alive",   "No answer", "Unknown",      "Unknown host",    "Checking..", "Searching in DNS..",
    "Ok",         "Bad",             "Disabled",  "Bad contents", "Wait for Master", "Out of schedule",
};

// The position is the method id. Each full row holds five names, so "Sybase SQL server", which
// opens the fourth row, is 3 * 5 = 15. A list shorter than kTestMethodCount still compiles and
// leaves null pointers at its end, so the count and the names have to change together.
const std::array<const char*, kTestMethodCount> TestMethodNames = {
    "Ping",          "TCP",                 "URL request",       "Drive free space", "Folder/file size",
    "Folder/file availability", "External test", "Plug-in",      "File CRC",         "Oracle server",
    "UNC resource",  "Interbase server",    "MS SQL server",     "MySQL server",     "Postgre SQL server",
    "Sybase SQL server", "Process",         "Service",           "SNMP",             "NT Events log",
    "CPU usage",     "Compare files",       "ODBC Query",        "SMTP",             "POP3",
    "IMAP",          "DNS",                 "LDAP",              "Trace",            "Count Files",
    "RAS",           "Performance Counter", "Script",            "UDP",              "NTP/SNTP",
    "Radius",        "HTTP",                "Text Log",
};

const std::array<const char*, kLogFormatCount> LogFileExtensions = {".htm", ".txt", ".dbf", ".plg"};

// Descriptions and patterns alternate between the bars, and a dialog counts the pairs from 1. "All
// log formats" is the fifth pair, the number kept in kLogFileFilterAllLogs, so a kind added before
// it moves that constant too.
const char* const LogFileFilter =
    "HTML log Files (*.htm)|*.htm|Text log files (*.txt)|*.txt|DBF log files (*.dbf)|*.dbf|Plug-in log files "
    "(*.plg)|*.plg|All log formats|*.htm;*.txt;*dbf;*.plg |All files (*.*)|*.*";

namespace {

constexpr int kMaxTextLine = 99;
constexpr int64_t kMsPerDay = 86400000;


// Blanks and control characters removed at both ends.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// The ranges are compared directly instead of through std::isalnum, so the answer does not depend
// on the locale, and a byte outside ASCII fails whether char is signed or not.
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

// Start of line n (1-based) or npos when the text has fewer lines.
size_t LineStart(const std::string& text, int n) {
    size_t pos = 0;
    for (int i = 1; i < n; ++i) {
        const size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) return std::string::npos;
        pos = lf + 1;
    }
    return pos;
}

// A signed decimal integer that fills the whole text.
bool TryParseInt(const std::string& s, int& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars takes a minus but no plus, so one plus is skipped here. "+-5" has to be
    // refused at this point, since from_chars would read the rest as -5.
    if (b != e && *b == '+' && ++b != e && *b == '-') return false;
    const auto r = std::from_chars(b, e, out);
    // Requiring the end of the text refuses "12x", but out already holds 12 by then, so callers
    // may use out only after true.
    return r.ec == std::errc() && r.ptr == e;
}

int StrToInt(const std::string& s) {
    int v;
    if (!TryParseInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

// A decimal number with the decimal separator of the format settings, optionally with an exponent.
bool TryParseFloat(const std::string& s, double& out) {
    const char sep = FormatSettings()->DecimalSeparator;
    std::string t;
    t.reserve(s.size());
    bool digits = false;
    for (char c : s) {
        // The separator is tested before the point, so a point is accepted only where it is the
        // separator. With a comma set, "1,5" becomes "1.5" for from_chars and "1.5" is refused.
        if (c == sep) t += '.';
        else if (c == '.') return false;
        else {
            if (IsAsciiDigit(c)) digits = true;
            else if (c != '+' && c != '-' && c != 'e' && c != 'E') return false;
            t += c;
        }
    }
    if (!digits) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+' && ++b != e && *b == '-') return false;
    const auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

std::string Pad2(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

void ReplaceFirstIn(std::string& s, const std::string& find, const std::string& repl) {
    const size_t p = s.find(find);
    if (p != std::string::npos) s.replace(p, find.size(), repl);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every position
// and the loop would not end.
void ReplaceEvery(std::string& s, const std::string& find, const std::string& repl) {
    size_t p = 0;
    while ((p = s.find(find, p)) != std::string::npos) {
        s.replace(p, find.size(), repl);
        p += repl.size();
    }
}

// Expects an ASCII letter or digit, which URLDecode checks before calling. Both cases of a letter
// give the same value: 'F' and 'f' are 15.
int CharValue(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return c - 'a' + 10;
}

// The prefix must be given in lower case, because only the character of s is folded. The cast is
// needed since std::tolower is undefined for negative values, which bytes above 127 have where
// char is signed.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsStatusGood(int status) { return status == 1 || status == 7; }
bool IsStatusBad(int status) { return status == 2 || status == 8 || status == 10; }
bool IsStatusUnknown(int status) { return status == 3 || status == 4; }
bool IsStatusChecking(int status) { return status == 5 || status == 6; }

// An empty result has three possible causes: the line is empty, the text has fewer lines, or n is
// outside 1..99.
std::string GetTextLine(const std::string& text, int n) {
    if (n < 1 || n > kMaxTextLine) return {};
    const size_t start = LineStart(text, n);
    if (start == std::string::npos) return {};
    const size_t lf = text.find('\n', start);
    // The last line is given as it stands; a line with a line feed after it loses its carriage return.
    if (lf == std::string::npos) return text.substr(start);
    return Trim(text.substr(start, lf - start));
}

std::string SetTextLine(const std::string& text, const std::string& newLine, int n) {
    if (n < 1 || n > kMaxTextLine) return text;
    int lines = 1;
    size_t start = 0;
    while (lines < n) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string::npos) break;
        start = lf + 1;
        ++lines;
    }
    if (lines < n) {
        std::string out = text;
        for (int i = lines; i < n; ++i) out += "\r\n";
        return out + newLine;
    }
    const size_t lf = text.find('\n', start);
    std::string out = text.substr(0, start) + newLine;
    // Copying resumes behind the old line feed, so the old line's carriage return goes with the
    // old line and is written anew. A bare line feed after the replaced line therefore becomes CR
    // LF.
    if (lf != std::string::npos) out += "\r\n" + text.substr(lf + 1);
    return out;
}

std::string DateTimeToStampText(TDateTime dt) {
    int y, m, d, h, n, s, z;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, z);
    char buf[32];
    // The digit pairs below are right only for 0..99, and a year only up to 9999; other values go
    // through snprintf, where the stamp may get longer than 14 characters.
    if (y < 0 || y > 9999 || d < 0 || d > 99 || m < 0 || m > 99 || h < 0 || h > 99 || n < 0 || n > 99 || s < 0 ||
        s > 99) {
        std::snprintf(buf, sizeof buf, "%02d%02d%04d%02d%02d%02d", d, m, y, h, n, s);
        return buf;
    }
    // The usual case by hand (every HTML log record carries a stamp): ddmmyyyyhhnnss.
    auto two = [](char* p, int v) {
        p[0] = char('0' + v / 10);
        p[1] = char('0' + v % 10);
    };
    two(buf, d);
    two(buf + 2, m);
    // The year is written as two pairs, 2024 as 20 and 24. Milliseconds are dropped, so 5 March
    // 2024, 14:07:09.500 gives "05032024140709".
    two(buf + 4, y / 100);
    two(buf + 6, y % 100);
    two(buf + 8, h);
    two(buf + 10, n);
    two(buf + 12, s);
    // The hand-filled buffer has no terminating zero, so the length must be passed.
    return std::string(buf, 14);
}

TDateTime StampTextToDateTime(const std::string& text) {
    auto field = [&](size_t pos, size_t len) {
        const std::string f = pos < text.size() ? text.substr(pos, len) : std::string();
        // StrToInt would accept a sign, so "+5" or "-5" as a day is refused here first. A field
        // beyond the end of the text is empty, passes this loop and is refused by StrToInt.
        for (char c : f)
            if (!IsAsciiDigit(c)) throw EConvertError("'" + f + "' is not a valid integer value");
        return StrToInt(f);
    };
    const int day = field(0, 2), month = field(2, 2), year = field(4, 4);
    TDateTime dt = EncodeDate(year, month, day);
    // With 9 to 13 characters the part after the date is ignored and the result is the date alone.
    if (text.size() > 13) dt += EncodeTime(field(8, 2), field(10, 2), field(12, 2), 0);
    return dt;
}

std::string ExpandDateMacro(const std::string& text) {
    const size_t open = text.find('%');
    if (open == std::string::npos) return text;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) return text;
    std::string pattern = text.substr(open + 1, close - open - 1);
    // The week goes through the formatter as the marker "%ww%" and is exchanged for digits in the
    // formatted text, so week 7 appears as "07". The marker has to match the one given to
    // ReplaceEvery below.
    ReplaceFirstIn(pattern, "ww", "%ww%");
    ReplaceFirstIn(pattern, "WW", "%ww%");
    const TDateTime today = Date();
    // "%%" has an empty pattern and simply disappears: "a%%b" gives "ab". A second pair of percent
    // signs further on in the text stays as it is.
    std::string expanded = pattern.empty() ? std::string() : FormatDateTime(pattern, today);
    ReplaceEvery(expanded, "%ww%", Pad2(WeekNumberOfYear(today)));
    return text.substr(0, open) + expanded + text.substr(close + 1);
}

// The text is trimmed first, as a leading blank would make the first word empty. A blank must
// follow the number, so "15 ms" gives 15 but "15ms" gives -1, and a real -1 looks the same as a
// failure.
int ParseLeadingInt(const std::string& text) {
    const std::string t = Trim(text);
    int v;
    return TryParseInt(t.substr(0, t.find(' ')), v) ? v : -1;
}

// Uses the decimal separator of the format settings: "1.5 s" gives -1 where that is a comma.
double ParseLeadingFloat(const std::string& text) {
    const std::string t = Trim(text);
    double v;
    return TryParseFloat(t.substr(0, t.find(' ')), v) ? v : -1;
}

// The units are searched anywhere in the text and with their exact case, so "12 Mb" gives 3 and
// "12 MB" gives 0. Each later hit overwrites an earlier one.
int UnitSuffixClass(const std::string& text) {
    int result = 0;
    if (text.find("ms") != std::string::npos) result = -1;
    if (text.find("Kb") != std::string::npos) result = 2;
    if (text.find("Mb") != std::string::npos) result = 3;
    if (text.find("Gb") != std::string::npos) result = 4;
    return result;
}

// Unlike ReplaceEvery, this also removes occurrences that a deletion creates, so the result never
// contains part. With part "abc", "aabcbc" first becomes "abc" and then an empty text. An empty
// part would match without end and is returned early.
std::string RemoveAll(const std::string& text, const std::string& part) {
    if (part.empty()) return text;
    std::string s = text;
    size_t from = 0;
    size_t p;
    while ((p = s.find(part, from)) != std::string::npos) {
        s.erase(p, part.size());
        // Nothing before p matched, so a new occurrence can only straddle the place of the deletion.
        from = p >= part.size() - 1 ? p - (part.size() - 1) : 0;
    }
    return s;
}

std::string UNCHostPart(const std::string& path) {
    if (path.size() < 3) return {};
    // Starts behind the two leading backslashes, which are assumed and not checked. A path without
    // a further backslash is returned whole.
    const size_t bs = path.find('\\', 2);
    return bs == std::string::npos ? path : path.substr(0, bs);
}

char FormatSeparatorChar(const std::string& format) {
    // The last character is not looked at, so "yyyy." gives 0. Written as i + 1 because size() - 1
    // would wrap round on an empty format.
    for (size_t i = 0; i + 1 < format.size(); ++i)
        if (!IsAsciiLetter(format[i])) return format[i];
    return 0;
}

std::string URLEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        // "." and ":" are coded like every other byte: a "+" would reach the web pager as a blank, turning
        // "ops@example.org" into "ops@example org" and every time of day into "05 04 49".
        if (IsAsciiAlnum(c)) {
            out += c;
        } else {
            // As a signed char, a byte above 127 would give a negative index into kHex. "@" is
            // 0x40 and becomes "%40".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string URLDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two letters or digits after it is copied as it stands, so "100%"
        // survives. "%40" gives 16 * 4 + 0 = 64, which is "@". Decoded characters are not read
        // again: "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && IsAsciiAlnum(text[i + 1]) && IsAsciiAlnum(text[i + 2])) {
            out += static_cast<char>((16 * CharValue(text[i + 1]) + CharValue(text[i + 2])) % 256);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Takes the URL apart from the front: scheme, user part, host, path, and last the port out of the
// host. From "u:p@host:8443/a" come User "u", Password "p", Host "host", Port 8443 and Path "a",
// without its slash. With neither a known scheme nor a port, Port keeps its default of 80.
TURLParts SplitURL(const std::string& url) {
    TURLParts parts;
    std::string rest = url;
    static const struct { const char* scheme; int port; } kSchemes[] = {
        {"ftp://", 21}, {"gopher://", 70}, {"http://", 80}, {"https://", 443}};
    for (const auto& s : kSchemes) {
        if (StartsWithNoCase(rest, s.scheme)) {
            rest.erase(0, std::char_traits<char>::length(s.scheme));
            parts.Port = s.port;
        }
    }
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        const std::string userPart = rest.substr(0, at);
        rest.erase(0, at + 1);
        // Only the first colon divides the two, so a password may itself contain colons.
        const size_t colon = userPart.find(':');
        if (colon == std::string::npos) {
            parts.User = userPart;
        } else {
            parts.User = userPart.substr(0, colon);
            parts.Password = userPart.substr(colon + 1, 200);
        }
    }
    size_t sep = rest.find('/');
    // A backslash counts as the end of the host only when there is no slash at all.
    if (sep == std::string::npos) sep = rest.find('\\');
    if (sep == std::string::npos) {
        parts.Host = rest;
    } else {
        parts.Host = rest.substr(0, sep);
        parts.Path = rest.substr(sep + 1);
    }
    const size_t colon = parts.Host.find(':');
    if (colon != std::string::npos) {
        int port;
        // Done after the scheme, so an explicit port wins over the scheme's. When the text is not
        // a number, the scheme's port stays, and the colon and what follows still leave the host.
        // The separate variable matters, as a failed parse can change it.
        if (TryParseInt(parts.Host.substr(colon + 1, 200), port)) parts.Port = port;
        parts.Host.erase(colon);
    }
    return parts;
}

std::string ColorToHTML(TColor color) {
    // "#RRGGBB" in capitals, by hand: it is formatted for every cell of every HTML log record.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    std::string out(7, '#');
    // The lowest byte of the colour is red and comes first in the text: i = 0 fills places 1 and
    // 2, so 0x0000FF gives "#FF0000". Place 0 keeps its "#" from the fill.
    for (int i = 0; i < 3; ++i) {
        const uint32_t byte = (rgb >> (8 * i)) & 0xFFu;
        out[size_t(1 + 2 * i)] = kHex[byte >> 4];
        out[size_t(2 + 2 * i)] = kHex[byte & 0xFu];
    }
    return out;
}

// Keeps a value on one line of the log, which is read line by line. Since no "<" of the text
// survives, an escaped value cannot contain the "<!--" that opens a marker.
std::string TextToHTML(const std::string& text) {
    // One pass: "<" and ">" become "&lt" and "&gt"; CR LF, a lone CR and a lone LF each become "<br>".
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') out += "&lt";
        else if (c == '>') out += "&gt";
        else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "<br>";
        } else if (c == '\n') out += "<br>";
        else out += c;
    }
    return out;
}

// Undoes the two bracket escapes only; a "<br>" stays in the result.
std::string HTMLToText(const std::string& text) {
    std::string out = text;
    ReplaceEvery(out, "&lt", "<");
    ReplaceEvery(out, "&gt", ">");
    return out;
}

int ExtractLogMarkerText(const std::string& line, std::string& text) {
    // A log line holds many "<" and few "Y": the markers ("<!--YQIM-->", "<!--YQSM-->") are looked for
    // by their "Y", and a value without "&" holds nothing to unescape. Both matter to a log of a
    // million lines.
    constexpr size_t npos = std::string::npos;
    const std::string_view record = kLogRecordMarker, system = kLogSystemMarker;
    constexpr size_t kBeforeY = 4;  // "<!--"
    // Relies on the first "Y" of a marker standing behind exactly four characters. The search
    // starts at from + 4, so y - kBeforeY never falls below from, and a "Y" that belongs to other
    // text just moves the search on by one.
    auto find = [&line](std::string_view marker, size_t from) -> size_t {
        for (size_t y = from + kBeforeY; y < line.size(); ++y) {
            const void* hit = std::memchr(line.data() + y, 'Y', line.size() - y);
            if (!hit) return npos;
            y = static_cast<size_t>(static_cast<const char*>(hit) - line.data());
            if (line.compare(y - kBeforeY, marker.size(), marker) == 0) return y - kBeforeY;
        }
        return npos;
    };
    // The value runs from the end of the marker to the next marker of the same kind, or to the end
    // of the line when none follows.
    auto take = [&](std::string_view marker, size_t at) {
        const size_t b = at + marker.size();
        const size_t e = find(marker, b);
        const std::string_view between(line.data() + b, (e == npos ? line.size() : e) - b);
        if (between.find('&') == std::string_view::npos)
            text.assign(between);
        else
            text = HTMLToText(std::string(between));
    };
    // Records are looked for first, so a line with both markers counts as kind 2. The text is
    // written only after a hit, which leaves it untouched for kind 0.
    if (const size_t at = find(record, 0); at != npos) {
        take(record, at);
        return 2;
    }
    // System messages are escaped as test values are (they carry socket and server texts).
    if (const size_t at = find(system, 0); at != npos) {
        take(system, at);
        return 1;
    }
    return 0;
}

std::string DateTimeToDurationText(TDateTime span) {
    // Whole milliseconds first, so a span a hair under a full day rounds into the day count and never
    // reads as a day too few.
    const int64_t total = std::llround(std::fabs(span) * static_cast<double>(kMsPerDay));
    const int64_t days = total / kMsPerDay;
    const int64_t secs = total % kMsPerDay / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
    if (days == 0) return buf;
    return std::to_string(days) + (days >= 2 ? " days " : " day ") + buf;
}

std::string RandomDigitString(int count) {
    // A generator per thread, seeded from the system's entropy source: callers on different threads
    // never share state, and two calls in quick succession still differ.
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string out;
    // A negative count would turn into a huge size here; with the test it gives an empty text, as
    // the loop does not run either.
    if (count > 0) out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + digit(gen));
    return out;
}

}  // namespace nv

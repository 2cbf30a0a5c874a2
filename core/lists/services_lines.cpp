/*
 * Takes port list lines apart and builds such lines from the system's services text. Reading works
 * on single lines: one function finds the port number, and the line parser and the port search
 * both rely on it. Building splits the text into lines and words, drops what has no numeric port,
 * and pads each result so that the column reader finds the description at its fixed position. Both
 * directions share the column constant, so changing it affects lines already stored.
 */
#include "core/lists/services_lines.h"

#include <charconv>

#include "core/base/exceptions.h"
#include "core/base/strings.h"

namespace nv {

namespace {

constexpr size_t kDescriptionColumn = 34;  // character position 35
constexpr size_t kDescriptionLength = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The words of a text split at runs of blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::string LeftTrimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

// The whole trimmed text must be a number: "80x" fails, and so does a value too large for int.
// Without a slash the entire line is tried. Use port only when the result is true, since "80x"
// still stores 80 in it.
bool ServicesLinePort(const std::string& line, int& port) {
    const std::string head = Trim(line.substr(0, line.find('/')));
    const char* end = head.data() + head.size();
    const auto r = std::from_chars(head.data(), end, port);
    return !head.empty() && r.ec == std::errc() && r.ptr == end;
}

TServicesLine ParseServicesLine(const std::string& raw) {
    TServicesLine out;
    // Leading blanks must go first, or the first blank found below would be at the line's start
    // and Name would take in the port text.
    const std::string line = LeftTrimmed(raw);
    const size_t slash = line.find('/');
    // Only three letters are compared, in lower case, so "TCP" matches and so does a longer word
    // that begins with it.
    if (slash != std::string::npos) out.IsTcp = LowerAscii(line.substr(slash + 1, 3)) == "tcp";
    if (const size_t blank = line.find_first_of(" \t"); blank != std::string::npos) out.Name = Trim(line.substr(blank));
    out.PortValid = ServicesLinePort(line, out.Port);
    return out;
}

// Works on the untrimmed line because the description is found by position; removing leading
// blanks would shift it.
TServicesColumns ServicesLineColumns(const std::string& line) {
    TServicesColumns out;
    const size_t start = line.find_first_not_of(" \t");
    const size_t blank = start == std::string::npos ? std::string::npos : line.find_first_of(" \t", start);
    if (start != std::string::npos) out.PortText = line.substr(start, blank - start);
    // A port text reaching the description's column, or a line with no blank after it, leaves
    // Names empty; npos fails this comparison too.
    if (blank < kDescriptionColumn) out.Names = Trim(line.substr(blank, kDescriptionColumn - blank));
    if (line.size() > kDescriptionColumn) out.Description = Trim(line.substr(kDescriptionColumn, kDescriptionLength));
    return out;
}

int IndexOfServicesPort(const std::vector<std::string>& lines, int port) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // A header or comment line names no port; it must not hide the ports listed after it.
        int p = 0;
        if (ServicesLinePort(lines[i], p) && p == port) return static_cast<int>(i);
    }
    return -1;
}

const char* const kSystemServicesFile = "/etc/services";

std::vector<std::string> ServicesListFromSystem(const std::string& servicesText) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < servicesText.size()) {
        size_t end = servicesText.find_first_of("\r\n", at);
        if (end == std::string::npos) end = servicesText.size();
        const std::string raw = servicesText.substr(at, end - at);
        // A CR LF pair counts as one line end. On a last line without an end, this moves past the
        // text and stops the loop.
        at = end + (servicesText.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const size_t hash = raw.find('#');
        const std::vector<std::string> fields = Words(raw.substr(0, hash));
        if (fields.size() < 2) continue;
        const size_t slash = fields[1].find('/');
        // An empty port needs its own test, because the digit check below finds nothing wrong in
        // an empty string.
        if (slash == std::string::npos || slash == 0) continue;
        const std::string port = fields[1].substr(0, slash);
        if (port.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string head = port + "/" + fields[1].substr(slash + 1);
        // The name starts at index 11 when the head has at most 10 characters: "80/tcp" gets 5
        // blanks. A longer head gets one.
        std::string line = head + std::string(head.size() < 10 ? 11 - head.size() : 1, ' ') + fields[0];
        for (size_t i = 2; i < fields.size(); ++i) {
            // Keeps the line at 33 characters or fewer, so a blank always precedes the
            // description. The first alias that does not fit ends the list, even if a later one is
            // shorter.
            if (line.size() + 1 + fields[i].size() >= kDescriptionColumn) break;
            line += " " + fields[i];
        }
        std::string description;
        if (hash != std::string::npos)
            for (const std::string& w : Words(raw.substr(hash + 1))) description += (description.empty() ? "" : " ") + w;
        if (!description.empty() && line.size() < kDescriptionColumn)
            line += std::string(kDescriptionColumn - line.size(), ' ') + description;
        out.push_back(std::move(line));
    }
    return out;
}

std::string ServicesListText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    // An empty list still yields one line feed, so the text is never empty.
    return text.empty() ? "\n" : text;
}

}  // namespace nv

/*
 * Applies a block of session data to a list of text lines, always working on the last one. Both
 * two-character line ends are first reduced to '\n'; then one pass handles control characters
 * singly and copies ordinary text in runs.
 */
#include "front/telnet_simple_text.h"

namespace nv {
namespace {

// The search resumes after each match, so inserted text is not searched again; from must not be
// empty, or start would never advance.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size())
        out.append(text, start, at - start).append(to);
    out.append(text, start, std::string::npos);
    return out;
}

}  // namespace

int ApplySimpleWindowText(std::vector<std::string>& lines, const std::string& raw) {
    if (lines.empty()) lines.emplace_back();
    const std::string text = ReplaceAll(ReplaceAll(raw, "\r\n", "\n"), "\n\r", "\n");
    int beeps = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string& last = lines.back();
        const char c = text[i];
        switch (c) {
            case '\a': ++beeps; break;
            case '\b':
                if (!last.empty()) last.pop_back();
                break;
            // Pads to the next multiple of 8: length 3 gets 5 blanks, length 8 gets 8.
            case '\t': last.append(8 - last.size() % 8, ' '); break;
            case '\n': lines.emplace_back(); break;
            case '\0':
            case '\v':
            case '\f': break;
            case '^': ++i; break;  // the caret and the character after it
            default: {
                // A run of ordinary characters goes in at once.
                size_t end = i + 1;
                while (end < text.size()) {
                    const unsigned char n = static_cast<unsigned char>(text[end]);
                    if (n == '^' || n == '\a' || n == '\b' || n == '\t' || n == '\n' || n == 0 || n == '\v' || n == '\f') break;
                    ++end;
                }
                last.append(text, i, end - i);
                // The loop's ++i then lands on end.
                i = end - 1;
            }
        }
    }
    return beeps;
}

}  // namespace nv

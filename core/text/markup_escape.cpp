/*
 * Walks a value byte by byte, copying what may stand and replacing the rest with entities or
 * hexadecimal escapes. The HTML forms list what must change and pass everything else; the
 * JavaScript and CSS forms list what may stay and escape all other ASCII. Escaping is not
 * idempotent, so a value must go through once: a second pass would turn "&amp;" into "&amp;amp;".
 */
#include "core/text/markup_escape.h"

#include <cstdio>

namespace nv {

namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Writes the highest digit first, padded with zeros: 0x27 gives "27" with 2 digits and "000027"
// with 6.
void AppendHex(std::string& out, unsigned char c, int digits) {
    static const char* const kHex = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

}  // namespace

std::string EscapeHtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r':
                // Skips the LF of a CR LF pair so that the pair gives one "<br>"; the bound check
                // covers a CR that ends the text.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "<br>";
                break;
            case '\n': out += "<br>"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// The entity standing for c in an attribute value, or null where c stands for itself. A bare (unquoted)
// value also encodes what would end it or start another attribute.
const char* AttrEntity(char c, bool bare) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        case '\'': return "&#39;";
        default: break;
    }
    // Null tells the caller to copy the character: inside quotes, blanks and "=" are plain
    // content.
    if (!bare) return nullptr;
    switch (c) {
        case '`': return "&#96;";
        case '=': return "&#61;";
        case ' ': return "&#32;";
        case '\t': return "&#9;";
        case '\n': return "&#10;";
        case '\f': return "&#12;";
        case '\r': return "&#13;";
        default: return nullptr;
    }
}

std::string EscapeAttr(const std::string& text, bool bare) {
    std::string out;
    out.reserve(text.size() + text.size() / (bare ? 4 : 8));
    for (const char c : text) {
        if (const char* entity = AttrEntity(c, bare)) out += entity;
        else out += c;
    }
    return out;
}

}  // namespace

std::string EscapeHtmlAttr(const std::string& text) { return EscapeAttr(text, false); }

std::string EscapeHtmlBareAttr(const std::string& text) { return EscapeAttr(text, true); }

std::string EscapeJsString(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged to keep multi-byte UTF-8 characters whole; a \xHH for
        // each byte would make separate characters of them.
        if (c >= 0x80 || IsAsciiAlnum(c)) {
            out += ch;
            continue;
        }
        switch (c) {
            case '_': case '.': case ',': case ':': case '/': case '@': case '#': case '+': case '-': case '%':
                out += ch;
                break;
            default:
                out += "\\x";
                AppendHex(out, c, 2);
        }
    }
    return out;
}

std::string EscapeCss(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || IsAsciiAlnum(c)) {
            out += ch;
            continue;
        }
        switch (c) {
            case '_': case '.': case ',': case '#': case '%': case '-':
                out += ch;
                break;
            default:
                // Six digits: the escape needs no blank to end it.
                out += '\\';
                // ";" (0x3b) becomes \00003b. A CSS escape takes at most six hex digits, so a
                // following "a" is not read into it.
                AppendHex(out, c, 6);
        }
    }
    return out;
}

}  // namespace nv

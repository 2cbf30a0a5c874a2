/*
 * Replaces macros in a text kept as a sequence of runs, quoting each inserted value for its
 * destination. A replacement pass searches the open runs, builds a new run list in a second object
 * and moves it back at the end; sealed runs are copied across unread. The token methods are thin
 * layers over that scan and differ in how they append the value. Appending joins neighbouring runs
 * of the same kind, so a later pass can find a token that spans two open pieces.
 */
#include "core/text/macro_text.h"

#include <cstring>
#include <optional>

#include "core/base/product_basics.h"
#include "core/text/markup_escape.h"

namespace nv {

namespace {

// "-12", "7", "3.25": digits with an optional sign and fraction, nothing a script could read otherwise.
bool IsPlainNumber(const std::string& value) {
    // A lone "-" is not skipped as a sign and then fails as a non-digit. At least one digit must
    // stand before any point, so ".5" is refused, and so is "3." further down.
    size_t i = value.size() > 1 && value[0] == '-' ? 1 : 0;
    const size_t start = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    if (i == start) return false;
    if (i < value.size() && value[i] == '.') {
        const size_t fraction = ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
        if (i == fraction) return false;
    }
    return i == value.size();
}

}  // namespace

// Only JsCode can add delimiters of its own; for Sql or JsString the template has to supply the
// quotes around the macro.
std::string QuoteMacroValue(const std::string& value, TMacroQuoting quoting) {
    switch (quoting) {
        case TMacroQuoting::None:
            return value;
        case TMacroQuoting::Argv: {
            std::string out;
            out.reserve(value.size());
            for (char c : value)
                if (c != '\0') out += c;
            return out;
        }
        case TMacroQuoting::Sql: {
            std::string out;
            out.reserve(value.size() + 4);
            for (char c : value) {
                if (c == '\0') continue;
                out += c;
                // O'Brien becomes O''Brien, which SQL reads back as a single quote inside the
                // literal.
                if (c == '\'') out += '\'';
            }
            return out;
        }
        case TMacroQuoting::Html:
            return TextToHTML(value);
        case TMacroQuoting::HtmlText:
            return EscapeHtmlText(value);
        case TMacroQuoting::HtmlAttr:
            return EscapeHtmlAttr(value);
        case TMacroQuoting::HtmlBareAttr:
            return EscapeHtmlBareAttr(value);
        case TMacroQuoting::JsString:
            return EscapeJsString(value);
        case TMacroQuoting::JsCode:
            // A plain number stays a number, so a template can count with it; anything else becomes a
            // string literal and cannot change the script.
            if (IsPlainNumber(value)) return value;
            // The value a'b becomes 'a\x27b': the escaping leaves no raw quote that could end the
            // literal.
            return "'" + EscapeJsString(value) + "'";
        case TMacroQuoting::Css:
            return EscapeCss(value);
    }
    return value;
}

// Only the text's letters are folded, so a token passed with lower-case letters would not match.
// An empty token counts as absent.
size_t FindTokenNoCase(std::string_view text, std::string_view upperToken, size_t from) {
    const size_t n = upperToken.size();
    if (n == 0 || text.size() < n) return std::string_view::npos;
    const char first = upperToken[0];
    const bool letter = first >= 'A' && first <= 'Z';
    const char firstLower = letter ? static_cast<char>(first - 'A' + 'a') : first;
    for (size_t i = from; i + n <= text.size(); ++i) {
        // The span given to memchr ends at the last start where the whole token still fits: with
        // 10 characters, a 4-character token and i = 2 it covers indexes 2 to 6.
        if (!letter) {
            // Tokens open with "%": jump from sign to sign.
            const void* hit = std::memchr(text.data() + i, first, text.size() - n + 1 - i);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        } else {
            const char c = text[i];
            if (c != first && c != firstLower) continue;
        }
        size_t k = 1;
        for (; k < n; ++k) {
            char t = text[i + k];
            if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 'a' + 'A');
            if (t != upperToken[k]) break;
        }
        if (k == n) return i;
    }
    return std::string_view::npos;
}

TMacroText::TMacroText(std::string text, TMacroQuoting quoting) : quoting_(quoting) {
    runs_.push_back(TMacroRun{std::move(text), false});
}

std::string TMacroText::Str() const {
    if (runs_.size() == 1) return runs_[0].Text;
    std::string out;
    for (const auto& r : runs_) out += r.Text;
    return out;
}

bool TMacroText::OpenContains(std::string_view upperToken) const {
    for (const auto& r : runs_)
        if (!r.Sealed && FindTokenNoCase(r.Text, upperToken, 0) != std::string_view::npos) return true;
    return false;
}

// Copies the open runs upper-cased into one buffer and records each gap between consecutive "%"
// signs. A sign closes one name and opens the next, so "%A%B%" gives both A and B.
void TMacroNames::Fill(const TMacroText& text) {
    upper_.clear();
    spans_.clear();
    for (const auto& r : text.Runs()) {
        if (r.Sealed) continue;
        const size_t base = upper_.size();
        upper_ += r.Text;
        // Reset for each run, so a name cannot begin in one open run and end in another across a
        // sealed value.
        size_t open = std::string::npos;
        for (size_t i = base; i < upper_.size(); ++i) {
            char& c = upper_[i];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c == '%') {
                // Offsets stay valid when upper_ reallocates for a later run; views into it would
                // not.
                if (open != std::string::npos) spans_.emplace_back(open + 1, i - open - 1);
                open = i;
            }
        }
    }
}

bool TMacroNames::Has(std::string_view upperName) const {
    for (const auto& [off, len] : spans_)
        if (len == upperName.size() && std::string_view(upper_).substr(off, len) == upperName) return true;
    return false;
}

bool TMacroNames::HasPrefix(std::string_view upperPrefix) const {
    for (const auto& [off, len] : spans_)
        if (len >= upperPrefix.size() && std::string_view(upper_).substr(off, upperPrefix.size()) == upperPrefix)
            return true;
    return false;
}

void TMacroText::AppendOpen(std::string_view text) {
    if (text.empty()) return;
    if (!runs_.empty() && !runs_.back().Sealed) {
        runs_.back().Text.append(text);
    } else {
        runs_.push_back(TMacroRun{std::string(text), false});
    }
}

void TMacroText::AppendTemplate(std::string_view text) { AppendOpen(text); }

// Values of both sources are quoted; the source decides only whether the result can be scanned
// later. With quoting None, outside values stay open too.
void TMacroText::AppendValue(const std::string& value, TMacroSource source) {
    std::string quoted = QuoteMacroValue(value, quoting_);
    if (quoting_ != TMacroQuoting::None && source == TMacroSource::Outside) {
        if (quoted.empty()) return;
        if (!runs_.empty() && runs_.back().Sealed) {
            runs_.back().Text += quoted;
        } else {
            runs_.push_back(TMacroRun{std::move(quoted), true});
        }
        return;
    }
    AppendOpen(quoted);
}

void TMacroText::AppendText(const TMacroText& other) {
    for (const auto& r : other.runs_) {
        if (r.Text.empty()) continue;
        if (!r.Sealed) {
            AppendOpen(r.Text);
        } else if (!runs_.empty() && runs_.back().Sealed) {
            runs_.back().Text += r.Text;
        } else {
            runs_.push_back(r);
        }
    }
}

// Finder positions refer to the run being read while replacements go to a separate object, which
// is why inserted text is not seen again in this pass. A match cannot cross a run boundary.
bool TMacroText::Scan(const TFinder& find, const TReplacer& replace) {
    // Most texts hold no match at all: look before rebuilding anything.
    bool any = false;
    for (const auto& r : runs_) {
        size_t len = 0;
        if (!r.Sealed && find(r.Text, 0, len) != std::string_view::npos) {
            any = true;
            break;
        }
    }
    if (!any) return false;

    TMacroText out;
    // AppendValue quotes by the mode of the object it appends to, so the mode must be set before
    // the first replacement.
    out.quoting_ = quoting_;
    bool replaced = false;
    for (const auto& r : runs_) {
        if (r.Sealed) {
            out.runs_.push_back(r);
            continue;
        }
        const std::string_view text = r.Text;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t len = 0;
            const size_t start = find(text, pos, len);
            if (start == std::string_view::npos) break;
            // With the text "a%X%b" and the token "%X%", start is 1 and len is 3: "a" is copied,
            // the value appended, and pos becomes 4, leaving "b" for the tail.
            out.AppendOpen(text.substr(pos, start - pos));
            const std::string_view matched = text.substr(start, len);
            if (replace(matched, out)) {
                replaced = true;
            } else {
                out.AppendOpen(matched);
            }
            pos = start + len;
            if (len == 0) break;  // a finder that matches nothing would never end
        }
        if (pos < text.size()) out.AppendOpen(text.substr(pos));
    }
    runs_ = std::move(out.runs_);
    // Empty pieces are dropped on appending, so a text that was only a macro with an empty value
    // ends up without runs; one empty open run takes their place.
    if (runs_.empty()) runs_.push_back(TMacroRun{});
    return replaced;
}

bool TMacroText::ReplaceToken(std::string_view upperToken, const std::function<std::string()>& value,
                              TMacroSource source) {
    // An optional tells "not computed yet" from "computed and empty", so even an empty value is
    // asked for only once.
    std::optional<std::string> cached;
    return Scan(
        [upperToken](std::string_view text, size_t from, size_t& length) {
            length = upperToken.size();
            return FindTokenNoCase(text, upperToken, from);
        },
        [&](std::string_view, TMacroText& out) {
            if (!cached) cached = value();
            out.AppendValue(*cached, source);
            return true;
        });
}

bool TMacroText::ReplaceTokenWithText(std::string_view upperToken, const std::function<TMacroText()>& value) {
    std::optional<TMacroText> cached;
    return Scan(
        [upperToken](std::string_view text, size_t from, size_t& length) {
            length = upperToken.size();
            return FindTokenNoCase(text, upperToken, from);
        },
        [&](std::string_view, TMacroText& out) {
            if (!cached) cached = value();
            out.AppendText(*cached);
            return true;
        });
}

}  // namespace nv

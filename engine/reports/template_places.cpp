/*
 * Cuts an HTML template into runs of text, each tagged with the place its bytes stand in. The
 * splitter makes one forward pass with a shared position: Run calls Data until the end is reached,
 * Data takes one stretch of text plus one piece of markup, and start tags lead on to attributes,
 * values and the content of script and style elements. Each reader emits the bytes it passes in
 * order and leaves the position just behind them, so the runs join back to the input. A new branch
 * must keep both habits.
 */
#include "engine/reports/template_places.h"

namespace nv {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes ASCII letters only; bytes of UTF-8 characters pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text side is lowered, so lowerWord must already be lower case: "</SCRIPT" matches
// "</script". The position must not lie past the end of text, or the unsigned subtraction wraps
// round and the length test passes.
bool StartsNoCase(std::string_view text, size_t at, std::string_view lowerWord) {
    if (text.size() - at < lowerWord.size()) return false;
    for (size_t k = 0; k < lowerWord.size(); ++k)
        if (Lower(text[at + k]) != lowerWord[k]) return false;
    return true;
}

// The quote characters an event attribute may write as references; the browser decodes them before
// the script reads the value.
size_t QuoteReference(std::string_view text, size_t at, char& quote) {
    // Each entry includes its semicolon, so the length returned covers the whole reference:
    // "&quot;" gives 6 and sets quote to a double quote. Without a match the result is 0 and quote
    // keeps its value.
    static constexpr std::pair<std::string_view, char> kRefs[] = {
        {"&quot;", '"'}, {"&#34;", '"'}, {"&#x22;", '"'}, {"&apos;", '\''}, {"&#39;", '\''}, {"&#x27;", '\''}};
    for (const auto& [ref, q] : kRefs)
        if (StartsNoCase(text, at, ref)) {
            quote = q;
            return ref.size();
        }
    return 0;
}

// Holds a view of the template, so the caller's text must stay alive until Run returns; the runs
// themselves are copies.
class TSplitter {
public:
    explicit TSplitter(std::string_view html) : t_(html) {}

    std::vector<TTemplateRun> Run() {
        while (i_ < t_.size()) Data();
        // Moves the runs out, so an instance serves for one Run.
        return std::move(out_);
    }

private:
    // Appends the bytes from..to to the last run when the place is the same, which keeps
    // neighbouring runs different even though Script emits byte by byte. An empty range adds
    // nothing, so callers need not test for one.
    void Emit(size_t from, size_t to, TMacroQuoting place) {
        if (to <= from) return;
        if (!out_.empty() && out_.back().Place == place) {
            out_.back().Text.append(t_.substr(from, to - from));
        } else {
            out_.push_back(TTemplateRun{std::string(t_.substr(from, to - from)), place});
        }
    }

    // Element text up to the next tag, comment or declaration, then that.
    void Data() {
        const size_t start = i_;
        while (i_ < t_.size()) {
            // A "<" opens markup only before a letter, "/", "!" or "?". In "a < b" it is followed
            // by a space and stays text, as does a "<" that is the last byte.
            if (t_[i_] == '<' && i_ + 1 < t_.size()) {
                const char n = t_[i_ + 1];
                if (IsLetter(n) || n == '/' || n == '!' || n == '?') break;
            }
            ++i_;
        }
        Emit(start, i_, TMacroQuoting::HtmlText);
        if (i_ >= t_.size()) return;
        if (StartsNoCase(t_, i_, "<!--")) {
            // A comment reads as text: an escaped value holds no ">" to end it.
            const size_t end = t_.find("-->", i_ + 4);
            // A comment that is never closed takes the rest of the template.
            const size_t stop = end == std::string_view::npos ? t_.size() : end + 3;
            Emit(i_, stop, TMacroQuoting::HtmlText);
            i_ = stop;
            return;
        }
        // The loop above stopped at a "<" with a byte behind it, so reading the next one stays in
        // range.
        if (!IsLetter(t_[i_ + 1])) {
            // An end tag, a declaration or a processing instruction: up to its ">".
            const size_t end = t_.find('>', i_);
            const size_t stop = end == std::string_view::npos ? t_.size() : end + 1;
            Emit(i_, stop, TMacroQuoting::HtmlBareAttr);
            i_ = stop;
            return;
        }
        // The name comes back empty when the template ends inside the tag, so neither raw element
        // is entered then. Without this step a "<" in a script, as in "if (a<b)", would be read as
        // a tag.
        const std::string name = StartTag();
        if (name == "script") RawElement("</script", true);
        else if (name == "style") RawElement("</style", false);
    }

    // A start tag: its name and attributes up to ">"; the lower-case name.
    std::string StartTag() {
        const size_t start = i_;
        ++i_;  // '<'
        std::string name;
        while (i_ < t_.size() && !IsSpace(t_[i_]) && t_[i_] != '/' && t_[i_] != '>') name += Lower(t_[i_++]);
        Emit(start, i_, TMacroQuoting::HtmlBareAttr);
        // Each pass moves on: it either ends at ">" or lets Attribute take at least one character,
        // so malformed tags cannot hold the loop. For "<br/>" the "/" goes out as a gap and the
        // ">" returns "br".
        while (i_ < t_.size()) {
            const size_t gap = i_;
            while (i_ < t_.size() && (IsSpace(t_[i_]) || t_[i_] == '/')) ++i_;
            Emit(gap, i_, TMacroQuoting::HtmlBareAttr);
            if (i_ >= t_.size()) break;
            if (t_[i_] == '>') {
                Emit(i_, i_ + 1, TMacroQuoting::HtmlBareAttr);
                ++i_;
                return name;
            }
            Attribute();
        }
        return {};  // the template ends inside the tag
    }

    // Reads one attribute with its value, if it has one. StartTag calls it only on a byte that is
    // not a space, "/" or ">"; the first character is read without a bounds test and relies on
    // that. For onclick="f('x')" the name, "=" and outer quotes are bare attribute, f( and the
    // inner quotes and bracket are code, and x is string.
    void Attribute() {
        const size_t start = i_;
        std::string name;
        // The first character belongs to the name even when it is "=".
        do {
            name += Lower(t_[i_++]);
        } while (i_ < t_.size() && !IsSpace(t_[i_]) && t_[i_] != '/' && t_[i_] != '>' && t_[i_] != '=');
        // Looks ahead with k, since spaces may stand before "=". When no "=" follows, i_ is still
        // at the end of the name and StartTag emits the spaces as a gap.
        size_t k = i_;
        while (k < t_.size() && IsSpace(t_[k])) ++k;
        if (k >= t_.size() || t_[k] != '=') {
            Emit(start, i_, TMacroQuoting::HtmlBareAttr);
            return;  // no value
        }
        ++k;
        while (k < t_.size() && IsSpace(t_[k])) ++k;
        i_ = k;
        // Any name of three or more letters beginning with "on" counts as an event, without a list
        // of known events; "on" alone does not.
        const bool event = name.size() > 2 && name[0] == 'o' && name[1] == 'n';
        const bool style = name == "style";
        if (i_ < t_.size() && (t_[i_] == '"' || t_[i_] == '\'')) {
            const char quote = t_[i_++];
            Emit(start, i_, TMacroQuoting::HtmlBareAttr);
            size_t end = t_.find(quote, i_);
            // Without a closing quote the value runs to the end of the template, and the test
            // below then finds no quote to emit.
            if (end == std::string_view::npos) end = t_.size();
            Value(end, event, style, TMacroQuoting::HtmlAttr);
            if (i_ < t_.size()) {
                Emit(i_, i_ + 1, TMacroQuoting::HtmlBareAttr);
                ++i_;
            }
            return;
        }
        Emit(start, i_, TMacroQuoting::HtmlBareAttr);
        // An unquoted value ends at a space or ">" but not at "/", so href=/a/b is a single value.
        size_t end = i_;
        while (end < t_.size() && !IsSpace(t_[end]) && t_[end] != '>') ++end;
        Value(end, event, style, TMacroQuoting::HtmlBareAttr);
    }

    // An attribute value from i_ to end.
    void Value(size_t end, bool event, bool style, TMacroQuoting plain) {
        // The plain place is used only when the attribute is neither an event nor a style; it
        // tells a quoted value from a bare one.
        if (event) {
            Script(end, true);
        } else {
            Emit(i_, end, style ? TMacroQuoting::Css : plain);
        }
        i_ = end;
    }

    // The content of a script or style element, up to its end tag (which the next Data reads).
    void RawElement(std::string_view endTag, bool script) {
        // Tags inside the content are not looked at; only the matching end tag stops the search,
        // in either case of letters. If there is none, the content reaches the end of the
        // template.
        size_t end = i_;
        while (end < t_.size() && !StartsNoCase(t_, end, endTag)) ++end;
        if (script) {
            Script(end, false);
        } else {
            Emit(i_, end, TMacroQuoting::Css);
        }
        i_ = end;
    }

    // JavaScript from i_ to end: code, strings (quote references count in an attribute) and comments,
    // which read as strings (an escaped value holds no line end and no "*").
    void Script(size_t end, bool inAttribute) {
        // Quotes and comment marks are emitted as code and only what they enclose as string, so a
        // run of string never includes its own delimiters. Every step of two bytes first checks
        // that the second lies before end, so the position never passes it.
        enum { Code, String, Template, LineComment, BlockComment } state = Code;
        char quote = 0;
        while (i_ < end) {
            const size_t at = i_;
            char q = 0;
            // The view is cut at end so that a reference cannot be matched across the end of the
            // attribute value.
            const size_t ref = inAttribute && t_[at] == '&' ? QuoteReference(t_.substr(0, end), at, q) : 0;
            const char c = t_[at];
            switch (state) {
                case Code:
                    if (ref > 0 || c == '"' || c == '\'' || c == '`') {
                        const size_t len = ref > 0 ? ref : 1;
                        quote = ref > 0 ? q : c;
                        // Only a literal backtick opens a template literal. The two states differ
                        // in one rule: a line end closes a String but not a Template.
                        state = c == '`' && ref == 0 ? Template : String;
                        Emit(at, at + len, TMacroQuoting::JsCode);
                        i_ = at + len;
                    } else if (c == '/' && at + 1 < end && (t_[at + 1] == '/' || t_[at + 1] == '*')) {
                        state = t_[at + 1] == '/' ? LineComment : BlockComment;
                        Emit(at, at + 2, TMacroQuoting::JsCode);
                        i_ = at + 2;
                    } else {
                        Emit(at, at + 1, TMacroQuoting::JsCode);
                        i_ = at + 1;
                    }
                    break;
                case String:
                case Template:
                    // The backslash and the byte after it go together, so in 'it\'s' the middle
                    // quote does not close the string. With \&quot; the pair takes the "&", the
                    // next pass starts at "q", and the string stays open as well.
                    if (c == '\\' && at + 1 < end) {
                        Emit(at, at + 2, TMacroQuoting::JsString);
                        // Quotes are compared after decoding: a string opened by &#39; is closed
                        // by &#39;, &apos; or a plain single quote.
                        i_ = at + 2;
                    } else if ((ref > 0 && q == quote && state == String) || (ref == 0 && c == quote)) {
                        const size_t len = ref > 0 ? ref : 1;
                        Emit(at, at + len, TMacroQuoting::JsCode);
                        i_ = at + len;
                        state = Code;
                    } else if (state == String && (c == '\n' || c == '\r')) {
                        // A string cannot hold a line end: the script reads code again.
                        Emit(at, at + 1, TMacroQuoting::JsCode);
                        i_ = at + 1;
                        state = Code;
                    } else {
                        // A reference to the other kind of quote is content and is taken whole.
                        const size_t len = ref > 0 ? ref : 1;
                        Emit(at, at + len, TMacroQuoting::JsString);
                        i_ = at + len;
                    }
                    break;
                case LineComment:
                    Emit(at, at + 1, c == '\n' || c == '\r' ? TMacroQuoting::JsCode : TMacroQuoting::JsString);
                    if (c == '\n' || c == '\r') state = Code;
                    i_ = at + 1;
                    break;
                case BlockComment:
                    if (c == '*' && at + 1 < end && t_[at + 1] == '/') {
                        Emit(at, at + 2, TMacroQuoting::JsCode);
                        i_ = at + 2;
                        state = Code;
                    } else {
                        Emit(at, at + 1, TMacroQuoting::JsString);
                        i_ = at + 1;
                    }
                    break;
            }
        }
        i_ = end;
    }

    std::string_view t_;
    size_t i_ = 0;
    std::vector<TTemplateRun> out_;
};

}  // namespace

std::vector<TTemplateRun> SplitTemplateByPlace(std::string_view html) { return TSplitter(html).Run(); }

}  // namespace nv

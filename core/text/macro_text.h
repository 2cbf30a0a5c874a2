#pragma once
// The text that the macro stages work on. Each inserted value is quoted for where the expanded text
// goes (an argv element, SQL text inside the template's own quotes, HTML text). With quoting on, a value
// that came from outside (a reply, an event text, a page text) is sealed: later stages never scan it,
// so outside text cannot smuggle macros or references into the result. Values the operator wrote stay
// open and are scanned by the later stages like the template itself.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The places of an HTML page (core/text/markup_escape.h): element text, a quoted and an unquoted
// attribute value, the inside of a JavaScript string, JavaScript code (the value becomes a quoted
// string there) and CSS.
enum class TMacroQuoting { None, Argv, Sql, Html, HtmlText, HtmlAttr, HtmlBareAttr, JsString, JsCode, Css };

// The value as it is inserted for the target: Argv drops NUL bytes (one argv element cannot hold them),
// Sql doubles single quotes (and drops NUL bytes), Html escapes it with TextToHTML; the page places
// escape it for their place.
std::string QuoteMacroValue(const std::string& value, TMacroQuoting quoting);

// Where a value comes from.
enum class TMacroSource { Operator, Outside };

// A run of the text: open runs are scanned by the stages, sealed runs are final.
struct TMacroRun {
    std::string Text;
    bool Sealed = false;
};

class TMacroText {
public:
    TMacroText() = default;
    TMacroText(std::string text, TMacroQuoting quoting);

    TMacroQuoting Quoting() const { return quoting_; }
    const std::vector<TMacroRun>& Runs() const { return runs_; }
    // The whole text.
    std::string Str() const;
    // Whether an open run contains the (upper-case ASCII) token in any letter case.
    bool OpenContains(std::string_view upperToken) const;

    // Every occurrence of the upper-case token (in any letter case) in the open runs replaced by the
    // value, which is computed once at the first match; the search goes on after the inserted value.
    // Returns whether anything was replaced.
    bool ReplaceToken(std::string_view upperToken, const std::function<std::string()>& value, TMacroSource source);
    // The same where the value is itself a macro text (another test's expansion): its runs keep their
    // seals, and its open runs are quoted already.
    bool ReplaceTokenWithText(std::string_view upperToken, const std::function<TMacroText()>& value);

    // A general scan of the open runs: find(text, from) gives the next match (start, length) or npos;
    // value(matched) gives the replacement; every replacement of this pass is not scanned again.
    using TFinder = std::function<size_t(std::string_view text, size_t from, size_t& length)>;
    using TReplacer = std::function<bool(std::string_view matched, TMacroText& out)>;
    // replace appends the replacement to out (through Append/AppendText); returning false keeps the
    // matched text as written.
    bool Scan(const TFinder& find, const TReplacer& replace);

    // Building a text: operator and outside values (quoted here), and runs of another macro text.
    void AppendTemplate(std::string_view text);  // template text, not quoted
    void AppendValue(const std::string& value, TMacroSource source);
    void AppendText(const TMacroText& other);

private:
    void AppendOpen(std::string_view text);
    TMacroQuoting quoting_ = TMacroQuoting::None;
    std::vector<TMacroRun> runs_;
};

// The upper-cased texts between neighbouring "%" signs of a macro text's open runs. A token "%NAME%"
// (NAME without "%") occurs exactly when NAME is one of them, so one look here spares a search per
// macro. Refill after the text changed; the buffers are reused.
class TMacroNames {
public:
    void Fill(const TMacroText& text);
    bool Has(std::string_view upperName) const;
    // Whether a name starts with the prefix.
    bool HasPrefix(std::string_view upperPrefix) const;

private:
    std::string upper_;
    std::vector<std::pair<size_t, size_t>> spans_;  // offset and length in upper_
};

// ASCII case-insensitive search of an upper-case token; npos when absent.
size_t FindTokenNoCase(std::string_view text, std::string_view upperToken, size_t from);

}  // namespace nv

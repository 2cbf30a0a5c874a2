/*
 * Carries a message through a chain of expansion stages that rewrite one shared TMacroText in a
 * fixed order, so a later stage sees what an earlier one put in. The string overloads wrap the
 * text, run the TMacroText form and return the result. A reference to another test is handed to
 * ExpandTestMacros with that test. EvaluateExpression comes back into the same chain through a
 * small adapter.
 */
#include "core/text/message_macros.h"

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/text/expressions.h"
#include "core/settings/settings.h"
#include "core/text/test_macros.h"
#include "core/lists/user_variables_list.h"

namespace nv {

namespace {

// Replaces the token until none is left; a value holding its own token is inserted in one pass only, so
// the loop always ends.
void ReplaceTokenRepeatedly(TMacroText& text, const std::string& token, const std::string& value,
                            TMacroSource source) {
    // The check ignores letter case, so a value with "%dd%" counts as holding "%DD%".
    const bool selfHolding = FindTokenNoCase(value, token, 0) != std::string_view::npos;
    while (text.ReplaceToken(token, [&] { return value; }, source)) {
        if (selfHolding) break;
    }
}

// Token carries both percent signs, which are cut off before the name lookup; Pattern goes to
// FormatDateTime.
struct TDateToken {
    const char* Token;
    const char* Pattern;
};
// "%DD%" before "%DDD%" and "%D%": the closing sign keeps each token from touching the others.
constexpr TDateToken kDateTokens[] = {
    {"%DD%", "dd"}, {"%DDD%", "ddd"}, {"%D%", "d"},      {"%MM%", "mm"},
    {"%MMM%", "mmm"}, {"%M%", "m"},   {"%YY%", "yy"}, {"%YYYY%", "yyyy"},
};

// Lets the expression evaluator expand macros as messages do. The null folder makes the chain use
// the test's own folder.
class TTestExpressionMacros : public TExpressionMacros {
public:
    explicit TTestExpressionMacros(const TCustomTest& test) : test_(test) {}
    std::string Expand(const std::string& text) const override { return ExpandMessageMacros(text, nullptr, &test_); }

private:
    // Held by reference, so the test must outlive this object.
    const TCustomTest& test_;
};

}  // namespace

// The first lambda finds a reference, the second replaces it; returning false leaves the reference
// as written.
void ExpandTestReferences(TMacroText& text) {
    // Fetched at the first well-formed reference and kept, so one scan works on one environment
    // and the found tests stay reachable.
    std::shared_ptr<const TMacroEnvironment> env;
    text.Scan(
        [](std::string_view s, size_t from, size_t& length) {
            const size_t open = s.find("%::", from);
            if (open == std::string_view::npos) return std::string_view::npos;
            const size_t close = s.find('%', open + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            length = close - open + 1;
            return open;
        },
        [&](std::string_view token, TMacroText& out) {
            // Cuts "%::" and the closing "%", four characters: "%::Web::STATUS%" (15) leaves
            // "Web::STATUS" (11), which splits into the title "Web" and the macro "%STATUS%". The
            // shortest token, "%::%", leaves an empty string.
            const std::string_view inside = token.substr(3, token.size() - 4);
            const size_t sep = inside.find("::");
            if (sep == std::string_view::npos) return false;
            if (!env) env = MacroEnvironment();
            const TCustomTest* test = env->FindTestByTitle(std::string(inside.substr(0, sep)));
            if (!test) return false;
            // Takes over the outer text's quoting, because ExpandTestMacros quotes values as it
            // inserts them.
            TMacroText value("%" + std::string(inside.substr(sep + 2)) + "%", text.Quoting());
            ExpandTestMacros(*test, value);
            out.AppendText(value);
            return true;
        });
}

std::string ExpandTestReferences(const std::string& text, TMacroQuoting quoting) {
    if (text.find("%::") == std::string::npos) return text;
    TMacroText t(text, quoting);
    ExpandTestReferences(t);
    return t.Str();
}

std::string ReplaceMacroToken(const std::string& text, const std::string& token, const std::string& value) {
    TMacroText t(text, TMacroQuoting::None);
    ReplaceTokenRepeatedly(t, token, value, TMacroSource::Operator);
    return t.Str();
}

void ExpandMessageMacros(TMacroText& message, const TFolderRec* folder, const TCustomTest* test) {
    // Variables go first because their values may hold macros of the stages below.
    UDVList.ExpandVariables(message);
    const std::shared_ptr<const TMacroEnvironment> env = MacroEnvironment();
    if (message.OpenContains("%MONITORSTATE%"))
        ReplaceTokenRepeatedly(message, "%MONITORSTATE%",
                               env->MonitoringActive() ? "Monitoring Started" : "Monitoring Stopped",
                               TMacroSource::Operator);
    if (message.OpenContains("%ALERTSSTATE%"))
        ReplaceTokenRepeatedly(message, "%ALERTSSTATE%",
                               Settings()->Norvan.AlertsDisabled ? "Alerts Disabled" : "Alerts Enabled",
                               TMacroSource::Operator);
    // A folder passed in wins over the test's own. The lookup may find none, and the pointer is
    // used only while env is held.
    if (!folder && test) folder = env->FindFolder(test->FolderId);
    // Runs before the test macros, which also know %FOLDER% and %FULLPATH%; the folder chosen here
    // therefore decides both.
    if (folder) ExpandFolderMacros(message, *folder);
    if (test) ExpandTestMacros(*test, message);
    ExpandTestReferences(message);
    // The second pass catches variables brought in by folder and test values, such as comments.
    UDVList.ExpandVariables(message);
    thread_local TMacroNames names;
    names.Fill(message);
    bool now = false;
    TDateTime at = 0.0;
    for (const auto& d : kDateTokens) {
        const std::string_view token = d.Token;
        if (!names.Has(token.substr(1, token.size() - 2))) continue;
        // The clock is read once, at the first date token present, so the day and month of one
        // message cannot come from two sides of midnight.
        if (!now) at = Now(), now = true;
        ReplaceTokenRepeatedly(message, d.Token, FormatDateTime(d.Pattern, at), TMacroSource::Operator);
        names.Fill(message);
    }
}

std::string ExpandMessageMacros(const std::string& message, const TFolderRec* folder, const TCustomTest* test,
                                TMacroQuoting quoting) {
    if (message.find('%') == std::string::npos) return message;
    TMacroText t(message, quoting);
    ExpandMessageMacros(t, folder, test);
    return t.Str();
}

bool EvaluateExpression(const std::string& expression, const TCustomTest& test, std::string& errorText) {
    return EvaluateExpression(expression, TTestExpressionMacros(test), errorText);
}

}  // namespace nv

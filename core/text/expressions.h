#pragma once
// Two small expression languages with one tokenizer and one infix-to-reverse-Polish converter:
// logical expressions over test values (dependencies, expression-mode actions) and text-match
// expressions of quoted search texts joined by and, or and not.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

// A malformed expression, or an arithmetic failure while evaluating one.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

// One operator of a table: its lower-case text and the priorities of the shunting converter.
struct TPriorityItem {
    std::string_view Operator;
    int32_t InputPriority;
    int32_t StackPriority;
};

using TPriorityTable = std::span<const TPriorityItem>;

// The 13 operators of logical expressions, in recognition order.
extern const TPriorityTable ExpressionOperators;
// Its first five rows: "(", "not", ")", "and", "or".
extern const TPriorityTable TextMatchOperators;

// Priorities of a token, lower-cased and looked up exactly; -1 when it is no operator of the table.
int32_t InputPriority(std::string_view token, TPriorityTable table);
int32_t StackPriority(std::string_view token, TPriorityTable table);

// Index of the first row whose operator text stands, in exact case, at the 1-based position of the
// expression; -1 when none.
int32_t OperatorAt(std::string_view expression, size_t position, TPriorityTable table);

// Takes the next token off the front of rest (a view into the caller's text) and returns it; the
// empty view at the end of input. Throws EMathError on an unterminated quoted text.
std::string_view NextToken(std::string_view& rest, TPriorityTable table);

// Fills output (when given) with the reverse-Polish tokens of the expression, operators lower-cased.
// Throws EMathError with the converter's text on a malformed expression; without output it is a syntax
// check only.
void InfixToRPN(std::string_view expression, std::vector<std::string>* output, TPriorityTable table);

// What a logical expression refers to outside itself: the caller expands the message macros of the
// test the expression belongs to (test macros, user variables, references to other tests).
class TExpressionMacros {
public:
    virtual ~TExpressionMacros() = default;
    virtual std::string Expand(const std::string& text) const = 0;
};

// Expands the expression through macros, converts and evaluates it. Never throws: a malformed
// expression or an arithmetic failure gives false with the error's text in errorText (cleared first).
bool EvaluateExpression(const std::string& expression, const TExpressionMacros& macros, std::string& errorText);
// The same for a text whose macros are already expanded.
bool EvaluateExpandedExpression(std::string_view expanded, std::string& errorText);

// Whether a text-match expression holds for one line; any error gives false.
bool MatchTextExpression(std::string_view line, std::string_view expression, bool caseSensitive, bool wholeWord);
// The same with the caller deciding whether one search text (quotes removed) is found.
bool MatchTextExpression(std::string_view expression, const std::function<bool(std::string_view)>& found);

std::string BoolToDigit(bool b);
bool IsTrueText(std::string_view text);

// A number, or a quoted number and unit ('250 ms', '2 Kb'); false when the text is neither.
bool ParseNumberWithUnit(std::string_view text, long double& value);

}  // namespace nv

/*
 * Evaluates logical expressions and text-match expressions in the same two steps. Convert takes
 * tokens from NextToken and reorders them into reverse Polish by the priorities of an operator
 * table; a small stack machine then runs the result, Evaluator for logic and MatchTextExpression
 * for searches. Tokens are views, so the expression text must stay alive until the run ends.
 * Faults travel as exceptions: the evaluating and matching functions turn them into false, with a
 * message in the logical case, while NextToken and InfixToRPN let them reach the caller.
 */
#include "core/text/expressions.h"

#include "core/base/strings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory_resource>

#include "core/base/datetime.h"

namespace nv {

namespace {

// Row indexes of the expression table; the text-match table is its first five rows, so an index
// names the same operator in both.
enum Row : int32_t {
    kOpen = 0, kNot, kClose, kAnd, kOr, kNotEqual, kLessEqual, kGreaterEqual, kEqual, kGreater, kLess,
    kDiv, kMod
};

// The first number is the priority of an arriving operator, the second that of one waiting on the
// stack; Convert emits waiting operators whose number is at least the arriving one's. "and" and
// "or" rank equally and group from the left. "not" waits at 0, so it is applied after the rest of
// its group: "not 0 and 0" is not (0 and 0), which is 1. Row order matters too: OperatorAt takes
// the first match, so "<>" and "<=" must stand before "<".
constexpr std::array<TPriorityItem, 13> kExpressionRows{{
    {"(", 65535, 0},
    {"not", 65535, 0},
    {")", 1, 65520},
    {"and", 1, 1},
    {"or", 1, 1},
    {"<>", 2, 2},
    {"<=", 2, 2},
    {">=", 2, 2},
    {"==", 2, 2},
    {">", 2, 2},
    {"<", 2, 2},
    {"div", 4, 4},
    {"mod", 4, 4},
}};

const char* const kInvalidExpression = "invalid expression";
const char* const kDivisionByZero = "Division by zero";
const char* const kIntegerOverflow = "Integer overflow";

bool IsQuote(char c) { return c == '\'' || c == '"'; }
// Without the cast, bytes from 128 up could compare as negative where char is signed and pass for
// blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view TrimBlanksAndControls(std::string_view s) {
    while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
    return s;
}

// Whether text, lower-cased, equals the lower-case name.
bool EqualsLowered(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (LowerAscii(text[k]) != lower[k]) return false;
    return true;
}

// Index of the row whose operator equals the lower-cased token; -1 when none.
int32_t FindRow(std::string_view token, TPriorityTable table) {
    for (size_t i = 0; i < table.size(); ++i)
        if (EqualsLowered(token, table[i].Operator)) return static_cast<int32_t>(i);
    return -1;
}

// Units of a quoted number and their factors.
struct Unit {
    std::string_view name;
    long double factor;
};
// "%" and "ms" leave the number as it is, so '50 %' is 50, while '2 kb' becomes 2048.
constexpr Unit kUnits[] = {
    {"%", 1.0L}, {"ms", 1.0L}, {"kb", 1024.0L}, {"mb", 1048576.0L}, {"gb", 1073741824.0L},
};

// Whether the token is a decimal integer within 64 bits; operands that are neither quoted nor such an
// integer are refused by the converter.
bool ToInteger(std::string_view token, int64_t& value) {
    // from_chars accepts a minus but no plus, so one plus is dropped first; "+" alone is then
    // empty and refused.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() == '+') return false;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value, 10);
    // Both tests are needed: "12a" converts without an error but stops before the end, and a
    // number beyond 64 bits sets the error code.
    return ec == std::errc() && ptr == end;
}

// A decimal number: optional sign, digits with at most one decimal separator (at least one digit),
// optional exponent. The whole text must match.
bool ParseDecimal(std::string_view text, char separator, long double& value) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t mantissaStart = i;
    size_t digits = 0;
    size_t separatorAt = std::string_view::npos;
    for (; i < n; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == separator && separatorAt == std::string_view::npos) {
            // Only the first separator is taken. A second one ends the loop, and the check for
            // leftover text then refuses "1.2.3".
            separatorAt = i;
        } else {
            break;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;

    const bool negative = text[0] == '-';
    // Whole numbers of up to 19 digits, the usual operands, convert exactly without the general parser.
    if (separatorAt == std::string_view::npos && i == mantissaStart + digits && digits <= 19) {
        // Nineteen nines are still below 2^64, so this sum cannot wrap; a twentieth digit could
        // make it.
        uint64_t whole = 0;
        for (size_t k = mantissaStart; k < i; ++k) whole = whole * 10 + static_cast<uint64_t>(text[k] - '0');
        const long double v = static_cast<long double>(whole);
        value = negative ? -v : v;
        return true;
    }
    // The standard parser wants '.', no leading '+', and is independent of the C locale.
    std::string_view body = text.substr(mantissaStart);
    // Declared outside the block because body may view it until from_chars has finished.
    std::string copy;
    if (separatorAt != std::string_view::npos && separator != '.') {
        copy.assign(body);
        copy[separatorAt - mantissaStart] = '.';
        body = copy;
    }
    long double v = 0;
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    // A value outside the range of long double is refused here, so callers receive finite numbers
    // only.
    if (ec != std::errc() || ptr != body.data() + body.size() || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

// Unquoted text must be a plain number; quoted text must be a number and a unit, so '1 kb' gives
// 1024 but '5' is not a number at all. value is written only when the result is true.
bool ParseNumberWithUnit(std::string_view text, char separator, long double& value) {
    if (text.empty()) return false;
    if (!IsQuote(text.front()) || text.back() != text.front()) return ParseDecimal(text, separator, value);
    // A single quote character is both first and last; without this test the length minus 2 below
    // would wrap around.
    if (text.size() < 2) return false;
    // Inside the quotes: exactly two words, a number and a unit. Only blanks are trimmed; a tab then
    // counts as a blank between words, so a leading tab makes an empty first word.
    std::string_view inner = text.substr(1, text.size() - 2);
    while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
    while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
    if (inner.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The count starts at one and grows at each step from a blank to a non-blank, so "10 kb" has
    // two words however many blanks lie between, and "10 kb x" has three and is refused.
    int words = 1;
    for (size_t i = 0; i + 1 < inner.size(); ++i)
        if (blank(inner[i]) && !blank(inner[i + 1])) ++words;
    if (words != 2) return false;
    size_t firstEnd = 0;
    while (firstEnd < inner.size() && !blank(inner[firstEnd])) ++firstEnd;
    size_t secondStart = firstEnd;
    while (secondStart < inner.size() && blank(inner[secondStart])) ++secondStart;
    size_t secondEnd = secondStart;
    while (secondEnd < inner.size() && !blank(inner[secondEnd])) ++secondEnd;
    std::string_view number = inner.substr(0, firstEnd);
    std::string_view unit = inner.substr(secondStart, secondEnd - secondStart);

    const Unit* found = nullptr;
    for (const Unit& u : kUnits)
        if (EqualsLowered(unit, u.name)) found = &u;
    if (!found) return false;
    long double n = 0;
    if (!ParseDecimal(number, separator, n)) return false;
    long double product = n * found->factor;
    // A finite number can still overflow when multiplied by its unit.
    if (!std::isfinite(product)) return false;
    value = product;
    return true;
}

// Emits the reverse-Polish tokens as (text, row); row is -1 for an operand, and also for an opening
// parenthesis that was never closed, which goes out as an operand.
template <class Emit>
void Convert(std::string_view expression, TPriorityTable table, Emit&& output) {
    // The operator stack starts in this local buffer, so short expressions need no heap; the arena
    // falls back to the default memory resource when it is full.
    std::array<std::byte, 512> buffer;
    std::pmr::monotonic_buffer_resource arena(buffer.data(), buffer.size());
    std::pmr::vector<int32_t> stack(&arena);
    std::string_view rest = expression;
    for (;;) {
        std::string_view token = NextToken(rest, table);
        if (token.empty()) break;
        const int32_t row = FindRow(token, table);
        if (row < 0) {
            // An unquoted operand must be an integer other than -1. Words and fractions such as
            // 1.5 throw here, before anything is evaluated.
            int64_t value = 0;
            if (!IsQuote(token.front()) && !(ToInteger(token, value) && value != -1))
                throw EMathError("Unknown operator: \"" + std::string(token) + "\"");
            output(token, -1);
            continue;
        }
        const int32_t input = table[row].InputPriority;
        // Equal priorities are popped as well, which groups from the left: in "10 div 5 div 2" the
        // second div first sends out the waiting one, giving 2 div 2 = 1. An arriving "(" or "not"
        // has the highest number and pops nothing.
        while (!stack.empty() && table[stack.back()].StackPriority >= input) {
            output(table[stack.back()].Operator, stack.back());
            stack.pop_back();
        }
        // A closing parenthesis is not pushed; it only empties the stack down to its partner.
        if (table[row].Operator != ")") {
            stack.push_back(row);
            continue;
        }
        // A "not" stops the loop above, and it may shield operators pushed before it inside the same
        // group ("(a and not b)"): everything down to the opening parenthesis belongs to the group.
        while (!stack.empty() && table[stack.back()].Operator != "(") {
            output(table[stack.back()].Operator, stack.back());
            stack.pop_back();
        }
        // The stack ran out before an opening parenthesis was found, so this ")" has no partner.
        if (stack.empty()) throw EMathError("Missing \"(\"");
        // The "(" is dropped without output, since the order of the tokens now expresses the
        // grouping.
        stack.pop_back();
    }
    // Operators still waiting go out from the top down. An unclosed "(" becomes an extra operand:
    // "(1" yields the two values 1 and "(", which Run then rejects.
    while (!stack.empty()) {
        const int32_t row = stack.back();
        stack.pop_back();
        output(table[row].Operator, table[row].Operator == "(" ? -1 : row);
    }
}

// text views the expression, or the operator's name in the table, and owns nothing.
struct RpnToken {
    std::string_view text;
    int32_t row;
};

// A value of the logical evaluator: a text (a view into the expression or a constant), or the
// integer result of div or mod, whose text is its decimal form.
struct Value {
    std::string_view text;
    int64_t number = 0;
    bool isNumber = false;
};

// Truth values are ordinary texts, so a result can be an operand again: "(2 > 1) == 1" compares
// "1" with 1 and holds.
const Value kTrue{"1"};
const Value kFalse{"0"};

using NumberText = std::array<char, 24>;

// The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the buffer suffices
// and the error code can be ignored. For a number the returned view points into buf, which must
// outlive it.
std::string_view TextOf(const Value& v, NumberText& buf) {
    if (!v.isNumber) return v.text;
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v.number);
    (void)ec;
    return std::string_view(buf.data(), static_cast<size_t>(ptr - buf.data()));
}

// Only 1 counts as true, not every nonzero value: "7 div 7" is true and "7 div 3", which is 2, is
// false. Text must be exactly "1"; a quoted '1' still has its quotes and is false.
bool IsTrue(const Value& v) { return v.isNumber ? v.number == 1 : IsTrueText(v.text); }

class Evaluator {
public:
    bool ToNumber(const Value& v, long double& x) {
        if (v.isNumber) {
            x = static_cast<long double>(v.number);
            return true;
        }
        // The separator is fetched when a text first has to be read as a number and then kept, so
        // one evaluation uses the same separator throughout. 0 means not fetched yet.
        if (separator_ == 0) separator_ = FormatSettings()->DecimalSeparator;
        return ParseNumberWithUnit(v.text, separator_, x);
    }

    int64_t ToInteger(const Value& v) {
        long double x = 0;
        if (!ToNumber(v, x)) throw EConvertError(std::string(v.text) + " is not number");
        // Rounded to the nearest, halves to even (the default floating-point rounding mode).
        const long double r = std::rint(x);
        // -2^63 fits into 64 bits but 2^63 does not, hence the unequal bounds. The test is negated
        // so that a NaN would be refused too.
        if (!(r >= -0x1p63L && r < 0x1p63L)) throw EMathError(kIntegerOverflow);
        return static_cast<int64_t>(r);
    }

    Value Arithmetic(int32_t row, const Value& a, const Value& b) {
        const int64_t x = ToInteger(a);
        const int64_t y = ToInteger(b);
        // Checked after rounding, because a divisor of less than a half, such as 1 divided by a
        // larger unit-free fraction, is zero by the time it divides.
        if (y == 0) throw EMathError(kDivisionByZero);
        // The quotient 2^63 does not exist in 64 bits, and the remainder of the same division traps
        // on the processor: both are the evaluator's error rather than a signal.
        if (x == INT64_MIN && y == -1) throw EMathError(kIntegerOverflow);
        Value v;
        v.isNumber = true;
        // C++ division cuts toward zero, and the remainder takes the sign of the dividend: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        v.number = row == kDiv ? x / y : x % y;
        return v;
    }

    // Compares as numbers when both sides can be read as numbers, otherwise both as text. '1 kb'
    // == 1024 is therefore true, while '10' > 9 is false: a quoted number without a unit is text,
    // and "10" sorts before "9".
    Value Compare(int32_t row, const Value& a, const Value& b) {
        long double x = 0, y = 0;
        if (ToNumber(a, x) && ToNumber(b, y)) {
            // Equal, unequal, greater and less allow for this tolerance, so 1.000005 against 1 is
            // equal and not greater. The two "or equal" cases test the plain difference.
            constexpr long double kTolerance = 0.00001L;
            switch (row) {
                case kGreater: return Truth(x - y > kTolerance);
                case kLess: return Truth(y - x > kTolerance);
                case kGreaterEqual: return Truth(x - y >= 0);
                case kLessEqual: return Truth(y - x >= 0);
                case kEqual: return Truth(std::fabs(x - y) < kTolerance);
                default: return Truth(std::fabs(x - y) > kTolerance);
            }
        }
        // Two buffers, because both views are in use at once. Quotes are removed so that 'abc'
        // equals "abc" whichever kind encloses it.
        NumberText bufA, bufB;
        const std::string_view s = Unquote(TextOf(a, bufA));
        const std::string_view t = Unquote(TextOf(b, bufB));
        const int c = s.compare(t);  // byte by byte, unsigned
        switch (row) {
            case kGreater: return Truth(c > 0);
            case kLess: return Truth(c < 0);
            case kGreaterEqual: return Truth(c >= 0);
            case kLessEqual: return Truth(c <= 0);
            case kEqual: return Truth(c == 0);
            default: return Truth(c != 0);
        }
    }

    bool Run(std::string_view expanded) {
        std::array<std::byte, 4096> buffer;
        std::pmr::monotonic_buffer_resource arena(buffer.data(), buffer.size());
        std::pmr::vector<RpnToken> rpn(&arena);
        // A monotonic arena does not reuse memory given up by a growing vector, so reserving room
        // first saves buffer space.
        rpn.reserve(32);
        Convert(expanded, ExpressionOperators,
                [&](std::string_view text, int32_t row) { rpn.push_back({text, row}); });
        std::pmr::vector<Value> stack(&arena);
        // A token adds at most one value, so this capacity is enough for the whole run.
        stack.reserve(rpn.size());
        for (const RpnToken& t : rpn) {
            switch (t.row) {
                case -1:
                    stack.push_back(Value{t.text});
                    break;
                case kNot:
                    // "not" takes one value and replaces it in place.
                    Need(stack, 1);
                    stack.back() = Truth(!IsTrue(stack.back()));
                    break;
                default: {
                    Need(stack, 2);
                    // The right operand was pushed last and is on top. It is copied before the
                    // pop, and the result then overwrites the left operand.
                    const Value b = stack.back();
                    stack.pop_back();
                    Value& a = stack.back();
                    if (t.row == kAnd) a = Truth(IsTrue(a) && IsTrue(b));
                    else if (t.row == kOr) a = Truth(IsTrue(a) || IsTrue(b));
                    else if (t.row == kDiv || t.row == kMod) a = Arithmetic(t.row, a, b);
                    else a = Compare(t.row, a, b);
                    break;
                }
            }
        }
        // A complete expression leaves exactly one value. An empty one leaves none and "1 2"
        // leaves two; both are errors, not false.
        if (stack.size() != 1) throw EMathError(kInvalidExpression);
        return IsTrue(stack.back());
    }

private:
    static Value Truth(bool b) { return b ? kTrue : kFalse; }

    static std::string_view Unquote(std::string_view s) {
        if (s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front()) return s.substr(1, s.size() - 2);
        return s;
    }

    // Must run before the stack is read, since back() on an empty vector is undefined. "1 and"
    // arrives here with one value where two are needed.
    template <class Stack>
    static void Need(const Stack& stack, size_t count) {
        if (stack.size() < count) throw EMathError(kInvalidExpression);
    }

    char separator_ = 0;
};

}  // namespace

const TPriorityTable ExpressionOperators{kExpressionRows};
// Holds just the parentheses, "not", "and" and "or". A comparison sign between search texts is
// thus no operator, and Convert throws on it.
const TPriorityTable TextMatchOperators{kExpressionRows.data(), 5};

// -1 lies below every priority in the table and marks a token that is not an operator.
int32_t InputPriority(std::string_view token, TPriorityTable table) {
    const int32_t row = FindRow(token, table);
    return row < 0 ? -1 : table[row].InputPriority;
}

int32_t StackPriority(std::string_view token, TPriorityTable table) {
    const int32_t row = FindRow(token, table);
    return row < 0 ? -1 : table[row].StackPriority;
}

// position counts from 1, and one outside the text gives -1. The match is case-sensitive and
// ignores word boundaries: "1and1" splits into three tokens but "1AND1" stays one. "1 AND 1" works
// because blanks cut the word out and FindRow then lowers its case.
int32_t OperatorAt(std::string_view expression, size_t position, TPriorityTable table) {
    if (position < 1 || position > expression.size()) return -1;
    const std::string_view at = expression.substr(position - 1);
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string_view op = table[i].Operator;
        if (!op.empty() && op.front() == at.front() && at.starts_with(op)) return static_cast<int32_t>(i);
    }
    return -1;
}

// Cuts the next token off the front of rest; an empty result means the text is used up. The token
// is a view into the caller's text.
std::string_view NextToken(std::string_view& rest, TPriorityTable table) {
    rest = TrimBlanksAndControls(rest);
    if (rest.empty()) return {};
    size_t length;
    if (const int32_t row = OperatorAt(rest, 1, table); row >= 0) {
        length = table[row].Operator.size();
    } else if (IsQuote(rest.front())) {
        // Only the same kind of quote closes the text, so the other kind may appear inside it.
        const size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) throw EMathError("Unterminated string: " + std::string(rest));
        length = close + 1;
    } else {
        // A word ends at a blank or where an operator starts, so 10<>5 is three tokens.
        length = 1;
        // The length starts at 1, so each call makes progress. In "10<>5" it grows to 2, where
        // OperatorAt finds "<>" at position 3 and the word ends.
        while (length < rest.size() && !IsBlankOrControl(rest[length]) && OperatorAt(rest, length + 1, table) < 0)
            ++length;
    }
    const std::string_view token = rest.substr(0, length);
    rest.remove_prefix(length);
    return token;
}

// With a null output the expression is still converted, so the call serves as a syntax check that
// throws on a fault. The stored tokens are copies and may outlive the expression.
void InfixToRPN(std::string_view expression, std::vector<std::string>* output, TPriorityTable table) {
    if (output) output->clear();
    Convert(expression, table, [&](std::string_view text, int32_t) {
        if (output) output->emplace_back(text);
    });
}

// False stands for both a false result and a failure; callers tell them apart by errorText, which
// stays empty when the evaluation succeeds.
bool EvaluateExpandedExpression(std::string_view expanded, std::string& errorText) {
    errorText.clear();
    try {
        Evaluator evaluator;
        return evaluator.Run(expanded);
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
}

bool EvaluateExpression(const std::string& expression, const TExpressionMacros& macros, std::string& errorText) {
    errorText.clear();
    // Declared outside the try block because the evaluator works on views into it after the
    // expansion is done.
    std::string expanded;
    try {
        expanded = macros.Expand(expression);
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
    return EvaluateExpandedExpression(expanded, errorText);
}

// Calls found with each search text, without its quotes, and combines the answers. A malformed
// expression gives false with no message.
bool MatchTextExpression(std::string_view expression, const std::function<bool(std::string_view)>& found) {
    try {
        std::array<std::byte, 4096> buffer;
        std::pmr::monotonic_buffer_resource arena(buffer.data(), buffer.size());
        std::pmr::vector<RpnToken> rpn(&arena);
        Convert(expression, TextMatchOperators,
                [&](std::string_view text, int32_t row) { rpn.push_back({text, row}); });
        std::pmr::vector<bool> stack(&arena);
        for (const RpnToken& t : rpn) {
            if (t.row == kNot) {
                // An operator without enough operands makes the whole match false, where Evaluator
                // would throw.
                if (stack.empty()) return false;
                stack.back() = !stack.back();
            } else if (t.row == kAnd || t.row == kOr) {
                if (stack.size() < 2) return false;
                const bool b = stack.back();
                stack.pop_back();
                stack.back() = t.row == kAnd ? (stack.back() && b) : (stack.back() || b);
            } else {
                // A quoted search text; its quotes are the first and last characters.
                const std::string_view search = t.text.size() >= 2 ? t.text.substr(1, t.text.size() - 2) : std::string_view();
                // Operands are looked up as they come, so "and" and "or" do not skip the search
                // for their right side. An unclosed "(" arrives as a one-character operand and is
                // looked up as an empty text.
                stack.push_back(found(search));
            }
        }
        // The top value decides, and an empty expression matches nothing.
        return !stack.empty() && stack.back();
    } catch (const std::exception&) {
        return false;
    }
}

bool MatchTextExpression(std::string_view line, std::string_view expression, bool caseSensitive, bool wholeWord) {
    // Copied once here and shared by all the searches of this expression.
    const std::string text(line);
    return MatchTextExpression(expression, [&](std::string_view search) {
        // An empty search text counts as not found, so "" alone is false and not "" is true.
        return !search.empty() && SearchTextPos(text, std::string(search), caseSensitive, wholeWord) > 0;
    });
}

std::string BoolToDigit(bool b) { return b ? "1" : "0"; }

bool IsTrueText(std::string_view text) { return text == "1"; }

// Reads the current separator on each call, whereas Evaluator passes the one it has kept to the
// three-argument form.
bool ParseNumberWithUnit(std::string_view text, long double& value) {
    return ParseNumberWithUnit(text, FormatSettings()->DecimalSeparator, value);
}

}  // namespace nv

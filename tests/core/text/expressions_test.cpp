/*
 * Checks an expression language from its converter up to whole evaluations. The converter turns
 * infix text into postfix tokens by a priority table, the evaluator reduces an expression to a
 * truth value or an error text, and the matcher applies the same syntax to quoted texts looked up
 * in a line. Macros are expanded on the plain text before parsing. Rpn shows the bare token order,
 * so a wrong grouping is seen there before it turns into a wrong result.
 */
#include "core/text/expressions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/datetime.h"

using namespace nv;

namespace {

std::string Join(const std::vector<std::string>& tokens) {
    std::string out;
    for (const auto& t : tokens) out += (out.empty() ? "" : " ") + t;
    return out;
}

// The converter's output joined by blanks, or "error: " and the converter's text.
std::string Rpn(const std::string& expression, TPriorityTable table = ExpressionOperators) {
    // The list starts with an old entry, so a converter that appends without clearing fails: a
    // blank expression must give "" and not "stale".
    std::vector<std::string> out{"stale"};
    try {
        InfixToRPN(expression, &out, table);
    } catch (const EMathError& e) {
        return std::string("error: ") + e.what();
    }
    return Join(out);
}

// Replaces each %NAME% by its value, as the caller's macro expansion does before parsing.
class MapMacros : public TExpressionMacros {
public:
    explicit MapMacros(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    std::string Expand(const std::string& text) const override {
        std::string out = text;
        for (const auto& [name, value] : values_) {
            const std::string key = "%" + name + "%";
            // The search goes on behind the inserted value. Starting again at the same place would
            // loop forever on a value that holds its own key.
            for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
                out.replace(at, key.size(), value);
        }
        return out;
    }

private:
    std::map<std::string, std::string> values_;
};

class ThrowingMacros : public TExpressionMacros {
public:
    std::string Expand(const std::string&) const override { throw EConvertError("bad reference"); }
};

}  // namespace

// Grouping is read off the postfix order. "and" and "or" share one rank and go left to right, so a
// or b and c means (a or b) and c. "not" ranks below both and takes in the rest up to the closing
// parenthesis or the end. Comparisons bind tighter than logic, div and mod tighter still.
TEST(RPolishConverter, TokensAndPriorities) {
    // The nested row means (not (1 and not (2 or 3))) and 4. A missing closing parenthesis is no
    // error at this stage: the "(" stays in the output for the evaluator to refuse, while a
    // surplus ")" fails at once. Unquoted operands are whole numbers within 64 bits, but -1 is
    // refused though -2 and +3 pass.
    struct Case { const char* expression; const char* want; } cases[] = {
        {"10<>5", "10 5 <>"},
        {"1 == 1 or 1 == 2 and 1 == 2", "1 1 == 1 2 == or 1 2 == and"},
        {"not 1 == 2 and 2 == 2", "1 2 == 2 2 == and not"},
        {"(not 1 == 2) and 2 == 2", "1 2 == not 2 2 == and"},
        {"(1 == 1 and not 1 == 2) or 1 == 2", "1 1 == 1 2 == not and 1 2 == or"},
        {"(not 1 and not 2 or 3) and 4", "1 2 3 or not and not 4 and"},
        {"7 div 2 mod 3 > 0", "7 2 div 3 mod 0 >"},
        {"1 >= 2 <= 3", "1 2 >= 3 <="},
        {"'a b' == \"it's\"", "'a b' \"it's\" =="},
        {"1 AND 2 Or 3", "1 2 and 3 or"},
        {"( 'a' == 'a'", "'a' 'a' == ("},
        {" \t\r\n ", ""},
        {"'x'", "'x'"},
        // Word operators are found in exact case inside words, so such words are split.
        {"notice", "error: Unknown operator: \"ice\""},
        {"1.5 > 1", "error: Unknown operator: \"1.5\""},
        {"5.0 == 5", "error: Unknown operator: \"5.0\""},
        {"-1 == 1", "error: Unknown operator: \"-1\""},
        {"-2 == +3", "-2 +3 =="},
        {"5=5", "error: Unknown operator: \"5=5\""},
        {"99999999999999999999 == 1", "error: Unknown operator: \"99999999999999999999\""},
        {"'a' == 'a' )", "error: Missing \"(\""},
        {"1 == 'abc", "error: Unterminated string: 'abc"},
        {"1 == \"ab'  ", "error: Unterminated string: \"ab'"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rpn(c.expression), c.want) << c.expression;
}

TEST(RPolishConverter, MatchTableKnowsOnlyParenthesesAndLogic) {
    EXPECT_EQ(Rpn("('error' or 'fail') and not 'test'", TextMatchOperators), "'error' 'fail' or 'test' not and");
    EXPECT_EQ(Rpn("'a' == 'b'", TextMatchOperators), "error: Unknown operator: \"==\"");
    InfixToRPN("'a' and 'b'", nullptr, TextMatchOperators);  // a syntax check needs no output
    // A null output list drops the tokens, not the checks: the second ")" has no partner and still
    // throws.
    EXPECT_THROW(InfixToRPN("'a' and ('b'))", nullptr, TextMatchOperators), EMathError);
}

// Priority lookups ignore letter case and give -1 for a name outside the given table, even if
// another table has it, as "div" shows.
TEST(RPolishConverter, LookupsOfTheTable) {
    EXPECT_EQ(InputPriority("NOT", ExpressionOperators), 65535);
    EXPECT_EQ(StackPriority(")", ExpressionOperators), 65520);
    EXPECT_EQ(InputPriority("div", TextMatchOperators), -1);
    EXPECT_EQ(InputPriority("x", ExpressionOperators), -1);
    // Positions count from 1. At position 2 both "<" and "<=" fit, and the longer must win, or
    // "a<=b" would split into "<" and "=b".
    EXPECT_EQ(OperatorAt("a<=b", 2, ExpressionOperators), 6);
    EXPECT_EQ(OperatorAt("a<b", 2, ExpressionOperators), 10);
    // OperatorAt compares in exact case, unlike the priority lookups, so upper-case operator names
    // inside a longer word do not split it.
    EXPECT_EQ(OperatorAt("AND", 1, ExpressionOperators), -1);
    EXPECT_EQ(OperatorAt("ab", 3, ExpressionOperators), -1);
    EXPECT_EQ(OperatorAt("ab", 0, ExpressionOperators), -1);
}

TEST(RPolishEvaluator, CasesOfTheLanguage) {
    // A quoted number counts as a number only with a unit, so '5' and '5.0' are compared as texts
    // and differ. Units scale by 1024: 1.5 GB is 1536 mb. == and <> tolerate a tiny difference,
    // but the order signs do not: '1 ms' >= '1.000001 ms' is false although == calls such a pair
    // equal. The final value is true if its text is exactly 1, which makes 2 and the quoted '1'
    // false.
    struct Case { const char* expression; bool want; const char* error; } cases[] = {
        {"'250 ms' < '1 Kb'", true, ""},
        {"'2 Kb' div 1024 == 2", true, ""},
        {"7 mod 3 == 1", true, ""},
        {"-8 mod 3 == -2", true, ""},
        {"-7 div 2 == -3", true, ""},
        {"'3.5 ms' div 1 == 4", true, ""},  // halves round to even
        {"'2.5 ms' div 1 == 2", true, ""},
        {"'-2.5 ms' div 1 == -2", true, ""},
        {"7 div 0", false, "Division by zero"},
        {"7 mod 0 == 1", false, "Division by zero"},
        {"5 == 5", true, ""},
        {"'5' == '5.0'", false, ""},
        {"'5' == '5'", true, ""},
        {"5.0 == 5", false, "Unknown operator: \"5.0\""},
        {"'1.000001 ms' == '1 ms'", true, ""},
        {"'1.000001 ms' <> '1 ms'", false, ""},
        {"'1.000001 ms' >= '1 ms'", true, ""},
        {"'1 ms' >= '1.000001 ms'", false, ""},
        {"'1 ms' > '1.000001 ms'", false, ""},
        {"'1.5 GB' > '1500 mb'", true, ""},
        {"'50 %' <= 50", true, ""},
        {"'abc' < 'abd'", true, ""},
        {"'ABC' == 'abc'", false, ""},
        {"'b' > 'abc'", true, ""},
        {"'\xc3\xa9' > 'z'", true, ""},  // bytes compare unsigned
        {"abc == abc", false, "Unknown operator: \"abc\""},
        {"1 == 1 or 1 == 2 and 1 == 2", false, ""},
        // "not" covers the rest: not ((1 == 2) and (2 == 2)), which holds.
        {"not 1 == 2 and 2 == 2", true, ""},
        {"not 1 == 1 and 2 == 2", false, ""},
        {"(not 1 == 2) and 2 == 2", true, ""},
        {"(1 == 1 and not 1 == 2) or 1 == 2", true, ""},
        {"'a' == 'a' )", false, "Missing \"(\""},
        {"( 'a' == 'a'", false, "invalid expression"},
        {"", false, "invalid expression"},
        {"1", true, ""},
        {"2", false, ""},
        {"'1'", false, ""},
        {"4 div 4", true, ""},  // the quotient's text is 1
        {"1 2", false, "invalid expression"},
        {"==", false, "invalid expression"},
        {"not", false, "invalid expression"},
        {"1 and", false, "invalid expression"},
        {"'x' div 2", false, "'x' is not number"},
        {"2 mod '5'", false, "'5' is not number"},
        {"'5 parsecs' div 1", false, "'5 parsecs' is not number"},
        {"'1 2 ms' div 1", false, "'1 2 ms' is not number"},
        {"'1 ms' == 'abc", false, "Unterminated string: 'abc"},
    };
    for (const auto& c : cases) {
        // The old text must be gone after a good evaluation, since an empty error is what tells a
        // false result from a failed one.
        std::string error = "stale";
        EXPECT_EQ(EvaluateExpandedExpression(c.expression, error), c.want) << c.expression;
        EXPECT_EQ(error, c.error) << c.expression;
    }
}

// Values beyond 64 bits and the quotient that does not fit are the evaluator's error, never a trap.
TEST(RPolishEvaluator, IntegerLimitsGiveTheError) {
    // As -1 can't be written as an operand, ( -2 div 2 ) makes it. The lowest 64-bit value divided
    // by it is 2^63, one above the highest. The remainder would be 0, yet x86 processors trap on
    // that too, so mod gives the same error. '0.4 ms' rounds to 0 before the division, and 1e5000
    // exceeds an 80-bit long double, so it fails as a number first.
    struct Case { const char* expression; bool want; const char* error; } cases[] = {
        {"-9223372036854775808 div ( -2 div 2 )", false, "Integer overflow"},
        {"-9223372036854775808 mod ( -2 div 2 )", false, "Integer overflow"},
        {"-9223372036854775808 mod ( 2 div -2 ) == 0", false, "Integer overflow"},
        {"9223372036854775807 div 1 == 9223372036854775807", true, ""},
        {"-9223372036854775808 div 1 == -9223372036854775808", true, ""},
        {"9223372036854775807 mod 10 == 7", true, ""},
        {"-9223372036854775808 mod 10 == -8", true, ""},
        {"-9223372036854775808 div 2 == -4611686018427387904", true, ""},
        {"'9223372036854775808 ms' div 1", false, "Integer overflow"},
        {"'-9223372036854775809 ms' div 1", false, "Integer overflow"},
        {"'1e30 gb' div 1", false, "Integer overflow"},
        {"5 mod '1e30 gb'", false, "Integer overflow"},
        {"'1e5000 gb' div 1", false, "'1e5000 gb' is not number"},
        {"'0.4 ms' div 1 == 0", true, ""},
        {"1 div '0.4 ms'", false, "Division by zero"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(EvaluateExpandedExpression(c.expression, error), c.want) << c.expression;
        EXPECT_EQ(error, c.error) << c.expression;
    }
}

// Truncating division and the remainder with the sign of the dividend, checked against Python's
// integers on values spread over the whole 64-bit range.
TEST(RPolishEvaluator, DivAndModAgreeWithPython) {
    // Python's // rounds down, so the script divides absolute values and sets the sign afterwards:
    // -7 and 2 give 3, then -3, with remainder -7 - 2 * -3 = -1. The random right shift mixes
    // small and large operands; without it nearly all would have about 19 digits.
    const char* script =
        "import random\n"
        "r = random.Random(7)\n"
        "edges = [-2**63, -2**63 + 1, 2**63 - 1, -1, 1, 2, -2, 3, 10**18, -10**18]\n"
        "for i in range(400):\n"
        "    a = r.choice(edges) if i % 5 == 0 else r.randint(-2**63, 2**63 - 1) >> r.randint(0, 62)\n"
        "    b = r.choice(edges) if i % 7 == 0 else r.randint(-2**63, 2**63 - 1) >> r.randint(0, 62)\n"
        "    if b == 0 or (a == -2**63 and b == -1): continue\n"
        "    q = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)\n"
        "    print(a, b, q, a - b * q)\n";
    // The shell gets the script within single quotes, so the script itself must hold none.
    FILE* p = popen(("python3 -c '" + std::string(script) + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string all;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) all.append(buf, n);
    // pclose returns the exit status, so a missing or failing python3 stops the test here.
    ASSERT_EQ(pclose(p), 0);
    std::istringstream lines(all);
    std::string a, b, q, r;
    int count = 0;
    while (lines >> a >> b >> q >> r) {
        // -1 is no operand of the language, so it enters as the quotient of a division.
        auto operand = [](const std::string& v) { return v == "-1" ? std::string("( -2 div 2 )") : v; };
        // The halves need no parentheses: div and mod bind before ==, and == before "and". For -7
        // and 2 the text is "-7 div 2 == -3 and -7 mod 2 == ( -2 div 2 )".
        const std::string e = operand(a) + " div " + operand(b) + " == " + operand(q) + " and " + operand(a) +
                              " mod " + operand(b) + " == " + operand(r);
        std::string error;
        EXPECT_TRUE(EvaluateExpandedExpression(e, error)) << e << " " << error;
        ++count;
    }
    // At most 400 lines come back, less the skipped pairs. The lower bound proves that the loop
    // compared something.
    EXPECT_GT(count, 300);
}

TEST(RPolishEvaluator, MacrosAreExpandedBeforeParsing) {
    MapMacros macros({{"Reply", "disk full"}, {"Status", "'Ok'"}, {"Time", "250"}});
    std::string error;
    EXPECT_TRUE(EvaluateExpression("'%Reply%' == 'disk full' and %Status% == 'Ok'", macros, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(EvaluateExpression("'%Time% ms' < '1 kb'", macros, error));
    // Unquoted, a value with a blank is two words and the second is no operator.
    EXPECT_FALSE(EvaluateExpression("%Reply% == 'x'", macros, error));
    EXPECT_EQ(error, "Unknown operator: \"disk\"");
    // An exception from the expansion does not leave the evaluator; it becomes false with the
    // exception's text as the error.
    EXPECT_FALSE(EvaluateExpression("1 == 1", ThrowingMacros(), error));
    EXPECT_EQ(error, "bad reference");
}

TEST(RPolishEvaluator, NumbersFollowTheDecimalSeparator) {
    // The format settings are global. The destructor puts them back however the test ends, so
    // later tests parse with the former separator.
    struct Restore {
        TFormatSettings saved = *FormatSettings();
        ~Restore() { SetFormatSettings(saved); }
    } restore;
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    SetFormatSettings(fs);
    long double v = 0;
    EXPECT_TRUE(ParseNumberWithUnit("'1,5 kb'", v));
    EXPECT_EQ(v, 1536.0L);
    EXPECT_FALSE(ParseNumberWithUnit("'1.5 kb'", v));
    std::string error;
    EXPECT_TRUE(EvaluateExpandedExpression("'1,5 kb' > '1,4 kb'", error)) << error;
}

TEST(RPolishEvaluator, ParsesNumbersWithUnits) {
    // Bare numbers may have a sign, a fraction and an exponent, but the other spellings that
    // strtold reads, such as inf, nan and 0x10, are refused. Within quotes there must be two
    // words, number and unit: '5' has too few and '5 kb ms' too many. ms and % scale by 1, kb by
    // 1024 and mb by 1024 * 1024.
    struct Case { const char* text; bool ok; long double value; } cases[] = {
        {"250", true, 250},
        {"-12", true, -12},
        {"+12", true, 12},
        {"1e3", true, 1000},
        {".5", true, 0.5},
        {"'250 ms'", true, 250},
        {"'2 Kb'", true, 2048},
        {"'3 MB'", true, 3145728},
        {"'1 gB'", true, 1073741824},
        {"'7 %'", true, 7},
        {"'  7\t%  '", true, 7},
        {"'\t7 %'", false, 0},  // a leading tab makes an empty first word
        {"'5'", false, 0},
        {"'5 ms", false, 0},
        {"'5 kb ms'", false, 0},
        {"'x ms'", false, 0},
        {"''", false, 0},
        {"'", false, 0},
        {"", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1e", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1.2.3", false, 0},
    };
    for (const auto& c : cases) {
        long double v = -99;
        EXPECT_EQ(ParseNumberWithUnit(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(BoolToDigit(true), "1");
    EXPECT_EQ(BoolToDigit(false), "0");
    EXPECT_TRUE(IsTrueText("1"));
    EXPECT_FALSE(IsTrueText("1 "));
    EXPECT_FALSE(IsTrueText("true"));
}

TEST(RPolishMatch, CasesOfTheLanguage) {
    // There is no error channel: a malformed expression is simply no match, so "'a' and" is false
    // although the line holds an a. A whole-word search goes on past a hit inside a word: in "xab
    // ab" the second ab counts.
    struct Case { const char* line; const char* expression; bool caseSensitive, wholeWord, want; } cases[] = {
        {"disk error", "('error' or 'fail') and not 'test'", false, false, true},
        {"test error", "('error' or 'fail') and not 'test'", false, false, false},
        {"Disk ERROR", "'error'", false, false, true},
        {"Disk ERROR", "'error'", true, false, false},
        {"errors found", "'error'", false, true, false},
        {"errors, error", "'error'", false, true, true},
        {"xab ab", "'ab'", true, true, true},
        {"a \"quoted\" word", "'\"quoted\"'", true, false, true},
        {"abc", "'a' AND 'c'", true, false, true},
        {"abc", "not 'z'", true, false, true},
        {"abc", "''", true, false, false},
        {"abc", "'a' 'z'", true, false, false},  // the top value decides
        {"abc", "", true, false, false},
        {"abc", "'a' and", true, false, false},
        {"abc", "'a' == 'a'", true, false, false},
        {"abc", "'a' and ('b'", true, false, false},
        {"abc", "'a' )", true, false, false},
        {"abc", "'abc", true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchTextExpression(c.line, c.expression, c.caseSensitive, c.wholeWord), c.want)
            << c.line << " / " << c.expression;
}

// Random soups of operators, parentheses, numbers, quoted texts and words: each evaluation ends with a
// result or an error text, and the converter raises only its own error.
TEST(RPolishFuzz, TokenSoupEndsWithResultOrError) {
    const std::vector<std::string> pool = {
        "(", ")", "not", "NOT", "and", "AND", "or", "<>", "<=", ">=", "==", ">", "<", "div", "mod", "Div",
        "0", "1", "2", "-2", "7", "-9223372036854775808", "9223372036854775807", "99999999999999999999",
        "'1e30 gb'", "'2 Kb'", "'250 ms'", "'-0.5 ms'", "'5'", "'abc'", "\"x y\"", "'", "\"", "abc",
        "notice", "1.5", "-1", "%Reply%", "\t", "\r\n", " ", "=", "'1e5000 gb'", "''", "\xff", "\x01",
    };
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> glue(0, 3);
    int results = 0, errors = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string e;
        for (int n = length(rng); n > 0; --n) {
            e += pool[pick(rng)];
            if (glue(rng) != 0) e += ' ';
        }
        std::string error;
        const bool result = EvaluateExpandedExpression(e, error);
        if (error.empty()) {
            ++results;
        } else {
            ++errors;
            ASSERT_FALSE(result) << e;
        }
        // The result is not checked, as the call just has to return. The two remainders run
        // through the four combinations of the flags.
        MatchTextExpression("abc 2 Kb error", e, i % 2 == 0, i % 3 == 0);
        try {
            std::vector<std::string> out;
            // Called directly because the evaluator turns the converter's exception into text. An
            // exception of another type is not caught below and fails the test.
            InfixToRPN(e, &out, ExpressionOperators);
        } catch (const EMathError&) {
        }
    }
    EXPECT_GT(results, 100);
    EXPECT_GT(errors, 100);
}

// Nesting depth is bounded only by memory: no recursion, and long inputs stay linear.
TEST(RPolishFuzz, DeepNestingAndLongInput) {
    const int depth = 100000;
    const std::string nested = std::string(depth, '(') + "1" + std::string(depth, ')');
    std::string error;
    EXPECT_TRUE(EvaluateExpandedExpression(nested, error)) << error;
    EXPECT_FALSE(EvaluateExpandedExpression(std::string(depth, '(') + "1", error));
    EXPECT_EQ(error, "invalid expression");
    std::string chain = "1";
    // As "not" takes in the rest, this nests 100000 deep without parentheses. From the inside: not
    // 0 is 1, 0 and 1 is 0, not 0 is 1 again, up to the outermost 1 and 1.
    for (int i = 0; i < depth; ++i) chain += " and not 0";
    EXPECT_TRUE(EvaluateExpandedExpression(chain, error)) << error;
    const std::string word(depth, 'x');
    EXPECT_FALSE(EvaluateExpandedExpression(word, error));
    EXPECT_EQ(error.size(), depth + std::string("Unknown operator: \"\"").size());
    const std::string nestedMatch = std::string(depth, '(') + "'xx'" + std::string(depth, ')');
    EXPECT_TRUE(MatchTextExpression(word, "'" + word.substr(0, 100) + "' and " + nestedMatch, true, false));
    // substr(1) takes away one opening parenthesis. The surplus closing one makes the expression
    // malformed, so the 'xx' that the line does hold no longer counts.
    EXPECT_FALSE(MatchTextExpression(word, "'y' or " + nestedMatch.substr(1), true, false));
}

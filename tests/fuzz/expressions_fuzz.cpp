// Expressions and macros from the test list and the remote control: the evaluator of expanded
// expressions, the text-match expressions, numbers with units, and the test macros of a test whose
// title, comment and host are the input.
#include "tests/fuzz/fuzz_input.h"

#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/text/expressions.h"
#include "core/text/test_macros.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nvfuzz::Home();
    const std::string text = nvfuzz::Bytes(data, size);
    try {
        std::string errorText;
        nv::EvaluateExpandedExpression(text, errorText);
        const size_t cut = text.find('\n');
        const std::string line = cut == std::string::npos ? text : text.substr(0, cut);
        const std::string expression = cut == std::string::npos ? text : text.substr(cut + 1);
        nv::MatchTextExpression(line, expression, false, true);
        nv::MatchTextExpression(line, expression, true, false);
        long double value = 0;
        nv::ParseNumberWithUnit(text, value);
        static std::unique_ptr<nv::TCustomTest> test = nv::CreateTestByMethod(0);
        test->Title = line;
        test->Comment = expression;
        nv::ExpandTestMacros(*test, text);
    } catch (const nv::Exception&) {
    }
    return 0;
}

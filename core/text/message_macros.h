#pragma once
// The full macro pipeline of alert texts, mails, scripts and expressions: user variables, monitor and
// alert state, folder macros, test macros, references to other tests' macros, variables again, then
// the date tokens. The quoting variants quote each value as the stage that inserts it puts it in, for
// the target the expanded text feeds (argv element, SQL text in the template's quotes, HTML text).
#include <string>

#include "core/text/macro_environment.h"
#include "core/text/macro_text.h"

namespace nv {

class TCustomTest;
struct TFolderRec;

// "%::test title::macro%" replaced by that test's expansion of "%macro%"; references without "::"
// inside, to unknown tests or without a closing "%" stay as written.
std::string ExpandTestReferences(const std::string& text, TMacroQuoting quoting = TMacroQuoting::None);
void ExpandTestReferences(TMacroText& text);

// Every occurrence of the upper-case token (in any letter case) replaced by value, searching again
// from the start until none is left.
std::string ReplaceMacroToken(const std::string& text, const std::string& token, const std::string& value);

// folder and test may be null; without a folder the test's folder is used.
std::string ExpandMessageMacros(const std::string& message, const TFolderRec* folder, const TCustomTest* test,
                                TMacroQuoting quoting = TMacroQuoting::None);
void ExpandMessageMacros(TMacroText& message, const TFolderRec* folder, const TCustomTest* test);

// The logical expression of test evaluated after its message macros were expanded; false with the
// error's text in errorText when it is malformed or its arithmetic fails.
bool EvaluateExpression(const std::string& expression, const TCustomTest& test, std::string& errorText);

}  // namespace nv

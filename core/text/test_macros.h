#pragma once
// The %NAME% macros of one test and of one folder. A macro is matched in any letter case; each
// occurrence is replaced and the search goes on after the inserted value, so a value is never searched
// again for the same macro (a title that is itself "%TESTNAME%" expands once), while later macros of
// the list do see it. With quoting, outside values (replies, event texts, routes) are sealed.
#include <array>
#include <string>

#include "core/text/macro_environment.h"
#include "core/text/macro_text.h"

namespace nv {

class TCustomTest;
struct TFolderRec;

// The test macros of test (same as TCustomTest::ExpandTestMacros).
std::string ExpandTestMacros(const TCustomTest& test, const std::string& text,
                             TMacroQuoting quoting = TMacroQuoting::None);
void ExpandTestMacros(const TCustomTest& test, TMacroText& text);

// "%FOLDERCOMMENT%", "%FOLDER%", "%FULLPATH%" and "%FCOMMENTLINEn%" of one folder (its own comment,
// not an inherited one; the path from the program's folder list).
std::string ExpandFolderMacros(const std::string& text, const TFolderRec& folder,
                               TMacroQuoting quoting = TMacroQuoting::None);
void ExpandFolderMacros(TMacroText& text, const TFolderRec& folder);

// The threshold text of the test's method ("%ALERTTHRESHOLD%").
std::string AlertThresholdText(const TCustomTest& test);

// Names of the stored enumerations the threshold texts show.
extern const std::array<const char*, 15> kConditionNames;
extern const std::array<const char*, 6> kFileCompareModeNames;
extern const std::array<const char*, 7> kTraceCheckModeNames;

// The reply with [Misc] SubstituteFieldFrom/SubstituteFieldTo applied position by position.
std::string SubstituteReplyChars(const std::string& reply, const std::string& from, const std::string& to);

// Line n (1-based) of a comment whose lines end at CR LF, CR or LF; empty past the last line.
std::string CommentLine(const std::string& comment, int n);

}  // namespace nv

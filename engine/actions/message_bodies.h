#pragma once
// The message bodies of the mail, pager and web-pager kinds: the action's mail template expanded for the
// folder and test, or, when the template is gone (-1 included), a built-in text expanded the same way.
#include <cstdint>
#include <string>

namespace nv {

class TCustomTest;
struct TFolderRec;

// The built-in text of the pager kinds: six lines joined by CR LF, no line end at the end.
extern const char* const kBuiltInPagerText;

// The expanded body. charset, when given, receives the template's character set (empty for the
// built-in text).
std::string ActionMessageBody(int32_t templateId, const std::string& builtInText, const TFolderRec* folder,
                              const TCustomTest* test, std::string* charset = nullptr);

}  // namespace nv

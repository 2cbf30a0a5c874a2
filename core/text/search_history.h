#pragma once
// The rules behind the search and history helpers of the windows, free of any widget: whole-word
// search in a text and the drop-down history of a combo box. The widgets' side is front/ui/yq_util2_qt.h.
#include <string>
#include <vector>

namespace nv {

// 1-based position of the first case-sensitive occurrence of sub in text, 0 when none. With wholeWord
// an occurrence counts only when neither neighbour is a letter or digit.
int FindTextPos(const std::string& sub, const std::string& text, bool wholeWord);

// Puts text, trimmed of blanks and control characters, first in a history: an equal item
// (case-sensitive) moves up instead of appearing twice; the history has no length limit. An empty
// text changes nothing. Returns whether the list changed.
bool AddHistoryItem(std::vector<std::string>& items, const std::string& text);

}  // namespace nv

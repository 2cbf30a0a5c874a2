/*
 * Searches a text through SearchTextPos and keeps a history list with the newest item in front.
 */
#include "core/text/search_history.h"

#include <algorithm>

#include "core/base/strings.h"

namespace nv {

int FindTextPos(const std::string& sub, const std::string& text, bool wholeWord) {
    return SearchTextPos(text, sub, true, wholeWord);
}

bool AddHistoryItem(std::vector<std::string>& items, const std::string& text) {
    const std::string item = Trim(text);
    if (item.empty()) return false;
    // Tested before the erase, so repeating the front item leaves the list alone and reports no
    // change.
    if (!items.empty() && items.front() == item) return false;
    const auto same = std::find(items.begin(), items.end(), item);
    if (same != items.end()) items.erase(same);
    items.insert(items.begin(), item);
    return true;
}

}  // namespace nv

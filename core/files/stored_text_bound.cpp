/*
 * Checks texts against the length bound of list files, and builds or shows the refusal for one
 * that is too long.
 */
#include "core/files/stored_text_bound.h"

#include "core/base/prompt.h"
#include "core/files/list_file_stream.h"

namespace nv {

std::string StoredTextRefusal(const std::string& what, const std::string& text) {
    // A text of exactly kMaxKeyedStringLength bytes still fits; bytes are counted, not characters.
    if (text.size() <= static_cast<size_t>(kMaxKeyedStringLength)) return {};
    return what + " is " + std::to_string(text.size()) + " bytes long; a list file stores texts of at most " +
           std::to_string(kMaxKeyedStringLength) + " bytes";
}

bool RefuseLongText(const std::vector<std::pair<std::string, const std::string*>>& texts) {
    for (const auto& [what, text] : texts) {
        if (const std::string refusal = StoredTextRefusal(what, *text); !refusal.empty()) {
            CurrentPrompt().ShowMessage(refusal);
            return true;
        }
    }
    return false;
}

}  // namespace nv

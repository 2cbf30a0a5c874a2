/*
 * Holds texts to the keyed-string bound by shortening them or by wording a refusal, with the same
 * size test deciding both, so the two ways agree on what fits.
 */
#include "core/files/keyed_string_bound.h"

#include "core/base/prompt.h"
#include "core/base/strings.h"

namespace nv {

std::string CutToKeyedString(std::string_view text) {
    if (FitsKeyedString(text)) return std::string(text);
    // Three bytes are held back for the "..." mark: 65535 - 3 leaves 65532 bytes for the text.
    return CutForDisplay(text, static_cast<size_t>(kMaxKeyedStringLength) - 3);
}

std::string KeyedStringRefusal(const std::string& what, std::string_view text) {
    if (FitsKeyedString(text)) return {};
    return what + " is " + std::to_string(text.size()) + " bytes long; a list file holds texts of at most " +
           std::to_string(kMaxKeyedStringLength) + " bytes";
}

int RefuseLongTextAt(const std::vector<std::pair<std::string, const std::string*>>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (const std::string refusal = KeyedStringRefusal(texts[i].first, *texts[i].second); !refusal.empty()) {
            CurrentPrompt().ShowMessage(refusal);
            // Stops at the first refusal, so one message appears even when several texts are too
            // long.
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool RefuseLongText(const std::vector<std::pair<std::string, const std::string*>>& texts) {
    return RefuseLongTextAt(texts) >= 0;
}

}  // namespace nv

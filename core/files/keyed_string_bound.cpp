#include "core/files/keyed_string_bound.h"

#include "core/base/strings.h"

namespace nv {

std::string CutToKeyedString(std::string_view text) {
    if (FitsKeyedString(text)) return std::string(text);
    return CutForDisplay(text, static_cast<size_t>(kMaxKeyedStringLength) - 3);
}

std::string KeyedStringRefusal(const std::string& what, std::string_view text) {
    if (FitsKeyedString(text)) return {};
    return what + " is " + std::to_string(text.size()) + " bytes long; a list file holds texts of at most " +
           std::to_string(kMaxKeyedStringLength) + " bytes";
}

}  // namespace nv

#include "widgets/display_text.h"

#include "core/base/strings.h"

namespace nv {

QString DisplayText(std::string_view text, size_t length) {
    if (text.size() <= length) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromStdString(CutForDisplay(text, length));
}

}  // namespace nv

#pragma once
// Text from outside (a log's test names, methods and lines) cut to a length a view can show before it
// reaches the view: a view lays out and elides its whole text on every paint, which for a field of
// megabytes takes seconds each time and memory in proportion.
#include <QString>

#include <string_view>

#include "core/base/strings.h"

namespace nv {

// The UTF-8 text as a QString of at most `length` bytes of it, cut before a character that would not
// fit whole; a cut text ends in "..." (CutForDisplay).
QString DisplayText(std::string_view text, size_t length = kNameDisplayLength);

}  // namespace nv

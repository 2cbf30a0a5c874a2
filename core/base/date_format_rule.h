#pragma once
// The rule both programs apply to the short date format at start-up: a format with a day name
// ("ddd", "dddd") cannot be read back, so the name pattern is cut to "dd"; a format whose dates still
// cannot be read back falls back to "MM/DD/YYYY". The programs differ only in their name in the texts.
#include <string>

#include "core/base/datetime.h"

namespace nv {

// Corrects fs.ShortDateFormat in place and returns the warning naming productName, or an empty text
// when the format was fine.
std::string FixShortDateFormat(TFormatSettings& fs, const std::string& productName);

}  // namespace nv

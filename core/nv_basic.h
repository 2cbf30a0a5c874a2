#pragma once
// TEMPORARY STAND-IN until the product basics land on main.
#include <string>

#include "core/datetime.h"

namespace nv {

std::string RandomDigitString(int count);
std::string DateTimeToStampText(TDateTime dt);
TDateTime StampTextToDateTime(const std::string& text);  // throws EConvertError

}  // namespace nv

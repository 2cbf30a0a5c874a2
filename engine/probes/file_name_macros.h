#pragma once
// Dated file names: the date-time macros of a file name expanded for a moment.
#include <string>

#include "core/base/datetime.h"

namespace nv {

// Mode 0: every "%format%" pair (a date-time format between two "%") becomes when formatted with it;
// pairs are expanded once, left to right, so a format whose result holds "%" stays as it came out; a
// lone "%" ends the expansion. Mode 1: the fixed macros "%d%", "%m%", "%dd%", "%ddd%", "%mm%", "%mmm%",
// "%yy%" and "%yyyy%" replaced in any letter case. Other modes: the text unchanged. Never throws.
std::string FileNameMacros(const std::string& text, int mode, TDateTime when);

}  // namespace nv

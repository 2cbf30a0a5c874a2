#pragma once
// Date macros in file names and search texts.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

// Mode 0: every text between a pair of "%" signs is a date-time format, and the pair with what stands
// between is replaced by when formatted with it; pairs are taken left to right and each once, so what a
// format inserts is never read as a macro again. A "%" without a partner stays as it is.
// Mode 1: the fixed macros "%d%", "%m%", "%dd%", "%ddd%", "%mm%", "%mmm%", "%yy%" and "%yyyy%", in any
// letter case. Any other mode returns text unchanged.
std::string FileNameMacros(const std::string& text, uint8_t mode, TDateTime when);

}  // namespace nv

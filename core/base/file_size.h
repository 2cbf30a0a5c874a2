#pragma once
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

int SecondOfTime(TDateTime dt);  // 0-59
// Size of the first entry matching the name (wildcards allowed, folders included), -1 when
// nothing matches. The full 64-bit size, so large files do not read as small or negative ones.
int64_t FindFileSize(const std::string& name);

}  // namespace nv

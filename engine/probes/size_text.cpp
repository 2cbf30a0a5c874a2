/*
 * Turns kilobytes into text by truncating division: with threshold 10, 10240 stays "10240 Kb"
 * while 10241 becomes "10 Mb".
 */
#include "engine/probes/size_text.h"

#include "core/settings/settings.h"

namespace nv {

std::string SizeText(int64_t kb, int threshold) {
    const int64_t t = threshold;
    if (kb > t * 1048576) return std::to_string(kb / 1048576) + " Gb";
    if (kb > t * 1024) return std::to_string(kb / 1024) + " Mb";
    return std::to_string(kb) + " Kb";
}

std::string SizeText(int64_t kb) { return SizeText(kb, Settings()->Misc.SizeUnitThreshold); }

}  // namespace nv

#pragma once
// Sizes shown to the user in whole gigabytes, megabytes or kilobytes.
#include <cstdint>
#include <string>

namespace nv {

// kb above threshold x 1048576: whole gigabytes + " Gb"; above threshold x 1024: whole megabytes + " Mb";
// else kb + " Kb".
std::string SizeText(int64_t kb, int threshold);
// The same with [Misc] SizeUnitThreshold.
std::string SizeText(int64_t kb);

}  // namespace nv

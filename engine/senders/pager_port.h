#pragma once
// Which port a page goes through: the name the pager actions pass on, and the device it stands for.
#include <string>

namespace nv {

// [Misc] FixedPagingPort when set; otherwise "TAPI" and the 1-based place of [Pagers] pgDevice in the
// paging device list, or "TAPI" alone when the device is not listed.
std::string GetPagerPort();
// The device a port name opens: "TAPI<n>" the n-th paging device, any other name the device path itself.
// Empty for "TAPI" alone (the paging library then takes the first free device) or a number past the
// list's end.
std::string PagerPortDevice(const std::string& port);

}  // namespace nv

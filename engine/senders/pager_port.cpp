/*
 * Translates between the configured paging device and a port name: one function turns the setting
 * into a name such as TAPI3, the other turns such a name back into a device through the same list.
 */
#include "engine/senders/pager_port.h"

#include <algorithm>
#include <cstdlib>

#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"

namespace nv {

std::string GetPagerPort() {
    const auto settings = Settings();
    if (!settings->Misc.FixedPagingPort.empty()) return settings->Misc.FixedPagingPort;
    const auto devices = PagingDeviceNames();
    const auto it = std::find(devices->begin(), devices->end(), settings->Pagers.pgDevice);
    if (it == devices->end()) return "TAPI";
    return "TAPI" + std::to_string(it - devices->begin() + 1);
}

std::string PagerPortDevice(const std::string& port) {
    if (port.rfind("TAPI", 0) != 0) return port;
    const std::string number = port.substr(4);
    if (number.empty()) return {};
    // TAPI3 is the third entry; TAPI0 gives an empty string, while TAPIx or TAPI12345 passes as a
    // device path.
    if (number.size() > 4 || !std::all_of(number.begin(), number.end(), ::isdigit)) return port;
    const size_t n = std::strtoul(number.c_str(), nullptr, 10);
    const auto devices = PagingDeviceNames();
    return n >= 1 && n <= devices->size() ? (*devices)[n - 1] : std::string();
}

}  // namespace nv

// The 14-character time stamps of the remote control interface and of the scheduler's settings: the
// system's one "DDMMYYYYHHNNSS" rule, with the reader taking only texts of exactly that length.
#include "core/base/product_basics.h"
#include "core/base/rci_protocol.h"

namespace nv {

std::string RciStampText(TDateTime time) { return DateTimeToStampText(time); }

TDateTime ParseStampText(const std::string& text) {
    if (text.size() != 14) return 0;
    return StampTextToDateTime(text);
}

}  // namespace nv

/*
 * Turns a text-log test's reply settings into a short phrase: ReplyMode 1 or 2 decides it alone,
 * and other modes go on to ReplyFilter.
 */
#include "core/model/text_log_reply_mode.h"

namespace nv {

std::string GetReplyModeText(const TTextLogTest& test) {
    const TTextLogRec& r = test.Rec;
    if (r.ReplyMode == 1) return "line offset";
    if (r.ReplyMode == 2) return "file size";
    const std::string a = std::to_string(r.ReplyRange1);
    const std::string b = std::to_string(r.ReplyRange2);
    // With ranges 2 and 5, filter 3 gives "found line [2..5]" and filter 2 "found line [-2]".
    switch (r.ReplyFilter) {
        case 1: return "found line [" + a + "]";
        case 2: return "found line [-" + a + "]";
        case 3: return "found line [" + a + ".." + b + "]";
        case 4: return "found line (" + a + ".." + b + ")";
        default: return "found line";
    }
}

}  // namespace nv

// The 14-character time stamps of the remote control interface and of the scheduler's settings.
// The stamp rule is the system's one "DDMMYYYYHHNNSS" rule; these two only add the exact-length
// rule of the reader.
#include <cstdio>

#include "core/exceptions.h"
#include "core/rci_const.h"

namespace nv {

namespace {

int StampField(const std::string& text, std::size_t pos, std::size_t len) {
    const std::string field = text.substr(pos, len);
    int value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') throw EConvertError("'" + field + "' is not a valid integer value");
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string RciStampText(TDateTime time) {
    int year, month, day, hour, minute, second, msec;
    DecodeDate(time, year, month, day);
    DecodeTime(time, hour, minute, second, msec);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d%02d%02d%02d", day, month, year, hour, minute, second);
    return buf;
}

TDateTime ParseStampText(const std::string& text) {
    if (text.size() != 14) return 0;
    return EncodeDate(StampField(text, 4, 4), StampField(text, 2, 2), StampField(text, 0, 2)) +
           EncodeTime(StampField(text, 8, 2), StampField(text, 10, 2), StampField(text, 12, 2), 0);
}

}  // namespace nv

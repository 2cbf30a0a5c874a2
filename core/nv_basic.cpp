// TEMPORARY STAND-IN until the product basics land on main.
#include "core/nv_basic.h"

#include <cstdio>
#include <random>

#include "core/exceptions.h"

namespace nv {

std::string RandomDigitString(int count) {
    // One generator per thread, seeded on first use, so calls need no lock.
    static thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> d(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + d(gen)));
    return s;
}

std::string DateTimeToStampText(TDateTime dt) {
    int y, m, d, h, n, s, z;
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, n, s, z);
    char buf[32];
    // Day comes first and milliseconds are dropped: 7 March 2024, 09:05:02 gives "07032024090502".
    std::snprintf(buf, sizeof buf, "%02d%02d%04d%02d%02d%02d", d, m, y, h, n, s);
    return buf;
}

TDateTime StampTextToDateTime(const std::string& text) {
    // Reads a fixed-width number; a short text or a non-digit, a sign or space included, throws
    // EConvertError.
    auto num = [&](size_t pos, size_t len) {
        if (text.size() < pos + len) throw EConvertError("'" + text + "' is not a valid date");
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9') throw EConvertError("'" + text + "' is not a valid date");
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    TDateTime dt = EncodeDate(num(4, 4), num(2, 2), num(0, 2));
    // The time is read only when all 14 characters are there: "07032024" gives midnight, and 8 to
    // 13 characters also give the date alone.
    if (text.size() > 13) dt += EncodeTime(num(8, 2), num(10, 2), num(12, 2));
    return dt;
}

}  // namespace nv

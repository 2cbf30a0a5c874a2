/*
 * Checks the conversion of NTP seconds and fraction to a day number, against one known date and
 * against Python's datetime for a list of times.
 */
#include "engine/probes/sntp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/support/loopback_servers.h"

using namespace nv;

TEST(NtpTime, ConvertsToDaysSince1899) {
    EXPECT_EQ(NtpTimeToDateTime(0, 0), EncodeDate(1900, 1, 1));
    // Reference days from Python's datetime, fraction rounded to 1/10000 s as the conversion does.
    const char* script = R"(
import datetime, sys
a = sys.argv[1:]
for i in range(0, len(a), 2):
    s, f = int(a[i]), int(a[i + 1])
    t = datetime.datetime(1900, 1, 1) + datetime.timedelta(seconds=s + round(f / 4294967295 * 10000) / 10000)
    d = t - datetime.datetime(1899, 12, 30)
    print(repr(d.days + (d.seconds + d.microseconds / 1e6) / 86400))
)";
    struct Case {
        // 64 bits wide, because one case lies 1000 seconds past the point where a 32-bit seconds
        // count starts again at 0.
        uint64_t s;
        uint32_t f;
    } cases[] = {{3913056000ull, 0}, {3913056000ull, 2147483648u}, {4294967295ull, 4294967295u},
                 {4294967296ull + 1000, 123456789u}, {86400, 1}};
    std::vector<std::string> args;
    for (const auto& c : cases) args.insert(args.end(), {std::to_string(c.s), std::to_string(c.f)});
    std::istringstream want(nvtest::RunPython(script, args));
    for (const auto& c : cases) {
        double w = 0;
        want >> w;
        // 1e-9 days are about 86 microseconds, less than one rounding step of 1/10000 s, so a
        // result one step off fails.
        EXPECT_NEAR(NtpTimeToDateTime(c.s, c.f), w, 1e-9) << c.s;
    }
}

// The trace window's texts: router descriptions from the domain list, hop lines, which lines name an
// address, and when a route error ends the trace.
#include "front/trace_text.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

TEST(TraceText, DescribeHostTakesTheLongestMatchingSuffix) {
    const std::vector<std::string> domains = {
        "COM            Commercial organisations",
        "EXAMPLE.COM    The example company",
        "LAB.EXAMPLE.COM  The example lab",
        "DE             Germany",
        "net            Network providers (lower case in the file)",
    };
    const struct {
        const char* name;
        const char* description;
    } cases[] = {
        {"router.lab.example.com", "LAB.EXAMPLE.COM  The example lab"},
        {"gw.example.com", "EXAMPLE.COM    The example company"},
        {"www.other.com", "COM            Commercial organisations"},
        {"  Host.Example.COM.  ", "EXAMPLE.COM    The example company"},  // trimmed, upper-cased, trailing dot
        {"core.isp.net", "net            Network providers (lower case in the file)"},
        {"de", "DE             Germany"},
        {"host.fr", ""},
        {"nodots", ""},
        {"", ""},
        {"...", ""},
        {"a..com", "COM            Commercial organisations"},  // leading dots of a part are dropped
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeHost(domains, c.name), c.description) << c.name;
    EXPECT_EQ(DescribeHost({}, "www.example.com"), "");
    // A line only has to start with the name: the list's first such line wins.
    EXPECT_EQ(DescribeHost({"COMPANY list", "COM proper"}, "x.com"), "COMPANY list");
}

TEST(TraceText, HopLinesAndAddressesNamedWhole) {
    EXPECT_EQ(HopLine(1, "10.0.0.1", 3), "Hop 1   IP 10.0.0.1          Time: 3    ");
    EXPECT_EQ(HopLine(12, "192.168.100.200", 12345), "Hop 12   IP 192.168.100.200   Time: 12345");
    const struct {
        const char* line;
        const char* address;
        bool named;
    } cases[] = {
        {"Hop 1   IP 10.0.0.1          Time: 3    ", "10.0.0.1", true},
        {"Tracing route to db [10.0.0.12]", "10.0.0.1", false},
        {"Tracing route to db [10.0.0.12]", "10.0.0.12", true},
        {"Hop 2   IP 110.0.0.1", "10.0.0.1", false},
        {"10.0.0.1", "10.0.0.1", true},
        {"10.0.0.1.5", "10.0.0.1", false},
        {"x 10.0.0.12 and 10.0.0.1]", "10.0.0.1", true},  // a later whole match counts
        {"anything", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LineNamesAddress(c.line, c.address), c.named) << c.line << " / " << c.address;
}

TEST(TraceText, RouteErrorsStopAtOnceOrBeyondTheHopLimit) {
    for (int hop = 1; hop <= 8; ++hop) {
        EXPECT_TRUE(TraceErrorStops(true, hop, 5)) << hop;
        EXPECT_EQ(TraceErrorStops(false, hop, 5), hop > 5) << hop;
    }
    EXPECT_TRUE(IsDottedAddress("10.201.2.2"));
    EXPECT_FALSE(IsDottedAddress("10.201.2"));
    EXPECT_FALSE(IsDottedAddress("host.example"));
    EXPECT_FALSE(IsDottedAddress("256.1.1.1"));
}

}  // namespace

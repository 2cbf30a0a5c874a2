/*
 * Runs lists of address lines through TAddrList and checks the addresses handed out, the count and
 * the two ends of the current line. First takes the lines and gives the first address, Next
 * carries on from there, and an empty string marks a stop. AddressCount, RangeStart and RangeEnd
 * work on what First was given, so it comes before them in each test.
 */
#include "engine/net/addr_list.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

// Every address First/Next yield until the first empty one.
std::vector<std::string> Walk(TAddrList& list, const std::vector<std::string>& lines, size_t limit = 50) {
    std::vector<std::string> out;
    // Should the list never yield an empty string, the limit stops the loop and the comparison
    // fails instead of hanging.
    for (std::string a = list.First(lines); !a.empty() && out.size() < limit; a = list.Next()) out.push_back(a);
    return out;
}

}  // namespace

TEST(AddrList, WalksRangesHostNamesAndComments) {
    using V = std::vector<std::string>;
    struct Case {
        V lines;
        V want;
        int count;
    } cases[] = {
        {{"10.0.0.1-10.0.0.3", "host-a"}, {"10.0.0.1", "10.0.0.2", "10.0.0.3", "host-a"}, 4},
        // Across an octet boundary the walk holds every address it counts, the one ending in 0 too.
        {{"10.0.0.250 - 10.0.1.2"},
         {"10.0.0.250", "10.0.0.251", "10.0.0.252", "10.0.0.253", "10.0.0.254", "10.0.0.255", "10.0.1.0", "10.0.1.1",
          "10.0.1.2"},
         9},
        {{"192.168.1.254 - 192.168.2.1"}, {"192.168.1.254", "192.168.1.255", "192.168.2.0", "192.168.2.1"}, 4},
        {{"10.0.255.255-10.1.0.1"}, {"10.0.255.255", "10.1.0.0", "10.1.0.1"}, 3},
        {{"web-01", "10.1.1.1"}, {"web-01", "10.1.1.1"}, 2},
        {{"10.0.0.1 ; web server"}, {"10.0.0.1"}, 1},
        {{"; only a comment", "", "10.0.0.9"}, {"10.0.0.9"}, 1},
        {{"10.0.0.9 - 10.0.0.3", "b"}, {"10.0.0.9", "b"}, 2},
        {{"my host - 2"}, {"my host"}, 1},
        {{"255.255.255.254-255.255.255.255"}, {"255.255.255.254", "255.255.255.255"}, 2},
        {{}, {}, 0},
    };
    for (const auto& c : cases) {
        TAddrList list;
        EXPECT_EQ(Walk(list, c.lines), c.want) << c.lines.size();
        // Taken once the walk has run out, so the count must cover the whole list and not what is
        // left of it.
        EXPECT_EQ(list.AddressCount(), c.count) << (c.lines.empty() ? "" : c.lines[0]);
    }
}

TEST(AddrList, BlankLineStaysAndEndsTheWalk) {
    TAddrList list;
    // The line of blanks yields an empty string, which Walk takes for the end although one more
    // address follows. A zero-length line, as in the table above, is passed over instead.
    EXPECT_EQ(Walk(list, {"10.0.0.1", "   ", "10.0.0.2"}), (std::vector<std::string>{"10.0.0.1"}));
    EXPECT_EQ(list.Next(), "10.0.0.2");
    EXPECT_EQ(list.Next(), "");
}

TEST(AddrList, CountRestoresThePosition) {
    TAddrList list;
    EXPECT_EQ(list.First({"10.0.0.1-10.0.0.4", "x"}), "10.0.0.1");
    EXPECT_EQ(list.Next(), "10.0.0.2");
    // 4 from the range plus 1 for the host, although two are already handed out.
    EXPECT_EQ(list.AddressCount(), 5);
    EXPECT_EQ(list.Next(), "10.0.0.3");
    EXPECT_EQ(list.RangeStart(), "10.0.0.1");
    EXPECT_EQ(list.RangeEnd(), "10.0.0.4");
}

TEST(AddrList, RangeStartNeedsABlankOrAnAddressBeforeTheDash) {
    // The two ends may split at different dashes: "a-b -c" starts with "a-b", cut at the dash
    // after the blank, but its end is everything after the first dash, "b -c".
    struct Case {
        const char* line;
        const char* start;
        const char* end;
    } cases[] = {
        {"10.0.0.1-10.0.0.3", "10.0.0.1", "10.0.0.3"},
        {"web-01", "web-01", "01"},
        {"a-b -c", "a-b", "b -c"},
        {"-10.0.0.1", "", "10.0.0.1"},
        {"  host  ", "host", "host"},
    };
    for (const auto& c : cases) {
        TAddrList list;
        list.First({c.line});
        EXPECT_EQ(list.RangeStart(), c.start) << c.line;
        EXPECT_EQ(list.RangeEnd(), c.end) << c.line;
    }
}

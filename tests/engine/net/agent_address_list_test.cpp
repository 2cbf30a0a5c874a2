// The address lists of the remote agents (management and update addresses): single addresses and
// ranges in either order, the faults the list check names, and the dotted form an address must have.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "engine/net/address_ranges.h"

using namespace nv;

namespace {

uint32_t Addr(const char* text) { return inet_addr(text); }

}  // namespace

TEST(IsAddressInList, TableOfListsAndAddresses) {
    struct Case {
        const char* address;
        const char* list;
        bool in;
        const char* error;
    };
    const Case cases[] = {
        {"10.0.0.3", "10.0.0.1-10.0.0.5", true, ""},
        {"10.0.0.5", "10.0.0.1-10.0.0.5", true, ""},
        {"10.0.0.1", "10.0.0.1-10.0.0.5", true, ""},
        {"10.0.0.6", "10.0.0.1-10.0.0.5", false, ""},
        {"10.0.0.3", "10.0.0.5-10.0.0.1", true, ""},
        {"10.0.0.5", "10.0.0.5-10.0.0.1", true, ""},
        {"10.0.0.6", "10.0.0.5-10.0.0.1", false, ""},
        // Compared as numbers in host order, not byte by byte in network order.
        {"150.1.1.1", "100.0.0.1-200.0.0.1", true, ""},
        {"99.255.255.255", "100.0.0.1-200.0.0.1", false, ""},
        {"122.22.13.5", "122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100", true, ""},
        {"192.168.10.50", "122.22.13.1, 122.22.13.5, 192.168.10.1 - 192.168.10.100", true, ""},
        {"122.22.13.2", "122.22.13.1, 122.22.13.5, 192.168.10.1-192.168.10.100", false, ""},
        // The semicolon is dropped before the scan, so the two addresses run together.
        {"10.0.0.1", "10.0.0.1;10.0.0.2", false, "Invalid IP address (10.0.0.110.0.0.2) specified"},
        // The scan finds nothing wrong; the check of the list as given names the letter.
        {"10.0.0.1", "10.0.0.1, x", true, "Illegal character (x) specified"},
        {"10.0.0.2", "10.0.0.1, x", false, "Illegal character (x) specified"},
        {"10.0.0.1", "", false, ""},
        {"0.0.0.0", "", false, ""},
        {"10.0.0.1", "255.255.255.255", false, "Invalid IP address (255.255.255.255) specified"},
        {"10.0.0.1", "10.0.0.300", false, "Invalid IP address (10.0.0.300) specified"},
        // A bad first address ends the scan: the good entry after it is not looked at.
        {"10.0.0.9", "1.2.3, 10.0.0.9", false, "Invalid IP address (1.2.3) specified"},
        // A bad second address leaves the entry a single address.
        {"10.0.0.1", "10.0.0.1-10.0.0.999", true, "Invalid IP address (10.0.0.999) specified"},
        // A dash at the very end ends nothing.
        {"10.0.0.1", "10.0.0.1-", true, ""},
    };
    for (const Case& c : cases) {
        std::string error = "left over";
        EXPECT_EQ(IsAddressInList(Addr(c.address), c.list, error), c.in) << c.address << " in " << c.list;
        EXPECT_EQ(error, c.error) << c.list;
    }
}

TEST(IsAddressInList, ValidationWithAddressZeroReportsTheFirstFault) {
    std::string error;
    EXPECT_FALSE(IsAddressInList(0, "127.0.0.1, 10.0.0.1-10.0.0.20", error));
    EXPECT_EQ(error, "");
    IsAddressInList(0, "127.0.0.1, 10.0.0.1-10.0.1.256", error);
    EXPECT_EQ(error, "Invalid IP address (10.0.1.256) specified");
}

TEST(NextAddressRange, TakesEntriesOffTheFront) {
    std::string list = "x10.0.0.1-10.0.0.5,10.0.0.9,";
    uint32_t from = 1, to = 1;
    std::string error;
    ASSERT_TRUE(NextAddressRange(list, from, to, error));
    EXPECT_EQ(from, Addr("10.0.0.1"));
    EXPECT_EQ(to, Addr("10.0.0.5"));
    EXPECT_EQ(list, "10.0.0.9,");
    ASSERT_TRUE(NextAddressRange(list, from, to, error));
    EXPECT_EQ(from, Addr("10.0.0.9"));
    EXPECT_EQ(to, 0u);
    EXPECT_EQ(list, "");
    EXPECT_FALSE(NextAddressRange(list, from, to, error));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(error, "");
}

TEST(ParseAgentAddress, AcceptsOnlyPlainDottedQuads) {
    uint32_t a = 0;
    EXPECT_TRUE(ParseAgentAddress("192.168.10.100", a));
    EXPECT_EQ(a, Addr("192.168.10.100"));
    EXPECT_TRUE(ParseAgentAddress("0.0.0.0", a));
    for (const char* bad : {"255.255.255.255", "1.2.3", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ", "1.2.3.4x", "0x1.2.3.4",
                            "1..2.3", "1.2.3.1000", "", "a.b.c.d"})
        EXPECT_FALSE(ParseAgentAddress(bad, a)) << bad;
}

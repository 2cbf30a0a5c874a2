/*
 * Checks the conversions between SNMP values and text, with no agent involved. Text goes in
 * through ParseOid and the ReadSnmp functions, which differ in how they refuse bad input: ParseOid
 * throws EConvertError, while the integer readers return false. Values and status codes come out
 * through SnmpValueText and SnmpErrorText, of which the first throws on an unknown type and the
 * second has a text for any number tested.
 */
#include <gtest/gtest.h>

#include "engine/probes/snmp_mgr.h"

using namespace nv;

namespace {

// Gives the text of the EConvertError, or "no error" when nothing is thrown, so a wrongly accepted
// OID fails the comparison like a wrong message does. Exceptions of other types are not caught.
std::string ConvertMessage(const std::string& oid) {
    try {
        ParseOid(oid);
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}

// Repeats a part with dots between, not around, them: Dotted(3, "2") is "2.2.2".
std::string Dotted(int count, const char* part) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "." : "") + std::string(part);
    return text;
}

}  // namespace

TEST(ParseOid, NumbersAndZerosAfterThem) {
    TSnmpOidArray oid;
    // Filled with a nonzero number first, so the zeros checked after the ninth part must have been
    // written by ParseOid.
    oid.fill(7);
    ASSERT_EQ(ParseOid("1.3.6.1.2.1.1.5.0", oid), 9);
    const uint32_t expected[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(oid[i], expected[i]) << i;
    for (size_t i = 9; i < oid.size(); ++i) ASSERT_EQ(oid[i], 0u) << i;

    // This overload returns a list of exactly the parts given, with no zeros after them.
    // 4294967295 is the largest part that fits.
    EXPECT_EQ(ParseOid("4294967295.0"), (TSnmpOid{4294967295u, 0}));
    EXPECT_EQ(ParseOid(Dotted(128, "2")).size(), 128u);
}

TEST(ParseOid, BadTextsNameTheWholeText) {
    const std::string cases[] = {
        "1.3.x",          // not a number
        "",               // empty
        "1..3",           // empty part
        ".1.3.6",         // empty first part
        "1.3.",           // empty last part
        "1.-3.6",         // negative
        "1.3.4294967296", // over 32 bits
        "1.3. 6",         // blank
        "1.3.6x",         // trailing garbage
        Dotted(129, "1"), // more than the 128 an OID can hold
    };
    // The message quotes the whole input rather than the part at fault, so "1.3.x" is reported in
    // full and not as "x".
    for (const auto& c : cases) EXPECT_EQ(ConvertMessage(c), "incorrect OID value `" + c + "`") << c;
}

TEST(SnmpValueText, EachType) {
    // Type decides which member holds the value: Integer for signed numbers, Unsigned for counters
    // and the like, Bytes for strings and addresses, Oid for OIDs. These helpers fill the one that
    // matters.
    auto integer = [](int64_t v) {
        TSnmpValue x;
        x.Type = kAsnInteger;
        x.Integer = v;
        return x;
    };
    auto unsig = [](uint8_t type, uint64_t v) {
        TSnmpValue x;
        x.Type = type;
        x.Unsigned = v;
        return x;
    };
    auto bytes = [](uint8_t type, std::string b) {
        TSnmpValue x;
        x.Type = type;
        x.Bytes = std::move(b);
        return x;
    };
    TSnmpValue oid;
    oid.Type = kAsnObjectId;
    oid.Oid = {1, 3, 6, 1};
    const struct {
        TSnmpValue value;
        std::string text;
    } cases[] = {
        {integer(-5), "-5"},
        {integer(2147483647), "2147483647"},
        {unsig(kAsnUInteger32, 4294967295u), "4294967295"},  // judged unsigned, so shown unsigned
        {unsig(kAsnCounter32, 3000000000u), "3000000000"},
        {unsig(kAsnGauge32, 0), "0"},
        {unsig(kAsnTimeTicks, 4294967295u), "4294967295"},
        {unsig(kAsnCounter64, 18446744073709551615ull), "18446744073709551615"},
        {bytes(kAsnOctetString, std::string("ab\0c", 4)), "ab"},
        {bytes(kAsnOctetString, ""), ""},
        {bytes(kAsnOpaque, std::string("xy\0z", 4)), "xy"},
        {bytes(kAsnIpAddress, std::string("\x0a\x00\xff\x01", 4)), "10.0.255.1"},
        {TSnmpValue(), ""},  // NULL
        {oid, "1 3 6 1 "},
    };
    for (const auto& c : cases) EXPECT_EQ(SnmpValueText(c.value), c.text) << c.text;

    TSnmpValue unknown;
    unknown.Type = 0x80;
    // The inner handler checks the text and throws again, because the outer check needs to see the
    // exception leave the statement.
    EXPECT_THROW(
        try { SnmpValueText(unknown); } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Unknown type");
            throw;
        },
        EConvertError);
}

TEST(SnmpErrorText, StatusesAndOthers) {
    // Statuses 0 to 5 have their own texts; the others here, negative ones and kSnmpNoAnswer
    // included, share one.
    const std::pair<int, const char*> cases[] = {
        {0, "No errors"},      {1, "Result too big"}, {2, "Unknown variable (OID)"},
        {3, "Bad value"},      {4, "Variable is read-only"}, {5, "General error"},
        {17, "Unknown error"}, {-1, "Unknown error"}, {kSnmpNoAnswer, "Unknown error"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(SnmpErrorText(status), text) << status;
}

TEST(SnmpIntegerTexts, RangesOfEachWidth) {
    int32_t i = 0;
    uint32_t u = 0;
    uint64_t w = 0;
    // Blanks around the number are accepted, unlike in ParseOid. The value is looked at only after
    // a successful read.
    EXPECT_TRUE(ReadSnmpInteger32(" -2147483648 ", i) && i == INT32_MIN);
    EXPECT_FALSE(ReadSnmpInteger32("2147483648", i));
    EXPECT_FALSE(ReadSnmpInteger32("abc", i));
    EXPECT_FALSE(ReadSnmpInteger32("", i));
    EXPECT_TRUE(ReadSnmpUnsigned32("3000000000", u) && u == 3000000000u);
    // A negative text is taken as its two's complement, so -1 becomes 4294967295. It is refused
    // below the signed 32-bit minimum, as -2147483649 shows.
    EXPECT_TRUE(ReadSnmpUnsigned32("-1", u) && u == 4294967295u);
    EXPECT_FALSE(ReadSnmpUnsigned32("4294967296", u));
    EXPECT_FALSE(ReadSnmpUnsigned32("-2147483649", u));
    EXPECT_TRUE(ReadSnmpUnsigned64("18446744073709551615", w) && w == UINT64_MAX);
    EXPECT_TRUE(ReadSnmpUnsigned64("-1", w) && w == UINT64_MAX);
    // This is one above the largest 64-bit number and must be refused, not wrapped to 0.
    EXPECT_FALSE(ReadSnmpUnsigned64("18446744073709551616", w));
}

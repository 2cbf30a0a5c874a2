// The DNS client's message work: answers built by dnspython turned into lines, malformed answers refused
// without a read past their bytes, and query names encoded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/probes/dns.h"
#include "tests/support/dns_packets.h"

using namespace nv;

namespace {

// The answer in a heap block of exactly its size, so a read past the end is a sanitizer error.
struct ExactBytes {
    // An empty input gets a one-byte block while size stays 0, so View() is then an empty view
    // over real storage.
    explicit ExactBytes(const std::string& bytes) : size(bytes.size()), data(new char[bytes.size() ? bytes.size() : 1]) {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    // The view borrows the heap block, so the ExactBytes object must outlive each use of it; the
    // tests hold it in a named local across the parse.
    std::string_view View() const { return {data.get(), size}; }
    size_t size;
    std::unique_ptr<char[]> data;
};

// Digits are taken in pairs, so a lone last digit is dropped, and std::stoi throws on a pair that
// does not begin as a hex number. Zero bytes are kept: Hex("0000") has size 2.
std::string Hex(const char* hex) {
    std::string out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return out;
}

// Header with QR set, QDCOUNT 1, ANCOUNT an; then the question www.example.test A IN.
std::string Header(int an) {
    // The first literal ends with the high byte of ANCOUNT, so an fills only the low byte and must
    // stay within 0 to 255. The header takes 12 bytes and the question 22, which puts the
    // question's name at offset 12 (0x0c) and the first record at 34 (0x22). The compression
    // pointers in the malformed cases depend on these offsets.
    return Hex("12348100000100") + static_cast<char>(an) + Hex("00000000") +
           Hex("03777777076578616d706c6504746573740000010001");
}

}  // namespace

TEST(DnsParseAnswerTest, RecordsBuiltByDnspython) {
    const auto answers = nvtest::DnsAnswers();
    ASSERT_FALSE(answers.empty());
    struct Case {
        const char* key;
        int type;
        const char* name;
        // Counts records, not lines: the hinfo and minfo rows expect 1 although each yields two
        // lines.
        int count;
        std::vector<std::string> lines;
        const char* error;  // the exception's message instead of a count
    } cases[] = {
        {"a", 1, "www.example.test", 1, {"192.0.2.10"}, nullptr},
        {"a", 1, "WWW.Example.TEST.", 1, {"192.0.2.10"}, nullptr},  // any letter case, final dot
        {"a", 1, "", 1, {"192.0.2.10"}, nullptr},                   // no name: every record of the type
        {"a", 2, "www.example.test", 0, {}, nullptr},               // another type than asked
        {"a_two", 1, "multi.example.test", 2, {"192.0.2.21", "192.0.2.22"}, nullptr},
        {"a_other_owner", 1, "www.example.test", 0, {}, nullptr},
        {"cname", 1, "alias.example.test", 1, {"192.0.2.10"}, nullptr},
        {"cname", 5, "alias.example.test", 1, {"www.example.test"}, nullptr},
        {"cname_chain", 1, "chain.example.test", 1, {"192.0.2.10"}, nullptr},
        {"soa_authority", 1, "nope.example.test", 0, {}, nullptr},
        {"soa_authority", 6, "example.test", 0, {}, nullptr},  // ANCOUNT 0: authority records count nothing
        {"qr0", 1, "www.example.test", 0, {}, nullptr},
        {"ns", 2, "example.test", 1, {"ns1.example.test"}, nullptr},
        {"ptr", 12, "10.2.0.192.in-addr.arpa", 1, {"www.example.test"}, nullptr},
        {"hinfo", 13, "box.example.test", 1, {"CPU: INTEL-386", "OS: UNIX"}, nullptr},
        {"mx", 15, "example.test", 1, {"mail.example.test"}, nullptr},  // the preference is not shown
        {"txt", 16, "text.example.test", 1, {"hello world"}, nullptr},  // the first string only
        {"md", 3, "old.example.test", 1, {"md.example.test"}, nullptr},
        {"mf", 4, "old.example.test", 1, {"mf.example.test"}, nullptr},
        {"mb", 7, "old.example.test", 1, {"mb.example.test"}, nullptr},
        {"mg", 8, "old.example.test", 1, {"mg.example.test"}, nullptr},
        {"mr", 9, "old.example.test", 1, {"mr.example.test"}, nullptr},
        {"minfo", 14, "old.example.test", 1, {"owner.example.test", "errors.example.test"}, nullptr},
        {"soa", 6, "example.test", 0, {}, "Type SOA not implemented yet."},
        {"aaaa", 28, "v6.example.test", 0, {}, "Type 28 not implemented yet."},
        {"aaaa", 1, "v6.example.test", 0, {}, nullptr},  // an unrendered type that is not asked is skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " type " + std::to_string(c.type) + " '" + c.name + "'");
        // Ends the test before at() could throw std::out_of_range for a key the map lacks.
        ASSERT_TRUE(answers.count(c.key));
        const ExactBytes bytes(answers.at(c.key));
        std::vector<std::string> lines;
        if (c.error) {
            try {
                // For a row with an error, count and lines are not compared. An exception other
                // than EDnsError is not caught here and fails the test.
                DnsParseAnswer(bytes.View(), c.type, c.name, lines);
                ADD_FAILURE() << "no error";
            } catch (const EDnsError& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        // lines is new for each row, so the comparison below also catches a surplus line.
        EXPECT_EQ(DnsParseAnswer(bytes.View(), c.type, c.name, lines), c.count);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(DnsParseAnswerTest, MalformedAnswersAreRefusedWithinTheirBytes) {
    const std::string header = Header(1);
    // An owner of 5 labels of 63 bytes: 320 bytes on the wire.
    std::string longName;
    // Each label has the greatest legal length, so only the total can be refused: four labels with
    // their length bytes already take 4 * 64 = 256.
    for (int i = 0; i < 5; ++i) longName += static_cast<char>(63) + std::string(63, 'a');
    longName += '\0';
    // The first record starts at offset 34. There c022 points to itself, while c024c022 leads from
    // 34 to 36 and back to 34. A length may also promise more than follows: 3f announces 63 bytes
    // before only two, and RDLENGTH 0010 announces 16 before four. Header(3) announces three
    // records but one is present, so the parser must stop on the bytes and not trust ANCOUNT.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short header", Hex("1234810000010001")},
        {"question past the end", Hex("123481000001000100000000") + Hex("03777777076578")},
        {"pointer loop", header + Hex("c024c022") + Hex("000100010000012c0004c0000201")},
        {"pointer to itself", header + Hex("c022000100010000012c0004c0000201")},
        {"pointer past the end", header + Hex("c0ff000100010000012c0004c0000201")},
        {"pointer cut after its first byte", header + Hex("c0")},
        {"reserved label type", header + Hex("4000000100010000012c0004c0000201")},
        {"name over 255 bytes", header + longName + Hex("000100010000012c0004c0000201")},
        {"label past the end", header + Hex("3f6162")},
        {"record header cut", header + Hex("c00c00010001")},
        {"RDLENGTH past the end", header + Hex("c00c000100010000012c0010c0000201")},
        {"A of 3 bytes", header + Hex("c00c000100010000012c0003c00002")},
        {"more records than bytes", Header(3) + Hex("c00c000100010000012c0004c0000201")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExactBytes bytes(c.bytes);
        std::vector<std::string> lines;
        try {
            // Type and name match the record in the "A of 3 bytes" row, so its data has to be
            // judged and cannot be passed over as not asked for.
            DnsParseAnswer(bytes.View(), 1, "www.example.test", lines);
            ADD_FAILURE() << "accepted";
        } catch (const EDnsError& e) {
            EXPECT_STREQ(e.what(), "Malformed DNS answer");
        }
    }
}

TEST(DnsNameTest, EncodeAndDecode) {
    EXPECT_EQ(EncodeDnsName("www.example.test"), Hex("03777777076578616d706c65047465737400"));
    EXPECT_EQ(EncodeDnsName("www.example.test."), EncodeDnsName("www.example.test"));
    EXPECT_EQ(EncodeDnsName(""), std::string(1, '\0'));
    // One length byte, 63 letters and the closing zero make 65.
    EXPECT_EQ(EncodeDnsName(std::string(63, 'x')).size(), 65u);
    // A single final dot is accepted, but "a.." still leaves an empty label after one is dropped.
    for (const std::string& bad : std::vector<std::string>{"a..b", ".a", "a..", std::string(64, 'x') + ".test"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(EncodeDnsName(bad), EDnsError);
    }
    std::string name253;
    // Labels of 63, 63, 63 and 61 with three dots give 253 characters; on the wire, four length
    // bytes, 250 letters and the zero make 255.
    for (int i = 0; i < 4; ++i) name253 += std::string(i ? "." : "") + std::string(i == 3 ? 61 : 63, 'n');
    EXPECT_EQ(EncodeDnsName(name253).size(), 255u);
    // The last label grows to 62, still legal by itself, so it is the total of 256 that is
    // refused.
    EXPECT_THROW(EncodeDnsName(name253 + "n"), EDnsError);

    // A name that ends in a pointer: the bytes used stop at the pointer.
    const std::string msg = Hex("0000") + Hex("03777777c008") + Hex("076578616d706c6500");
    size_t used = 0;
    // used counts from the start offset, not from the start of the message: four bytes for www and
    // two for the pointer. The pointer's target, offset 8, is decoded directly next and takes 1 +
    // 7 + 1 = 9.
    EXPECT_EQ(DecodeDnsName(msg, 2, used), "www.example");
    EXPECT_EQ(used, 6u);
    EXPECT_EQ(DecodeDnsName(msg, 8, used), "example");
    EXPECT_EQ(used, 9u);
    EXPECT_EQ(DnsTypeName(0), "<invalid>");
    EXPECT_EQ(DnsTypeName(16), "TXT");
    EXPECT_EQ(DnsTypeName(28), "28");
}

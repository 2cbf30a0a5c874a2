#include "core/base/log_handover_record.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace nv {
namespace {

// Python's struct module reads the record the way the receiving program's author would from its
// layout: three Pascal strings at 0, 256 and 385.
std::string PythonReads(const std::string& record, nvtest::TempHome& home) {
    const std::string file = home.File("record.bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    const std::string cmd =
        "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
        "a,b,c=struct.unpack('<256p129p129p',d); print(len(d),len(a),len(b),len(c),"
        "d[1+len(a):256].count(0)==255-len(a),d[257+len(b):385].count(0)==128-len(b),"
        "d[386+len(c):].count(0)==128-len(c),b.decode(),c.decode())\" " + file;
    FILE* p = ::popen(cmd.c_str(), "r");
    char line[1024] = {};
    std::string out = std::fgets(line, sizeof line, p) ? line : "";
    ::pclose(p);
    return out;
}

TEST(LogHandoverRecord, LayoutReadByPython) {
    nvtest::TempHome home;
    struct Case {
        LogHandoverRecord in;
        std::string python;
    } cases[] = {
        {{"/var/log/norvane/nvmonitor.txt", "Web server", "URL"}, "514 30 10 3 True True True Web server URL\n"},
        // Without a test both fields have length 0.
        {{"/l.txt", "", ""}, "514 6 0 0 True True True  \n"},
        // A 300-character path keeps its first 255 bytes; a long title its first 128.
        {{"/" + std::string(299, 'p'), std::string(200, 't'), "Ping"},
         "514 255 128 4 True True True " + std::string(128, 't') + " Ping\n"},
    };
    for (const Case& c : cases) {
        const std::string rec = EncodeLogHandoverRecord(c.in);
        ASSERT_EQ(rec.size(), kLogHandoverRecordSize);
        EXPECT_EQ(PythonReads(rec, home), c.python) << c.in.logFile.substr(0, 20);
        LogHandoverRecord back;
        ASSERT_TRUE(DecodeLogHandoverRecord(rec, back));
        EXPECT_EQ(back.logFile, c.in.logFile.substr(0, 255));
        EXPECT_EQ(back.testName, c.in.testName.substr(0, 128));
        EXPECT_EQ(back.method, c.in.method);
    }
}

// A cut never splits a character: 127 ASCII bytes and a 2-byte letter keep only the ASCII; 126 and
// a 3-byte sign likewise; text that fits is kept whole.
TEST(LogHandoverRecord, CutAtCharacterBoundary) {
    const std::string e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x98\x80";
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    } cases[] = {
        {std::string(126, 'a') + e2, 128, std::string(126, 'a') + e2},
        {std::string(127, 'a') + e2 + "b", 128, std::string(127, 'a')},
        {std::string(126, 'a') + e3, 128, std::string(126, 'a')},
        {std::string(125, 'a') + e3 + "x", 128, std::string(125, 'a') + e3},
        {e4 + e4, 7, e4},
        {e4, 3, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutUtf8(c.text, c.max), c.want) << c.text.size() << " " << c.max;
    LogHandoverRecord back;
    ASSERT_TRUE(DecodeLogHandoverRecord(
        EncodeLogHandoverRecord({"/x", std::string(127, 'a') + e2, std::string(126, 'b') + e3}), back));
    EXPECT_EQ(back.testName, std::string(127, 'a'));
    EXPECT_EQ(back.method, std::string(126, 'b'));
}

TEST(LogHandoverRecord, DecodeRefusesOtherSizesAndClampsLengths) {
    LogHandoverRecord r;
    EXPECT_FALSE(DecodeLogHandoverRecord(std::string(513, '\0'), r));
    EXPECT_FALSE(DecodeLogHandoverRecord(std::string(515, '\0'), r));
    std::string rec(514, 'z');
    rec[0] = '\xFF';
    rec[256] = '\xFF';  // larger than its 128-byte field
    rec[385] = '\xFF';
    ASSERT_TRUE(DecodeLogHandoverRecord(rec, r));
    EXPECT_EQ(r.logFile.size(), 255u);
    EXPECT_EQ(r.testName, std::string(128, 'z'));
    EXPECT_EQ(r.method, std::string(128, 'z'));
}

}  // namespace
}  // namespace nv

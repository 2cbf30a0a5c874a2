// User-defined variables: setting, expanding, udvmacro.lst read from files that Python built and
// written files that Python reads back, and readers that never see a value being changed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/lists/user_variables_list.h"
#include "tests/core/macros_fixture.h"
#include "tests/support/load_error_text.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

namespace {

const char kKey[] = "Ys8EquslnKmpd4k3wo0i6V5duu1W9N7aUBoGsLoc8seGik7vwJFeM7eGy54qAl2itHQOCeO2OKYMVcIAOIzZJ3";

// Writes a udvmacro.lst: argv = path signature version count, then name value pairs (hex).
const char kWriter[] = R"(
import struct, sys
key = sys.argv[1].encode()
path, sig, version, count = sys.argv[2], sys.argv[3].encode(), int(sys.argv[4]), int(sys.argv[5])
def keyed(b):
    return struct.pack('<i', len(b)) + bytes(c ^ key[(k + 1) % len(key)] for k, c in enumerate(b))
out = struct.pack('<i', len(sig)) + sig + struct.pack('<Hi', version, count)
for h in sys.argv[6:]:
    out += keyed(bytes.fromhex(h))
open(path, 'wb').write(out)
)";

// Reads a udvmacro.lst and prints "name=value" lines.
const char kReader[] = R"(
import struct, sys
key = sys.argv[1].encode()
data = open(sys.argv[2], 'rb').read()
pos = 0
def raw():
    global pos
    n, = struct.unpack_from('<i', data, pos); pos += 4
    b = data[pos:pos + max(n, 0)]; pos += max(n, 0)
    return b
sig = raw()
version, count = struct.unpack_from('<Hi', data, pos); pos += 6
print(sig.decode(), version, count)
def keyed():
    return bytes(c ^ key[(k + 1) % len(key)] for k, c in enumerate(raw())).decode()
for _ in range(count):
    print(keyed() + '=' + keyed())
print('rest', len(data) - pos)
)";

std::string Hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += d[c >> 4], out += d[c & 15];
    return out;
}

void WriteUdvFile(const std::string& path, const std::string& sig, int version, int count,
                  const std::vector<std::string>& strings) {
    std::vector<std::string> args = {kKey, path, sig, std::to_string(version), std::to_string(count)};
    for (const auto& s : strings) args.push_back(Hex(s));
    nvtest::RunPython(kWriter, args);
}

std::string ErrorOf(TUDVList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const std::exception& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

class UDVListTest : public nvtest::MacrosTest {};

TEST_F(UDVListTest, SetValueNormalisesNames) {
    UDVList.SetValue(" Host ", "srv1");
    UDVList.SetValue("UDV_HOST", "srv2");
    UDVList.SetValue("udv_Port", "80");
    UDVList.SetValue("   ", "ignored");
    auto p = UDVList.Snapshot();
    ASSERT_EQ(p->Names.size(), 2u);
    EXPECT_EQ(p->Names[0], "udv_host");
    EXPECT_EQ(p->Values[0], "srv2");
    EXPECT_EQ(p->Names[1], "udv_port");
}

TEST_F(UDVListTest, ExpandVariables) {
    UDVList.SetValue("host", "srv1");
    UDVList.SetValue("a b", "spaced");
    UDVList.SetValue("loop", "%udv_loop%");
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"ping %udv_host% now", "ping srv1 now"},
        {"%UDV_host%", "%UDV_host%"},  // the opener is matched in exact case
        {"%udv_Host%", "srv1"},        // the name ignoring case
        {"%udv_none%", "%udv_none%"},
        {"ping %udv_host", "ping %udv_host"},
        {"%udv_a b%", "spaced"},
        {"%udv_host%%udv_host%", "srv1srv1"},
        {"%udv_loop%", "%udv_loop%"},  // inserted values are not scanned again
        {"100% %udv_host%", "100% srv1"},
        {"%udv_none%udv_host%", "%udv_none%udv_host%"},
    };
    for (const auto& c : cases) EXPECT_EQ(UDVList.ExpandVariables(c.text), c.want) << c.text;
}

TEST_F(UDVListTest, LoadsFilePythonBuilt) {
    nvtest::TempHome home;
    const std::string path = home.File("udvmacro.lst");
    WriteUdvFile(path, "YqNvUdv", 5, 4,
                 {"  udv_host ", "srv1", "   ", "skipped", "udv_Host", "dup \xc3\xa9", "udv_empty", ""});
    UDVList.LoadFromFile(path);
    auto p = UDVList.Snapshot();
    ASSERT_EQ(p->Names.size(), 3u);
    EXPECT_EQ(p->Names[0], "udv_host");  // trimmed
    EXPECT_EQ(p->Names[1], "udv_Host");  // no duplicate check, case kept
    EXPECT_EQ(p->Values[1], "dup \xc3\xa9");
    EXPECT_EQ(p->Values[2], "");
    EXPECT_EQ(UDVList.ExpandVariables("%udv_HOST%"), "srv1");  // the first match wins

    // Pairs beyond the count are never read: the file is read in part without an error, the pair
    // announced kept and the load's note saying so.
    WriteUdvFile(path, "YqNvUdv", 5, 1, {"udv_a", "1", "udv_b", "2"});
    EXPECT_EQ(ErrorOf(UDVList, path), "");
    EXPECT_EQ(UDVList.Count(), 1);
    EXPECT_EQ(UDVList.ExpandVariables("%udv_a%"), "1");
    EXPECT_EQ(ReadInPartNote(path).rfind("\r\nRead: 1 of 1 records, the first ", 0), 0u) << ReadInPartNote(path);
}

// A file that gives no variable leaves the live list alone; one read in part that gives some replaces it
// with those, as every list keeps the records read before the damage.
TEST_F(UDVListTest, BrokenFilesLeaveTheLiveListAlone) {
    nvtest::TempHome home;
    const std::string path = home.File("udvmacro.lst");
    UDVList.SetValue("keep", "me");
    const struct {
        const char* sig;
        int version;
        int count;
        std::vector<std::string> strings;
        const char* error;
    } cases[] = {
        {"YqNvUdx", 5, 0, {}, "File is corrupt, or is not a UDV file"},
        {"YqNvUdv", 4, 0, {}, "Unsupported file version, please download the latest version of Norvane"},
        {"YqNvUdv", 6, 0, {}, "Unsupported file version, please download the latest version of Norvane"},
    };
    for (const auto& c : cases) {
        WriteUdvFile(path, c.sig, c.version, c.count, c.strings);
        EXPECT_EQ(ErrorOf(UDVList, path), c.error);
        EXPECT_EQ(UDVList.ExpandVariables("%udv_keep%"), "me");
    }
    // A file cut inside a value's bytes.
    WriteUdvFile(path, "YqNvUdv", 5, 1, {"udv_a", "long value"});
    const std::string bytes = ReadWholeFile(path);
    WriteFileAtomic(path, bytes.substr(0, bytes.size() - 3));
    EXPECT_NE(ErrorOf(UDVList, path), "");
    EXPECT_EQ(UDVList.Count(), 1);
    EXPECT_EQ(UDVList.ExpandVariables("%udv_keep%"), "me");
    // Three announced, one there: the one replaces the list.
    WriteUdvFile(path, "YqNvUdv", 5, 3, {"udv_a", "1"});
    EXPECT_EQ(ErrorOf(UDVList, path), "Cannot read UDV list. File may be corrupt");
    EXPECT_EQ(UDVList.Count(), 1);
    EXPECT_EQ(UDVList.ExpandVariables("%udv_a%"), "1");
}

TEST_F(UDVListTest, SavedFileReadByPython) {
    nvtest::TempHome home;
    const std::string path = home.File("udvmacro.lst");
    UDVList.SetValue("host", "srv1");
    UDVList.SetValue("motd", std::string(100, 'x') + " caf\xc3\xa9");
    UDVList.SaveToFile(path);
    const std::string got = nvtest::RunPython(kReader, {kKey, path});
    EXPECT_EQ(got, "YqNvUdv 5 2\nudv_host=srv1\nudv_motd=" + std::string(100, 'x') + " caf\xc3\xa9\nrest 0");
    TUDVList copy;
    copy.LoadFromFile(path);
    EXPECT_EQ(copy.Snapshot()->Values, UDVList.Snapshot()->Values);
}

TEST_F(UDVListTest, ReadersNeverSeeAHalfChangedValue) {
    const std::string a(4096, 'a');
    const std::string b(4096, 'b');
    UDVList.SetValue("v", a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            UDVList.SetValue("v", (i % 2) ? a : b);
            UDVList.SetValue("other" + std::to_string(i % 7), "x");
            if (i % 100 == 0) UDVList.Assign(TUDVPairs{{"udv_v"}, {a}});
        }
        stop = true;
    });
    int bad = 0;
    int rounds = 0;
    while (!stop || rounds < 100) {
        const std::string got = UDVList.ExpandVariables("%udv_v%");
        if (got != a && got != b) ++bad;
        ++rounds;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace

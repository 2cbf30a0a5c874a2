/*
 * Compares TOxaList's loading, saving and reloading of the agents list with binary files that
 * Python packs field by field. F builds these files once per run and the tests share them; a file
 * test writes one into its own temporary home, and Load turns a load error into text to compare.
 * The reload test also needs dates on both sides: a fixed clock for the moment of loading and
 * touch for the time of the file. The last tests look up the keywords of test ids and load
 * truncated files.
 */
#include "core/lists/agent_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/atomic_file.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

// The map is filled by one Python run on the first call, and later calls hand out references into
// it. A name that was not emitted throws from at().
const std::string& F(const std::string& name) {
    // A record is 21 packed bytes without padding (4+4+4+1+8), then 15 texts and 33 raw bytes. The
    // last id goes into the header only from version 7 on. "short" announces three records and
    // holds two; "half_written" loses 40 bytes, more than the 33 that end a record, so its second
    // record is incomplete.
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["agents"]
def agent(aid, port, timeout, state, when, texts, rbytes=bytes(33)):
    assert len(texts) == 15
    return struct.pack("<iiiBd", aid, port, timeout, state, when) + b"".join(ks(t, K) for t in texts) + rbytes
def agents(version, recs, lastid, count=None, sig="YqOxaList"):
    return frame(sig, version, len(recs) if count is None else count, lastid if version >= 7 else None) + b"".join(recs)
office = agent(3, 1055, 15000, 2, 45292.5, ["10.1.2.3", "Office", "pa55", "oxa", "Linux", "2.1", "Dev", "c",
               "Ping\r\nTCP\r\nDLL", "101", "a", "b", "c", "d", "e"], bytes(range(33)))
lab = agent(11, 2000, 5000, 0, 0.0, ["lab.example", "Lab", "", "", "", "", "", "", "", "", "", "", "", "", ""])
dup = agent(12, 1, 1, 0, 0.0, ["x", "office", "", "", "", "", "", "", "", "", "", "", "", "", ""])
emit(agents(7, [office, lab, dup], 30), "v7")
emit(agents(7, [office, lab], 30), "v7_saved")
emit(agents(6, [office, lab], 0), "v6")
emit(agents(5, [lab], 0), "v5")
emit(agents(4, [lab], 0), "v4")
emit(agents(8, [lab], 0), "v8")
emit(agents(7, [lab], 0, sig="YqNvList"), "wrong_sig")
emit(agents(7, [office, lab], 30, count=3), "short")
emit(agents(7, [office, lab], 30)[:-40], "half_written")
emit(agents(7, [lab], 11), "lab_only")
)");
    return files.at(name);
}

// An empty result means the load succeeded. Other exception types are not caught here, so they
// fail the test instead of passing as a load error.
template <class L>
std::string Load(L& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

// Another process puts the file in place and dates it.
void PlaceByOtherProcess(const std::string& bytes, const std::string& path, TDateTime modified) {
    const std::string staged = path + ".staged";
    WriteFileAtomic(staged, bytes);
    // touch has to come after cp, because the copy gets the real current time while the tests
    // compare against their own clock.
    nvtest::RunTool("cp '" + staged + "' '" + path + "' && touch -d @" + std::to_string(DateTimeToUnix(modified)) +
                    " '" + path + "'");
}

}  // namespace

TEST(AgentsFile, LoadsPythonFilesAndSavesThemBack) {
    nvtest::TempHome home;
    const std::string path = home.File("agents.lst");
    WriteFileAtomic(path, F("v7"));
    TOxaList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);  // 'office' after 'Office' is dropped
    // Taken from the header: the highest id among the records is only 12.
    EXPECT_EQ(list.LastID, 30);
    // The stored name is "Office", so the lookup has to ignore case.
    const TOXARec* office = list.Item(list.IndexOfName("OFFICE"));
    EXPECT_EQ(office->ID, 3);
    EXPECT_EQ(office->Address, "10.1.2.3");
    EXPECT_EQ(office->Port, 1055);
    EXPECT_EQ(office->Timeout, 15000);
    EXPECT_EQ(office->Password, "pa55");
    EXPECT_EQ(office->InfoState, oisOperable);
    EXPECT_DOUBLE_EQ(office->InfoTime, 45292.5);
    EXPECT_EQ(office->AvailableTests, "Ping\r\nTCP\r\nDLL");
    EXPECT_EQ(office->EnabledTests, "101");
    EXPECT_EQ(office->Reserved1[1], "b");
    EXPECT_EQ(office->Reserved2[2], "e");
    // The bytes were written as 0 to 32, so the last one equals its own index and a shifted read
    // would show.
    EXPECT_EQ(office->ReservedBytes[32], 32);
    EXPECT_EQ(AgentStateNames[office->InfoState], std::string("operable"));

    list.SaveToFile(path);
    // "v7_saved" is the same list without the dropped record and still with last id 30.
    EXPECT_EQ(ReadWholeFile(path), F("v7_saved"));  // reserved texts and bytes unchanged
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file holds agent passwords; the mask leaves the permission bits, of which only owner
    // read and write may be set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    for (const char* older : {"v6", "v5"}) {
        WriteFileAtomic(path, F(older));
        TOxaList fresh;
        EXPECT_EQ(Load(fresh, path), "") << older;
        EXPECT_EQ(fresh.LastID, 11) << older;  // no last id: the highest id read
    }
}

TEST(AgentsFile, Failures) {
    nvtest::TempHome home;
    const std::string path = home.File("agents.lst");
    const std::string version = "Unsupported file version, please download the latest version of Norvane/OXA Manager";
    struct Case {
        const char* file;
        std::string message;
        int loaded;
    } cases[] = {
        {"v4", version, 0},
        {"v8", version, 0},
        {"wrong_sig", "File is corrupt, or its not a OXA List file", 0},
        {"short", "Cannot read OXA List. File may be corrupt", 2},
    };
    // Versions 4 and 8 lie just outside the accepted 5 to 7. A bad version or signature stops the
    // load before any record, while "short" fails only after its two records, which stay in the
    // list.
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TOxaList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
}

TEST(AgentsFile, ReloadFollowsTheFileTimeAndKeepsTheListOnAHalfWrittenFile) {
    nvtest::TempHome home;
    const std::string path = home.File("agents.lst");
    const TDateTime t0 = EncodeDate(2025, 3, 1) + EncodeTime(12, 0, 0);
    const TDateTime hour = 1.0 / 24;
    FixedClock clock(t0);
    SetClock(&clock);

    PlaceByOtherProcess(F("v7_saved"), path, t0 - hour);
    TOxaList list;
    EXPECT_EQ(Load(list, path), "");
    // LoadTime is the clock's time at loading, not the file's own time, which is an hour earlier.
    EXPECT_DOUBLE_EQ(list.LoadTime, t0);
    EXPECT_FALSE(list.ReloadIfChanged(path));  // older than the load
    EXPECT_FALSE(list.ReloadIfChanged(home.File("missing.lst")));

    // The agent manager saves a list with only "Lab".
    clock.Set(t0 + 2 * hour);
    PlaceByOtherProcess(F("lab_only"), path, t0 + hour);
    // The file is dated t0+1h and the last load t0, so it counts as changed.
    EXPECT_TRUE(list.ReloadIfChanged(path));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->Name, "Lab");
    EXPECT_EQ(list.LastID, 11);
    EXPECT_DOUBLE_EQ(list.LoadTime, t0 + 2 * hour);
    // LoadTime has moved to t0+2h, past the file's t0+1h.
    EXPECT_FALSE(list.ReloadIfChanged(path));

    // A writer caught halfway: the live list stays as it was.
    clock.Set(t0 + 4 * hour);
    PlaceByOtherProcess(F("half_written"), path, t0 + 3 * hour);
    // At t0+3h the file is newer than the load at t0+2h, so it is read and the error reaches the
    // caller.
    EXPECT_THROW(list.ReloadIfChanged(path), EInOutError);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->Name, "Lab");
    EXPECT_FALSE(list.ReloadIfChanged(path));  // the same damaged file is not read again

    // The writer finishes: the file is newer again and replaces the list.
    clock.Set(t0 + 6 * hour);
    PlaceByOtherProcess(F("v7_saved"), path, t0 + 5 * hour);
    EXPECT_TRUE(list.ReloadIfChanged(path));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 30);
    SetClock(nullptr);
}

// Ids run from 0 to 37; one step outside at either end gives an empty keyword.
TEST(Agents, TestKeywords) {
    struct Case {
        int id;
        const char* keyword;
    } cases[] = {{0, "Ping"},         {7, "DLL"},    {14, "Postgre"}, {19, "NT Event Log"}, {29, "Count Files"},
                 {31, "Perf Counter"}, {37, "Text Log"}, {38, ""},     {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(AgentTestKeyword(c.id), c.keyword) << c.id;
}

// Both layouts are cut, since only version 7 has the last id in its header.
TEST(OxaListTruncation, EveryPrefixFailsCleanly) {
    nvtest::LoadEveryPrefix<TOxaList>(F("v7"));
    nvtest::LoadEveryPrefix<TOxaList>(F("v6"));
}

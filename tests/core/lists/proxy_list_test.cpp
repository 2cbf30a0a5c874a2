/*
 * Checks how TProxiesList loads and saves its list file, using files a Python script builds
 * independently of the C++ writer. F returns a file by name, and Load reports a load as its error
 * text, empty on success. The tests compare the fields and the saved bytes, the permissions of the
 * saved file, and the names FillProxyCombo offers from the global ProxiesList.
 */
#include "core/lists/proxy_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/atomic_file.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

const std::string& F(const std::string& name) {
    // Built once, on the first call. The five texts of a record are, in order, name, address, user
    // name, password and authorization string; the reader must keep to that order.
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["proxies"]
def proxy(pid, port, mode, texts, ints=(0, 0, 0), reserved=("", "", "")):
    return (struct.pack("<iiB", pid, port, mode) + b"".join(ks(t, K) for t in texts) +
            struct.pack("<iii", *ints) + b"".join(ks(t, K) for t in reserved))
def proxies(version, recs, lastid, count=None, sig="YqNvProxyL"):
    return frame(sig, version, len(recs) if count is None else count, lastid if version >= 7 else None) + b"".join(recs)
squid = proxy(2, 3128, 1, ["Squid", "proxy.lan", "alice", "p@ss", ""], (1, -2, 3), ("x", "", "z"))
token = proxy(6, 1080, 2, ["Token", "10.9.8.7", "", "", "Basic Zm9vOmJhcg=="])
emit(proxies(7, [squid, token], 9), "v7")
emit(proxies(5, [squid, token], 0), "v5")
emit(proxies(4, [], 0), "v4")
emit(proxies(7, [], 0, sig="YqNvProxy"), "wrong_sig")
emit(proxies(7, [squid], 9, count=2), "short")
)");
    return files.at(name);
}

// Only EInOutError is turned into text; any other exception leaves the function and fails the
// test.
std::string Load(TProxiesList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(ProxiesFile, LoadsPythonFilesAndSavesThemBack) {
    nvtest::TempHome home;
    const std::string path = home.File("proxies.lst");
    WriteFileAtomic(path, F("v7"));
    TProxiesList list;
    EXPECT_EQ(Load(list, path), "");
    ASSERT_EQ(list.Count(), 2);
    // The stored LastID is kept although it is above the highest id in the file, which is 6.
    EXPECT_EQ(list.LastID, 9);
    const TProxyRec* squid = list.FindByID(2);
    EXPECT_EQ(squid->Name, "Squid");
    EXPECT_EQ(squid->Address, "proxy.lan");
    EXPECT_EQ(squid->Port, 3128);
    EXPECT_EQ(squid->AuthMode, pamBasic);
    EXPECT_EQ(squid->UserName, "alice");
    EXPECT_EQ(squid->Password, "p@ss");
    EXPECT_EQ(squid->ReservedInts[1], -2);
    EXPECT_EQ(squid->ReservedTexts[2], "z");
    EXPECT_EQ(list.FindByID(6)->AuthString, "Basic Zm9vOmJhcg==");

    list.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), F("v7"));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The file holds user names and passwords, so after a save only its owner may read or write
    // it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    WriteFileAtomic(path, F("v5"));
    TProxiesList fresh;
    EXPECT_EQ(Load(fresh, path), "");
    // Version 5 stores no LastID, so the highest id read, 6, is used.
    EXPECT_EQ(fresh.LastID, 6);

    // FillProxyCombo reads the global pointer, so it is aimed at the local list and must be put
    // back before that list is destroyed. Use EXPECT and not ASSERT in between: a failed ASSERT
    // returns at once and would leave the pointer dangling.
    TProxiesList* saved = ProxiesList;
    ProxiesList = &fresh;
    std::vector<std::string> combo;
    FillProxyCombo(combo);
    EXPECT_EQ(combo, (std::vector<std::string>{"<none>", "Squid", "Token"}));
    fresh.Clear();
    FillProxyCombo(combo);
    // The second call replaces the earlier entries instead of adding to them.
    EXPECT_EQ(combo, std::vector<std::string>{"<none>"});
    ProxiesList = saved;
}

TEST(ProxiesFile, Failures) {
    nvtest::TempHome home;
    const std::string path = home.File("proxies.lst");
    // "v4" is one version below the oldest that loads, and "short" announces 2 records but holds
    // 1, which stays in the list.
    struct Case {
        const char* file;
        std::string message;
        int loaded;
    } cases[] = {
        {"v4", "Unsupported file version, please the download latest version of Norvane", 0},
        {"wrong_sig", "File is corrupt, or is not a proxy list file", 0},
        {"short", "Cannot read list of proxies. File may be corrupt", 1},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TProxiesList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
}

TEST(ProxiesListTruncation, EveryPrefixFailsCleanly) {
    // The version 7 file is used because its header also has the LastID field, which version 5
    // lacks.
    nvtest::LoadEveryPrefix<TProxiesList>(F("v7"));
}

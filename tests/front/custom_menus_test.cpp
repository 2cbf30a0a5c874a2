// The custom menu list: custmenu.lst as an independent writer builds it, its error texts, the ids it
// gives, which items the popup shows for a test and an operator, and the commands it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/files/list_file_stream.h"
#include "core/lists/global_lists.h"
#include "core/model/custom_test.h"
#include "core/model/test_methods.h"
#include "core/settings/settings_helpers.h"
#include "front/custom_menus.h"
#include "front/list_files.h"
#include "front/startup_error.h"
#include "tests/front/front_fixture.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"

namespace nv::testing {
namespace {

// The items' layout written with Python's struct, apart from our writer.
const char* kMenuPrelude = R"(
MKEY = b"w3P6RvZF9LIjNeHSmZGVbsHXEcSd0cZzfvRv36qzqbh03mQZutakvgaFA0R7"
def kinds(*ids):
    b = bytearray(5)
    for i in ids: b[i // 8] |= 1 << (i % 8)
    return bytes(b)
def item(name, cmd, id, mode=1, anytest=1, tk=b"\0" * 5, anyop=1, ops=()):
    d = ks(name, MKEY) + ks(cmd, MKEY) + struct.pack("<iiB", id, mode, anytest) + tk
    d += struct.pack("<Bi", anyop, len(ops)) + b"".join(struct.pack("<i", o) for o in ops) + b"\0" * (4 * (32 - len(ops)))
    d += ks("", MKEY) * 3 + b"\0" * 33
    return d
def menu(items, count=None, version=7, lastid=9, sig="YqNvMenu"):
    return frame(sig, version, len(items) if count is None else count, lastid) + b"".join(items)
three = [item("Ping it", "ping -c 1 %HOSTADDR%", 3, anytest=0, tk=kinds(0)),
         item("Trace", "traceroute %TESTNAME%", 5, mode=3, anyop=0, ops=(7, 2)),
         item("trace", "mtr %TESTNAME%", 9, mode=0)]
emit(menu(three), "three")
emit(menu(three, version=4), "v4")
emit(menu(three, version=8), "v8")
emit(menu(three[:2], count=3), "short")
emit(menu(three, sig="YqNvMail"), "wrongsig")
emit(menu(three, lastid=0x7FFFFFFF), "top")
)";

class CustomMenus : public FrontTest {
protected:
    // Python runs once for the whole suite; the bytes are kept and each test writes its own file
    // from them.
    static void SetUpTestSuite() { files_ = new std::map<std::string, std::string>(nvtest::PythonFiles(kMenuPrelude)); }
    static void TearDownTestSuite() { delete files_; }
    std::string Fixture(const std::string& name) const {
        const std::string path = Path(name + ".lst");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary) << files_->at(name);
        return path;
    }
    // Gives the error text, or an empty string when the file loads. The list is the caller's, so
    // the items read before a failure can still be counted.
    static std::string LoadError(TMenuList& list, const std::string& path) {
        try {
            list.LoadFromFile(path);
        } catch (const EInOutError& e) {
            return nvtest::FixedLoadText(e.what());
        }
        return "";
    }
    static std::map<std::string, std::string>* files_;
};
std::map<std::string, std::string>* CustomMenus::files_ = nullptr;

TEST_F(CustomMenus, AFileOfAnotherWriterLoadsAndSavesByteForByte) {
    TMenuList list;
    list.LoadFromFile(Fixture("three"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.LastID, 9);
    // Names that differ only in letter case are two items.
    EXPECT_EQ(list.Item(1).Name, "Trace");
    EXPECT_EQ(list.Item(2).Name, "trace");
    EXPECT_EQ(list.Item(0).CommandLine, "ping -c 1 %HOSTADDR%");
    EXPECT_EQ(list.Item(0).AnyTest, 0);
    // Kinds are bits in five bytes, kind i at bit i % 8 of byte i / 8; the fixture sets only kind
    // 0 for this item.
    EXPECT_TRUE(list.Item(0).HasTestKind(0));
    EXPECT_FALSE(list.Item(0).HasTestKind(1));
    EXPECT_EQ(list.Item(1).WindowMode, 3);
    EXPECT_TRUE(TMenuList::HasOperator(list.Item(1), 2));
    // The item stores 32 operator slots, here 7 and 2 and then zeros. Operator 0 must not match
    // the padding: only the first two slots, as the stored count says, are operators.
    EXPECT_FALSE(TMenuList::HasOperator(list.Item(1), 0));
    const std::string out = Path("out.lst");
    list.SaveToFile(out);
    EXPECT_EQ(ReadWholeFile(out), files_->at("three"));
}

TEST_F(CustomMenus, DamagedFilesGiveTheirTexts) {
    const std::string version = "Unsupported file version, please download the latest version of Norvane";
    const struct {
        const char* file;
        std::string text;
        int itemsLeft;
    } cases[] = {
        {"v4", version, 0},
        {"v8", version, 0},
        {"wrongsig", "File is corrupt, or is not a custom menu file", 0},
        {"short", "Cannot read custom menu list. File may be corrupt", 2},
    };
    // Versions 4 and 8, on either side of the accepted 7, get the same text and no item is read.
    // The short file announces 3 records and holds 2, which stay in the list although the load
    // failed.
    for (const auto& c : cases) {
        TMenuList list;
        EXPECT_EQ(LoadError(list, Fixture(c.file)), c.text) << c.file;
        EXPECT_EQ(list.Count(), c.itemsLeft) << c.file;
    }
    // A file cut inside an item: the items before it, then the same text.
    const std::string& whole = files_->at("three");
    const std::string cut = Path("cut.lst");
    // Each item ends in 33 zero bytes, so taking off 20 cuts the third item inside its tail. Even
    // there the item is dropped, not kept half read.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 20);
    TMenuList list;
    EXPECT_EQ(LoadError(list, cut), "Cannot read custom menu list. File may be corrupt");
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(CustomMenus, NewItemsTakeTheNextIdAfterDeletionsAndKeptIdsAreUnique) {
    TMenuList list;
    list.LoadFromFile(Fixture("three"));
    // Leaves Trace with id 5. Id 9 is free again, yet the next item gets 10, since ids go on from
    // LastID and not from the highest id held.
    list.Delete(2);
    list.Delete(0);
    TMenuRec r;
    r.Name = "New";
    EXPECT_EQ(list.Add(r, false), 1);
    EXPECT_EQ(list.Item(1).ID, 10);
    EXPECT_EQ(list.LastID, 10);
    r.ID = 5;  // Trace has it
    // With true the record brings its own id: one that is held is refused with -1, and one above
    // LastID, 40 here, moves LastID up with it.
    EXPECT_EQ(list.Add(r, true), -1);
    r.ID = 40;
    EXPECT_EQ(list.Add(r, true), 2);
    EXPECT_EQ(list.LastID, 40);
}

// A file whose LastID is at the top of the id range: new items take the lowest ids no item holds,
// never a negative one, and a save and a load keep every id.
TEST_F(CustomMenus, NewItemsPastTheTopOfTheIdsTakeTheLowestFreeIdsAndKeepThem) {
    TMenuList list;
    list.LoadFromFile(Fixture("top"));
    ASSERT_EQ(list.LastID, INT32_MAX);
    TMenuRec r;
    for (const char* name : {"New 1", "New 2", "New 3"}) {
        r.Name = name;
        ASSERT_GE(list.Add(r, false), 0);
    }
    // 3, 5 and 9 come from the file. The next id would pass INT32_MAX, so free ones are taken from
    // below: 1 and 2 are free, 3 is held, 4 is free.
    const std::vector<int32_t> ids = {3, 5, 9, 1, 2, 4};
    std::vector<int32_t> held;
    for (int i = 0; i < list.Count(); ++i) held.push_back(list.Item(i).ID);
    EXPECT_EQ(held, ids);
    EXPECT_EQ(list.LastID, INT32_MAX);
    const std::string out = Path("saved.lst");
    list.SaveToFile(out);
    TMenuList reread;
    reread.LoadFromFile(out);
    held.clear();
    for (int i = 0; i < reread.Count(); ++i) held.push_back(reread.Item(i).ID);
    EXPECT_EQ(held, ids);
    EXPECT_EQ(reread.LastID, INT32_MAX);
}

TEST_F(CustomMenus, StartUpLoadsTheProgramFoldersFile) {
    CreateGlobalLists();
    CreateActionsList();
    Edit([](TSettings& s) { s.Norvan.CheckInternetConnection = false; });
    TStartupProbes p = DefaultStartupProbes();
    // Fixed answers stand in for the network probes, so start-up does not depend on the machine's
    // connection; the former probes come back from the call and are put back at the end.
    p.IcmpStatus = [] { return 0; };
    p.InternetConnected = [] { return true; };
    const TStartupProbes old = SetStartupProbes(p);
    std::filesystem::copy_file(Fixture("three"), CustomMenuFilePath());
    // The list is emptied first, so that the three items can only come from the load.
    MenuList().Clear();
    LoadListFiles();
    EXPECT_EQ(MenuList().Count(), 3);
    // The items before the damage of a damaged file are there, and the file is named at start-up with
    // what was read of it (its failures are not reported otherwise).
    std::filesystem::copy_file(Fixture("short"), CustomMenuFilePath(), std::filesystem::copy_options::overwrite_existing);
    // Forgets the boxes so far, so that the one box counted below belongs to this load.
    prompt.asked.clear();
    LoadListFiles();
    EXPECT_EQ(MenuList().Count(), 2);
    ASSERT_EQ(prompt.asked.size(), 1u);
    const std::string& box = prompt.asked[0].text;
    // The short file ends right after its second item, so all its bytes count as read although one
    // announced record is absent.
    const std::string named = "Warning: The list file \"" + CustomMenuFilePath() +
                              "\" was read in part\r\nCannot read custom menu list. File may be corrupt\r\nRead: all " +
                              std::to_string(std::filesystem::file_size(CustomMenuFilePath())) +
                              " bytes of the file, which hold 2 of the 3 records it announces.";
    EXPECT_NE(box.find(named), std::string::npos) << box;
    MenuList().Clear();
    SetStartupProbes(old);
    DestroyActionsList();
    DestroyGlobalLists();
}

class CustomMenuEntriesTest : public CustomMenus {
protected:
    void SetUp() override {
        CustomMenus::SetUp();
        ping = CreateTestByMethod(0);
        tcp = CreateTestByMethod(1);
        for (TCustomTest* t : {ping.get(), tcp.get()}) {
            t->Title = "db-host";
            t->Comment = "main database";
        }
    }
    std::unique_ptr<TCustomTest> ping, tcp;
};

TEST_F(CustomMenuEntriesTest, ItemsShowByMethodAndOperatorWithExpandedCaptions) {
    TMenuList list;
    list.LoadFromFile(Fixture("three"));
    TMenuRec caption;
    caption.Name = "Look at %TESTNAME%";
    caption.CommandLine = "echo %TASKCOMMENT%";
    list.Add(caption, false);
    TMenuRec emptyCommand;
    emptyCommand.Name = "Nothing";
    // The whole command is the comment, so the item has something to run only while the comment
    // has text; once it is cleared below, the item leaves the popup.
    emptyCommand.CommandLine = "%TASKCOMMENT%";
    list.Add(emptyCommand, false);
    const auto captions = [&](const TCustomTest& t, int32_t op) {
        std::vector<std::string> out;
        for (const auto& e : CustomMenuEntries(list, t, op)) out.push_back(e.Caption);
        return out;
    };
    // Operator 2 is one of Trace's; operator 0 is not.
    EXPECT_EQ(captions(*ping, 2), (std::vector<std::string>{"Ping it", "Trace", "trace", "Look at db-host", "Nothing"}));
    EXPECT_EQ(captions(*tcp, 2), (std::vector<std::string>{"Trace", "trace", "Look at db-host", "Nothing"}));
    EXPECT_EQ(captions(*tcp, 0), (std::vector<std::string>{"trace", "Look at db-host", "Nothing"}));
    tcp->Comment.clear();
    EXPECT_EQ(captions(*tcp, 0), (std::vector<std::string>{"trace", "Look at db-host"}));
}

TEST_F(CustomMenuEntriesTest, ACommentStaysOneArgumentOfTheStartedProgram) {
    // A recording program: writes each argument it got on a line of its own.
    const std::string record = Path("args.txt");
    const std::string script = Path("record.sh");
    // The redirection covers the whole loop, so the file exists before the first argument is in
    // it. That is why the wait below looks for content and not for the file.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << "'\n";
    ::chmod(script.c_str(), 0755);
    // The comment carries quotes, blanks and a semicolon with a touch command. If a shell read the
    // expanded line, file x would appear, which the check after the run rules out.
    ping->Comment = "\"; touch " + Path("x") + "\"";
    TMenuRec item;
    item.Name = "Record";
    item.CommandLine = "\"" + script + "\" -t %TESTNAME% \"note: %TASKCOMMENT%\" %TASKCOMMENT%";
    // Quotes in the menu's command group words and are taken off; the text put in for a macro is
    // not split or unquoted, so the bare %TASKCOMMENT% stays a single word.
    EXPECT_EQ(ExpandCommandWords(item.CommandLine, *ping),
              (std::vector<std::string>{script, "-t", "db-host", "note: " + ping->Comment, ping->Comment}));
    ASSERT_TRUE(RunCustomMenuItem(item, *ping));
    std::string got;
    // The started program runs on its own, so its file is polled, up to 200 times 20 ms, about 4
    // seconds.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(record);
        std::stringstream ss;
        ss << in.rdbuf();
        got = ss.str();
    }
    EXPECT_EQ(got, "-t\ndb-host\nnote: " + ping->Comment + "\n" + ping->Comment + "\n");
    EXPECT_FALSE(std::filesystem::exists(Path("x")));

    item.CommandLine = "/nonexistent/program %TESTNAME%";
    EXPECT_FALSE(RunCustomMenuItem(item, *ping));
    item.CommandLine = "%TASKCOMMENT%";
    // With an empty comment no words are left, so there is no program to start.
    ping->Comment.clear();
    EXPECT_FALSE(RunCustomMenuItem(item, *ping));
}

}  // namespace
}  // namespace nv::testing

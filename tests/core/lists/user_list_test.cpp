/*
 * Checks the operator list from two sides: its file, and the decisions on who may do what. The
 * file tests load bytes packed by a Python script, then compare fields, saved bytes and error
 * texts. The rights tests point the global UsersList at a local list, set CurrentUserID, and in
 * the table TempUserID, and answer login questions through a ScriptedPrompt. Those globals and the
 * prompt outlive a test, so they are put back once the calls are done.
 */
#include "core/lists/user_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/base/atomic_file.h"
#include "core/base/prompt.h"
#include "tests/support/load_error_text.h"
#include "tests/support/list_file_py.h"
#include "tests/support/temp_home.h"
#include "tests/support/truncation.h"

using namespace nv;

namespace {

// The script runs once, on the first call; the static map serves later calls and keeps the
// returned reference valid. A name the script did not emit makes at() throw.
const std::string& F(const std::string& name) {
    static const std::map<std::string, std::string> files = nvtest::PythonFiles(R"(
K = KEYS["users"]
def user(uid, status, texts, rights, reserved, rbytes):
    d = struct.pack("<iB", uid, status)
    d += b"".join(ks(t, K) for t in texts)
    d += struct.pack("<H", rights)
    d += b"".join(ks(t, K) for t in reserved)
    return d + rbytes
def users(version, recs, lastid, count=None, sig="YqNvUser"):
    return frame(sig, version, len(recs) if count is None else count, lastid if version >= 7 else None) + b"".join(recs)
local = user(1, 1, ["Local", "The console", "", "ops@example.org", "555", "12345", "10.0.0.1\r\n10.0.0.2", "10"], 0x1FFF,
             ["r1", "", "r3", "", "", "r6"], bytes(range(65)))
bob = user(7, 0, ["bob", "Bob B", "S3cr\u00e9t", "", "", "", "", ""], 2048, [""] * 6, bytes(65))
dup = user(9, 1, ["BOB", "", "", "", "", "", "", ""], 1, [""] * 6, bytes(65))
emit(users(7, [local, bob, dup], 20), "v7")
emit(users(7, [local, bob], 20), "v7_saved")
emit(users(5, [local, bob], 0), "v5")
emit(users(8, [], 0), "v8")
emit(users(7, [local], 1, sig="YqNvUsers"), "wrong_sig")
emit(users(7, [local, bob], 7, count=3), "short")
)");
    return files.at(name);
}

// Gives an empty string for a load that went through, else the error text after FixedLoadText.
// Only EInOutError is caught, so another exception type fails the test.
std::string Load(TUsersList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const EInOutError& e) {
        return nvtest::FixedLoadText(e.what());
    }
    return "";
}

}  // namespace

TEST(UsersFile, LoadsPythonFilesAndSavesThemBack) {
    nvtest::TempHome home;
    const std::string path = home.File("users.lst");
    WriteFileAtomic(path, F("v7"));
    TUsersList list;
    EXPECT_EQ(Load(list, path), "");
    // The file announces three records, but "BOB" repeats "bob" in another letter case and is left
    // out. LastID is 20 from the header, although the highest id kept is 7.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 20);
    const TUserRec* local = list.FindByName("LOCAL");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->FullName, "The console");
    EXPECT_EQ(local->Addresses, "10.0.0.1\r\n10.0.0.2");
    EXPECT_EQ(local->AddressMarks, "10");
    EXPECT_EQ(local->Rights, 0x1FFF);
    EXPECT_EQ(local->ReservedTexts[5], "r6");
    // The script numbers the 65 reserved bytes 0 to 64, so a field read one byte off would show in
    // the last one.
    EXPECT_EQ(local->ReservedBytes[64], 64);
    EXPECT_EQ(list.FindByID(7)->Password, "S3cr\xc3\xa9t");
    EXPECT_EQ(list.FindByID(7)->Status, usDisabled);

    list.SaveToFile(path);
    // Equal to what Python builds from the first two records with last id 20: the reserved fields
    // survive the round trip and the dropped duplicate does not return.
    EXPECT_EQ(ReadWholeFile(path), F("v7_saved"));
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the passwords are readable by the owner only

    // A version without the last id leaves LastID as it was; Add raises it to the highest id read.
    WriteFileAtomic(path, F("v5"));
    EXPECT_EQ(Load(list, path), "");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LastID, 20);
    TUsersList fresh;
    EXPECT_EQ(Load(fresh, path), "");
    EXPECT_EQ(fresh.LastID, 7);
}

TEST(UsersFile, Failures) {
    nvtest::TempHome home;
    const std::string path = home.File("users.lst");
    struct Case {
        const char* file;
        std::string message;
        // Records still in the list after the failure. For "short" the header announces 3, the
        // data ends after 2, and those 2 are kept.
        int loaded;
    } cases[] = {
        {"v8", "Unsupported file version, please download the latest version of Norvane", 0},
        {"wrong_sig", "File is corrupt, or is not a User profile file", 0},
        {"short", "Cannot read list of User templates. File may be corrupt", 2},
    };
    for (const auto& c : cases) {
        WriteFileAtomic(path, F(c.file));
        TUsersList list;
        EXPECT_EQ(Load(list, path), c.message) << c.file;
        EXPECT_EQ(list.Count(), c.loaded) << c.file;
    }
}

namespace {

TUserRec Op(int32_t id, const std::string& name, const std::string& password, TUserRights rights,
            uint8_t status = usEnabled) {
    TUserRec r;
    r.ID = id;
    r.Name = name;
    r.Password = password;
    r.Rights = rights;
    r.Status = status;
    return r;
}

// The operators every rights case starts from; "local" is present only where a case asks for it.
void FillOperators(TUsersList& list, bool withLocal) {
    if (withLocal) list.Add(Op(1, "LoCaL", "", 0x1FFF), true);
    // Bob lacks 4096, while Ann holds both 4096 and 2048, which together make the combined mask
    // 6144.
    list.Add(Op(2, "Bob", "Secret", urAddTests | urManageActionProfiles), true);
    list.Add(Op(3, "Ann", "pw", urManageActionProfiles | urManageUserProfiles), true);
    // Holds the full mask but is disabled, so a refusal can come from the status alone.
    list.Add(Op(4, "Dis", "x", 0x1FFF, usDisabled), true);
    list.Add(Op(5, "None", "", 0), true);
}

struct RightsCase {
    const char* what;
    bool emptyList;
    bool withLocal;
    int32_t current;
    int32_t temp;
    TUserRights mask;
    bool ask;
    // Given to the login questions in order. A question past the last answer counts as Cancel,
    // which is how a refused case with one answer comes to have two questions.
    std::vector<LoginAnswer> answers;
    bool granted;
    int32_t currentAfter;
    int32_t tempAfter;
    std::vector<std::string> messages;  // shown besides the login question
    std::vector<std::string> questions; // the message line of each login question
};

}  // namespace

TEST(Rights, CheckUserRightsTable) {
    const std::string damaged = "UserList removed or damaged! All operations restricted!";
    // An id of -1 means nobody. With "local" present, a current id of -1 or 99 becomes 1; without
    // it, 99 stays and the check fails. A temporary operator's rights replace those of the current
    // one: 2 lacks 4096, but 3 as temporary grants it. A temporary answer sets the temporary id
    // alone, a normal login sets both. Names match trimmed and ignoring case, passwords exactly.
    // After a refused identification the next question names that operator, yet both ids stay as
    // they were.
    const RightsCase cases[] = {
        {"nobody logged in: local in any case", false, true, -1, -1, 0x1FFF, false, {}, true, 1, -1, {}, {}},
        {"mask 0 to any operator", false, false, 5, -1, 0, false, {}, true, 5, -1, {}, {}},
        {"combined mask needs both bits", false, false, 2, -1, 6144, false, {}, false, 2, -1, {}, {}},
        {"combined mask held", false, false, 3, -1, 6144, false, {}, true, 3, -1, {}, {}},
        {"a disabled operator holds nothing", false, false, 4, -1, 0, false, {}, false, 4, -1, {}, {}},
        {"deleted current falls back to local", false, true, 99, -1, 4096, false, {}, true, 1, -1, {}, {}},
        {"deleted current, no local", false, false, 99, -1, 0, false, {}, false, 99, -1, {}, {}},
        {"empty list", true, false, 2, -1, 0, true, {}, false, 2, -1, {damaged}, {}},
        {"temporary operator supplies the rights", false, false, 2, 3, 4096, false, {}, true, 2, 3, {}, {}},
        {"disabled temporary operator", false, false, 2, 4, 4096, false, {}, false, 2, 4, {}, {}},
        {"ask: temporary identification", false, false, 2, -1, 4096, true, {{" ann ", "pw", false}}, true, 2, 3,
         {}, {"Operation is not allowed for user [BOB]"}},
        {"ask: normal login", false, false, 2, -1, 4096, true, {{"Ann", "pw", true}}, true, 3, 3,
         {}, {"Operation is not allowed for user [BOB]"}},
        {"ask: wrong name, wrong case of password", false, false, 2, -1, 4096, true,
         {{"nobody", "pw", false}, {"Ann", "PW", false}, {"Ann", "pw", false}}, true, 2, 3,
         {"Invalid user name", "Incorrect password"},
         {"Operation is not allowed for user [BOB]", "Operation is not allowed for user [BOB]",
          "Operation is not allowed for user [BOB]"}},
        {"ask: identified operator lacks the right", false, false, 2, -1, 4096, true, {{"none", "", false}}, false,
         2, -1, {}, {"Operation is not allowed for user [BOB]", "Operation is not allowed for user [NONE]"}},
        {"ask: disabled operator is refused", false, false, 2, -1, 4096, true, {{"Dis", "x", true}}, false, 2, -1,
         {}, {"Operation is not allowed for user [BOB]", "Operation is not allowed for user [DIS]"}},
        {"ask: nobody found, empty name shown", false, false, 99, -1, 1, true, {}, false, 99, -1, {},
         {"Operation is not allowed for user []"}},
    };
    for (const auto& c : cases) {
        TUsersList list;
        if (!c.emptyList) FillOperators(list, c.withLocal);
        // CheckUserRights works on globals. The list and the prompt are locals of this loop, so
        // both are detached again before they are destroyed.
        TUsersList* saved = UsersList;
        UsersList = &list;
        CurrentUserID = c.current;
        TempUserID = c.temp;
        ScriptedPrompt prompt;
        prompt.loginAnswers.assign(c.answers.begin(), c.answers.end());
        SetPrompt(&prompt);
        const bool granted = CheckUserRights(c.mask, c.ask);
        SetPrompt(nullptr);
        UsersList = saved;
        EXPECT_EQ(granted, c.granted) << c.what;
        EXPECT_EQ(CurrentUserID, c.currentAfter) << c.what;
        EXPECT_EQ(TempUserID, c.tempAfter) << c.what;
        std::vector<std::string> shown, asked;
        for (const auto& a : prompt.asked) shown.push_back(a.text);
        for (const auto& r : prompt.loginRequests) asked.push_back(r.message);
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_EQ(asked, c.questions) << c.what;
        if (!prompt.loginRequests.empty()) {
            // A rights check opens on temporary identification but leaves the mode open to a
            // normal login; LoginAs below has both flags true.
            EXPECT_FALSE(prompt.loginRequests[0].normalLogin) << c.what;
            EXPECT_FALSE(prompt.loginRequests[0].modeFixed) << c.what;
        }
    }
    CurrentUserID = TempUserID = -1;
}

TEST(Rights, LoginAs) {
    TUsersList list;
    FillOperators(list, true);
    TUsersList* saved = UsersList;
    UsersList = &list;
    ScriptedPrompt prompt;
    SetPrompt(&prompt);

    CurrentUserID = 2;
    // The wrong password brings a message and a second question; the empty one then matches
    // operator 5, who holds no rights.
    prompt.loginAnswers = {{"NONE", "wrong", true}, {"NONE", "", true}};
    EXPECT_TRUE(LoginAs());  // rights are not consulted
    EXPECT_EQ(CurrentUserID, 5);
    ASSERT_EQ(prompt.loginRequests.size(), 2u);
    EXPECT_EQ(prompt.loginRequests[0].message, "You are logged on as [BOB]");
    EXPECT_EQ(prompt.loginRequests[0].userName, "Bob");
    EXPECT_TRUE(prompt.loginRequests[0].normalLogin);
    EXPECT_TRUE(prompt.loginRequests[0].modeFixed);
    // The names come in list order and as stored, the disabled operator included.
    EXPECT_EQ(prompt.loginRequests[0].userNames, (std::vector<std::string>{"LoCaL", "Bob", "Ann", "Dis", "None"}));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Incorrect password");

    prompt.asked.clear();
    prompt.loginAnswers = {{"Dis", "x", true}};
    EXPECT_FALSE(LoginAs());  // a disabled account cannot log in; then Cancel
    EXPECT_EQ(CurrentUserID, 5);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "Account disabled");

    // UsersList still points at this list, now empty, so the attempt ends with the same message as
    // a rights check on an empty list.
    list.Clear();
    prompt.asked.clear();
    EXPECT_FALSE(LoginAs());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, "UserList removed or damaged! All operations restricted!");

    SetPrompt(nullptr);
    UsersList = saved;
    CurrentUserID = TempUserID = -1;
}

TEST(UsersListTruncation, EveryPrefixFailsCleanly) {
    // Version 7 has a last id in its header and version 5 does not, so the cuts fall in two
    // different layouts.
    nvtest::LoadEveryPrefix<TUsersList>(F("v7"));
    nvtest::LoadEveryPrefix<TUsersList>(F("v5"));
}

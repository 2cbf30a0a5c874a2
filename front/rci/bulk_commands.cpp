/*
 * Selects tests from the test list by position and applies one operation to each, counting those
 * it changed. A by-name command first resolves the name to a group method, which is stored in the
 * helper, and then steps through the list using that stored method and the current folder scope.
 * The all-tests forms take a method id directly and use no name. Disable, enable, refresh and
 * reset share one pair of loops, each supplying a condition and an action, while deletion has its
 * own loop because it shifts the list. Folder and Recursive must be set before a command, as both
 * kinds of selection read them.
 */
#include "front/rci/bulk_commands.h"

#include "core/model/custom_test.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/rci/rci_host.h"

namespace nv {

// The position is the method id, so the order matters: "_AllTCP" at index 1 selects tests of
// method 1. Too few entries would leave null pointers at the end, which the string comparison in
// MethodOfGroupName cannot take.
const std::array<const char*, kTestMethodCount> AllMethodNames = {
    "_AllPing",       "_AllTCP",       "_AllURL",       "_AllFreeSpace",  "_AllFolderSize", "_AllFileExists",
    "_AllExternalPrg", "_AllDLL",      "_AllFileConents", "_AllOracle",   "_AllUNC",        "_AllInterbase",
    "_AllMsSQL",      "_AllMySQL",     "_AllPostgre",   "_AllSybase",     "_AllProcess",    "_AllService",
    "_AllSNMP",       "_AllNTLog",     "_AllCPU",       "_AllFileComp",   "_AllODBC",       "_AllSMTP",
    "_AllPOP3",       "_AllIMAP",      "_AllDNS",       "_AllLDAP",       "_AllTrace",      "_AllCountFiles",
    "_AllRAS",        "_AllPerfCounter", "_AllScript",  "_AllUDP",        "_AllNTP",        "_AllRadius",
    "_AllHTTP",       "_AllTextLog"};

// Only references are kept, so the three objects must outlive the helper.
TCmdHelper::TCmdHelper(TFoldersList& folders, TTestList& tests, TTestOperations& operations)
    : folders_(folders), tests_(tests), operations_(operations) {}

bool TCmdHelper::InScope(const TCustomTest& test) const {
    return test.FolderId == Folder || (Recursive && folders_.IsSubfolderOf(test.FolderId, Folder));
}

int TCmdHelper::MethodOfGroupName(const std::string& name) {
    for (size_t i = 0; i < AllMethodNames.size(); ++i)
        if (name == AllMethodNames[i]) return static_cast<int>(i);
    return -1;
}

int TCmdHelper::FindMatchingTest(const std::string& name) {
    // Stored even when it is -1, so that a group left by an earlier command cannot widen a search
    // by plain title.
    GroupMethod = MethodOfGroupName(name);
    return FindNextMatchingTest(-1, name);
}

// Relies on GroupMethod from the last FindMatchingTest, so name must be the one given there. The
// search begins just past after: 4 starts at index 5, and -1 or anything lower starts at 0.
int TCmdHelper::FindNextMatchingTest(int after, const std::string& name) const {
    for (int i = after < -1 ? 0 : after + 1; i < tests_.Count(); ++i) {
        const TCustomTest& t = *tests_.GetTest(i);
        if (!InScope(t)) continue;
        // The title is compared even for a group name, so a test titled "_AllPing" matches that
        // name whatever its method.
        if ((GroupMethod != -1 && t.GetMethodId() == GroupMethod) || t.Title == name) return i;
    }
    return -1;
}

namespace {

// The four operations shared by the by-name and the all-tests forms.
struct TTestAction {
    // A test that fails this condition is left alone and not counted.
    bool (*Applies)(const TCustomTest&);
    void (*Apply)(TTestOperations&, TCustomTest&);
};

const TTestAction kDisable{[](const TCustomTest& t) { return !t.Disabled; },
                           [](TTestOperations& o, TCustomTest& t) { o.DisableTest(t); }};
const TTestAction kEnable{[](const TCustomTest& t) { return t.Disabled; },
                          [](TTestOperations& o, TCustomTest& t) { o.EnableTest(t); }};
// The monitoring cycle runs a flagged test at its next tick.
const TTestAction kRefresh{[](const TCustomTest& t) { return !t.Disabled; },
                           [](TTestOperations&, TCustomTest& t) { t.RefreshNow = true; }};
// No condition here, so the count equals the number of tests selected.
const TTestAction kReset{[](const TCustomTest&) { return true; },
                         [](TTestOperations& o, TCustomTest& t) { o.ResetTest(t); }};

}  // namespace

#define NV_CMD_BY_NAME(Fn, action)                                         \
    int TCmdHelper::Fn(const std::string& name) {                          \
        return ForEachMatch(name, [this](TCustomTest& t) {                 \
            if (!action.Applies(t)) return false;                          \
            action.Apply(operations_, t);                                  \
            return true;                                                   \
        });                                                                \
    }
#define NV_CMD_ALL(Fn, action)                                             \
    int TCmdHelper::Fn(int method) {                                       \
        return ForEachInScope(method, [this](TCustomTest& t) {             \
            if (!action.Applies(t)) return false;                          \
            action.Apply(operations_, t);                                  \
            return true;                                                   \
        });                                                                \
    }
NV_CMD_BY_NAME(DisableTestsByName, kDisable)
NV_CMD_BY_NAME(EnableTestsByName, kEnable)
NV_CMD_BY_NAME(RefreshTestsByName, kRefresh)
NV_CMD_BY_NAME(ResetTestsByName, kReset)
NV_CMD_ALL(DisableAllTests, kDisable)
NV_CMD_ALL(EnableAllTests, kEnable)
NV_CMD_ALL(RefreshAllTests, kRefresh)
NV_CMD_ALL(ResetAllTests, kReset)
#undef NV_CMD_BY_NAME
#undef NV_CMD_ALL

int TCmdHelper::DeleteTestsByName(const std::string& name, const TCustomTest* keepTest) {
    int count = 0;
    // No step in the loop header: after deleting index 3 the search resumes from 2 and looks at
    // index 3 again, where the following test now sits. Advancing as ForEachMatch does would skip
    // it.
    for (int i = FindMatchingTest(name); i != -1;) {
        TCustomTest* t = tests_.GetTest(i);
        tests_.Delete(i, t != keepTest);
        ++count;
        // The list moved up by one: the next candidate is now at i.
        i = FindNextMatchingTest(i - 1, name);
    }
    return count;
}

int TCmdHelper::SetTestParam(const std::string& name, const std::string& param, const std::string& value,
                             std::string& error) {
    // With replace false the old value is never compared, so the empty string passed for it has no
    // effect.
    return ChangeTestParam(false, name, param, std::string(), value, error);
}

int TCmdHelper::ReplaceTestParam(const std::string& name, const std::string& param, const std::string& oldValue,
                                 const std::string& value, std::string& error) {
    // For a numeric parameter the old value must parse too and is compared as a number, so "010"
    // matches a stored 10; text must match exactly.
    return ChangeTestParam(true, name, param, oldValue, value, error);
}

}  // namespace nv

#pragma once
// Selection of tests for the bulk commands of the remote control and the script files: the tests of one
// folder (optionally with its subfolders), picked by exact title or by a group name standing for every
// test of one method, and one operation applied to each. Every operation returns how many tests it
// changed. Main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "core/base/product_basics.h"
#include "core/model/test_list.h"

namespace nv {

class TTestOperations;

// The group name of each method, by method id ("_AllFileConents" is spelled so).
extern const std::array<const char*, kTestMethodCount> AllMethodNames;

class TCmdHelper {
public:
    TCmdHelper(TFoldersList& folders, TTestList& tests, TTestOperations& operations);

    int32_t GroupMethod = 0;  // method of the current search's group name, -1 when it is none
    int32_t Folder = 0;       // the folder the selection works on; set before each command
    bool Recursive = false;   // include the tests of all subfolders of Folder

    // The test's folder is Folder, or (Recursive) a subfolder of it at any depth.
    bool InScope(const TCustomTest& test) const;
    // The method whose group name is name (case-sensitive), -1 when none.
    static int MethodOfGroupName(const std::string& name);
    // The first test-list index in scope whose test has the group's method or exactly the title name;
    // -1 when none. FindMatchingTest sets GroupMethod from name first.
    int FindMatchingTest(const std::string& name);
    int FindNextMatchingTest(int after, const std::string& name) const;

    int DisableTestsByName(const std::string& name);  // matching tests not disabled
    int EnableTestsByName(const std::string& name);   // matching tests disabled
    int RefreshTestsByName(const std::string& name);  // matching tests not disabled: refresh-now flag
    int ResetTestsByName(const std::string& name);    // every matching test
    // Removes every matching test from the list; each is freed unless it is keepTest, which the caller
    // owns from then on.
    int DeleteTestsByName(const std::string& name, const TCustomTest* keepTest);

    // Tests in scope of method (-1: every method).
    int DisableAllTests(int method);
    int EnableAllTests(int method);
    int RefreshAllTests(int method);
    int ResetAllTests(int method);

    // Changes one parameter of every matching test. param (any case): "timeout", "username",
    // "password", "sqlquery", "comment" or "commentline" followed by the line number 1..99; other
    // names change nothing. ReplaceTestParam changes a value only where it equals oldValue. The
    // number of changes, or -1 with error "Wrong number format" or "Wrong commentline number", or, for a
    // time-out below 0 or above the longest wait of a named test's method, "Wrong timeout value ..."
    // naming the value, the test and the range (nothing changes then).
    int SetTestParam(const std::string& name, const std::string& param, const std::string& value,
                     std::string& error);
    int ReplaceTestParam(const std::string& name, const std::string& param, const std::string& oldValue,
                         const std::string& value, std::string& error);

private:
    // act(test) returns whether it changed the test; acts must not reorder the list.
    template <class Act>
    int ForEachMatch(const std::string& name, Act act) {
        int count = 0;
        for (int i = FindMatchingTest(name); i != -1; i = FindNextMatchingTest(i, name))
            if (act(*tests_.GetTest(i))) ++count;
        return count;
    }
    template <class Act>
    int ForEachInScope(int method, Act act) {
        int count = 0;
        for (int i = 0; i < tests_.Count(); ++i) {
            TCustomTest& t = *tests_.GetTest(i);
            if (!InScope(t) || (method != -1 && t.GetMethodId() != method)) continue;
            if (act(t)) ++count;
        }
        return count;
    }
    int ChangeTestParam(bool replace, const std::string& name, const std::string& param,
                        const std::string& oldValue, const std::string& value, std::string& error);

    TFoldersList& folders_;
    TTestList& tests_;
    TTestOperations& operations_;
};

}  // namespace nv

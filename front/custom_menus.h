#pragma once
// The operators' own commands of the test list's popup menu ("Custom"): each item has a caption and a
// command line with macros, a window mode, and filters by test method and by operator. The list lives
// in custmenu.lst in the program folder. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/damaged_list_file.h"

namespace nv {

class TCustomTest;
class TFileStreamEx;

// The most operators one item can name.
constexpr int kMaxMenuOperators = 32;

struct TMenuRec {
    std::string Name;  // the caption; unique within the list (compared exactly)
    int32_t ID = 0;
    std::string CommandLine;
    int32_t WindowMode = 1;  // 1 normal, 0 hidden, 3 maximised, 2 minimised, 7 minimised inactive, 4 inactive
    uint8_t AnyTest = 1;
    std::array<uint8_t, 5> TestKinds{};  // bit i of byte i / 8: method id i
    uint8_t AnyOperator = 1;
    int32_t OperatorCount = 0;
    std::array<int32_t, kMaxMenuOperators> Operators{};
    std::array<std::string, 3> ReservedTexts;
    std::array<uint8_t, 33> ReservedBytes{};

    bool HasTestKind(int methodId) const;
    void SetTestKind(int methodId, bool on);
};

class TMenuList {
public:
    TMenuList() = default;
    TMenuList(const TMenuList&) = delete;
    TMenuList& operator=(const TMenuList&) = delete;

    int32_t LastID = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuRec& Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
    int IndexOfID(int32_t id) const;
    // The index of the item named exactly so, or -1.
    int IndexOfName(const std::string& name) const;
    // Stores a copy. With keepID an id already present refuses it (-1) and LastID rises to the copy's id;
    // without, the copy gets LastID + 1 (NextFreeId: the lowest free id once LastID is at the top of its
    // range). Names are not checked here: the editor refuses duplicates, and
    // a file holding names that differ only in letter case keeps them all.
    int Add(const TMenuRec& rec, bool keepID);
    void Delete(int index);
    void Clear();
    // Exchanges the items and LastID (a load goes into a temporary list first).
    void Swap(TMenuList& other);

    static bool HasOperator(const TMenuRec& item, int32_t operatorId);

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    // Returns whether the file was read whole (false: an item repeating an id was dropped, a count below
    // the items held, bytes after them, a count below 0); raises when items the count announces are
    // missing, keeping the items read.
    bool LoadFromStream(TFileStreamEx& s);
    void SaveToStream(TFileStreamEx& s) const;

private:
    std::vector<std::unique_ptr<TMenuRec>> items_;
    // The last load from a stream: its items held against its header, and where it began.
    TListFrame frame_;
    int64_t loadStart_ = 0;
};

// The program's custom menu list, existing from the start of the program.
TMenuList& MenuList();
// Program folder + "custmenu.lst".
std::string CustomMenuFilePath();
// Loads the file into the program's list; the list changes only when the whole file was read.
void LoadCustomMenuFile(const std::string& fileName);

// Whether the item shows for a test of this method and for this operator.
bool CustomMenuItemApplies(const TMenuRec& item, int methodId, int32_t operatorId);

struct TCustomMenuEntry {
    int32_t ItemId;
    std::string Caption;  // expanded for the test
};
// The entries of the "Custom" sub-menu for the test and the current operator, in list order: the items
// that apply and whose caption and command line are not empty once expanded.
std::vector<TCustomMenuEntry> CustomMenuEntries(const TMenuList& list, const TCustomTest& test, int32_t operatorId);

// The command line split into words first, then each word expanded with the test's macros, so that
// nothing a macro inserts (a comment, a reply) can add or split arguments.
std::vector<std::string> ExpandCommandWords(const std::string& commandLine, const TCustomTest& test);

// Starts the item's command for the test (program folder as working folder, not waiting). Returns
// false with errno set when the program could not be started, or when the command is empty (ENOENT).
bool RunCustomMenuItem(const TMenuRec& item, const TCustomTest& test);

}  // namespace nv

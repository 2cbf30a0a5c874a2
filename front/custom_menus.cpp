#include "front/custom_menus.h"

#include "core/files/damaged_list_file.h"

#include <algorithm>
#include <cerrno>

#include "core/base/exceptions.h"
#include "core/base/next_id.h"
#include "core/base/system_helpers.h"
#include "core/files/list_file_stream.h"
#include "core/files/list_keys.h"
#include "core/lists/profile_list.h"
#include "core/model/custom_test.h"
#include "core/settings/settings_helpers.h"
#include "core/text/message_macros.h"

namespace nv {
namespace {

TListFileFormat MenuFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvMenu";
    f.currentVersion = 7;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 5;  // every version read carries LastID
    f.key = kCustomMenuListKey;
    f.wrongSignatureText = "File is corrupt, or is not a custom menu file";
    f.tooFewRecordsText = "Cannot read custom menu list. File may be corrupt";
    return f;
}

// The operator ids an item really holds: a count from a damaged file never reaches past the slots.
int OperatorSlots(const TMenuRec& item) { return std::clamp(item.OperatorCount, 0, kMaxMenuOperators); }

void ReadItem(TFileStreamEx& s, TMenuRec& r) {
    r.Name = s.ReadString();
    r.CommandLine = s.ReadString();
    r.ID = s.ReadInt32();
    r.WindowMode = s.ReadInt32();
    r.AnyTest = s.ReadByte();
    s.ReadBuffer(r.TestKinds.data(), r.TestKinds.size());
    r.AnyOperator = s.ReadByte();
    r.OperatorCount = s.ReadInt32();
    for (int32_t& id : r.Operators) id = s.ReadInt32();
    for (std::string& t : r.ReservedTexts) t = s.ReadString();
    s.ReadBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

void WriteItem(TFileStreamEx& s, const TMenuRec& r) {
    s.WriteString(r.Name);
    s.WriteString(r.CommandLine);
    s.WriteInt32(r.ID);
    s.WriteInt32(r.WindowMode);
    s.WriteByte(r.AnyTest);
    s.WriteBuffer(r.TestKinds.data(), r.TestKinds.size());
    s.WriteByte(r.AnyOperator);
    s.WriteInt32(r.OperatorCount);
    for (int32_t id : r.Operators) s.WriteInt32(id);
    for (const std::string& t : r.ReservedTexts) s.WriteString(t);
    s.WriteBuffer(r.ReservedBytes.data(), r.ReservedBytes.size());
}

struct KeyRestorer {
    explicit KeyRestorer(TFileStreamEx& s) : s_(s), key_(s.key) {}
    ~KeyRestorer() { s_.key = key_; }
    TFileStreamEx& s_;
    std::string key_;
};

}  // namespace

bool TMenuRec::HasTestKind(int methodId) const {
    if (methodId < 0 || methodId >= static_cast<int>(TestKinds.size() * 8)) return false;
    return (TestKinds[static_cast<size_t>(methodId / 8)] >> (methodId % 8)) & 1;
}

void TMenuRec::SetTestKind(int methodId, bool on) {
    if (methodId < 0 || methodId >= static_cast<int>(TestKinds.size() * 8)) return;
    const auto bit = static_cast<uint8_t>(1u << (methodId % 8));
    uint8_t& byte = TestKinds[static_cast<size_t>(methodId / 8)];
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

int TMenuList::IndexOfID(int32_t id) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ID == id) return static_cast<int>(i);
    return -1;
}

int TMenuList::IndexOfName(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Name == name) return static_cast<int>(i);
    return -1;
}

int TMenuList::Add(const TMenuRec& rec, bool keepID) {
    if (keepID && IndexOfID(rec.ID) >= 0) return -1;
    auto copy = std::make_unique<TMenuRec>(rec);
    if (keepID) {
        LastID = std::max(LastID, copy->ID);
    } else {
        copy->ID = NextFreeId(LastID, [this](int32_t id) { return IndexOfID(id) >= 0; });
    }
    items_.push_back(std::move(copy));
    return Count() - 1;
}

void TMenuList::Delete(int index) { items_.erase(items_.begin() + index); }

void TMenuList::Clear() {
    while (!items_.empty()) items_.pop_back();
}

void TMenuList::Swap(TMenuList& other) {
    items_.swap(other.items_);
    std::swap(LastID, other.LastID);
}

bool TMenuList::HasOperator(const TMenuRec& item, int32_t operatorId) {
    const int n = OperatorSlots(item);
    for (int i = 0; i < n; ++i)
        if (item.Operators[static_cast<size_t>(i)] == operatorId) return true;
    return false;
}

void TMenuList::LoadFromFile(const std::string& fileName) {
    TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
    LoadListFile(
        fileName, [&] { return LoadFromStream(s); }, [&] { return frame_.ReadInPart(Count(), s.Size(), loadStart_); },
        [&] { return Count(); });
}

void TMenuList::SaveToFile(const std::string& fileName) const {
    TListFileSave save(fileName);
    TFileStreamEx s(fileName, TFileStreamEx::fmCreate);
    SaveToStream(s);
    s.Commit();
    save.Saved(Count());
}

bool TMenuList::LoadFromStream(TFileStreamEx& s) {
    const TListFileFormat format = MenuFileFormat();
    KeyRestorer restore(s);
    Clear();
    frame_ = TListFrame{};
    loadStart_ = s.Position();
    int32_t count = 0;
    ReadListFrameHeader(s, format, count, &LastID);
    s.key = format.key;
    bool whole = true;
    const bool agrees = frame_.Read(s, count, true, [&] {
        TMenuRec rec;
        try {
            ReadItem(s, rec);
        } catch (const EStreamUnexpectedEnd&) {
            // An item cut short is one that could not be read.
            return false;
        }
        // An item whose id is already taken is dropped: the file was repaired, not read whole.
        if (Add(rec, true) < 0) {
            whole = false;
            frame_.Repeated();
        }
        return true;
    });
    // Only items the count announces and the file does not give fail the load; a count below the items
    // held, bytes after them or a count below 0 are read without an error, and the load's note says so.
    if (frame_.Missing()) throw EInOutError(format.tooFewRecordsText);
    return agrees && whole;
}

void TMenuList::SaveToStream(TFileStreamEx& s) const {
    const TListFileFormat format = MenuFileFormat();
    KeyRestorer restore(s);
    WriteListFrameHeader(s, format, Count(), LastID);
    s.key = format.key;
    for (const auto& r : items_) WriteItem(s, *r);
}

TMenuList& MenuList() {
    static TMenuList list;
    return list;
}

std::string CustomMenuFilePath() { return ProgramFolder() + "custmenu.lst"; }

void LoadCustomMenuFile(const std::string& fileName) {
    TMenuList loaded;
    try {
        loaded.LoadFromFile(fileName);
    } catch (const std::exception&) {
        // The items read before a damaged part are kept, as the list holds them; a file that is not a
        // custom menu file at all leaves the list as it was.
        if (loaded.Count() > 0) MenuList().Swap(loaded);
        throw;
    }
    MenuList().Swap(loaded);
}

bool CustomMenuItemApplies(const TMenuRec& item, int methodId, int32_t operatorId) {
    const bool test = item.AnyTest != 0 || item.HasTestKind(methodId);
    const bool op = item.AnyOperator != 0 || TMenuList::HasOperator(item, operatorId);
    return test && op;
}

std::vector<TCustomMenuEntry> CustomMenuEntries(const TMenuList& list, const TCustomTest& test, int32_t operatorId) {
    std::vector<TCustomMenuEntry> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TMenuRec& item = list.Item(i);
        if (!CustomMenuItemApplies(item, test.GetMethodId(), operatorId)) continue;
        std::string caption = ExpandMessageMacros(item.Name, nullptr, &test);
        if (caption.empty() || ExpandCommandWords(item.CommandLine, test).empty()) continue;
        out.push_back({item.ID, std::move(caption)});
    }
    return out;
}

std::vector<std::string> ExpandCommandWords(const std::string& commandLine, const TCustomTest& test) {
    std::vector<std::string> words;
    for (const std::string& w : SplitCommandLine(commandLine))
        words.push_back(ExpandMessageMacros(w, nullptr, &test, TMacroQuoting::Argv));
    // A program word that expanded to nothing leaves nothing to start.
    if (!words.empty() && words.front().empty()) words.clear();
    return words;
}

bool RunCustomMenuItem(const TMenuRec& item, const TCustomTest& test) {
    const std::vector<std::string> words = ExpandCommandWords(item.CommandLine, test);
    if (words.empty()) {
        errno = ENOENT;
        return false;
    }
    // The window mode is kept in the file; programs here have no window state to start in.
    return StartProgramArgs(words, ProgramFolder(), false);
}

}  // namespace nv

// The folder tree: records, inherited settings, paths, the folder block of the test-list file and
// the repair of orphaned folders.
#include "core/model/folders_list.h"

#include "core/files/damaged_list_file.h"


#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/model/deferred_free.h"
#include "core/base/next_id.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"

namespace nv {

namespace {

const char* const kLostFound = "Lost&Found";

// Walks up a damaged tree stop after this many steps: a ParentId loop must not hang the caller.
int WalkLimit(const std::vector<TFolderRec*>& items) { return static_cast<int>(items.size()) + 1; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}


void ReadArray(TFileStreamEx& s, uint8_t* dest, size_t n) { s.ReadBuffer(dest, n); }

}  // namespace

TReportsRec GlobalReportSettings() {
    const auto s = Settings();
    TReportsRec r;
    r.AutoCreate = s->Reports.AutoCreate;
    r.Interval = s->Reports.Interval;
    for (int i = 0; i < kReportSlots; ++i) {
        r.Reports[i].Enabled = s->Reports.CreateReport[i];
        r.Reports[i].ProfileId = s->Reports.ReportType[i];
        r.Reports[i].FileName = s->Reports.ReportFile[i];
    }
    r.RunActions = s->Reports.ExecuteActions;
    r.ActionProfileId = s->Reports.ActionsProfile;
    return r;
}

void InitRootFolder(TFolderRec& folder) {
    folder = TFolderRec{};
    folder.Name = "Root";
    folder.Id = 0;
    folder.ParentId = -1;
    folder.InheritColumns = true;
    folder.InheritColors = true;
    folder.InheritReports = true;
}

TFoldersList::~TFoldersList() { Clear(true); }

TFolderRec* TFoldersList::FindById(int32_t id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return nullptr;
    if (it->second->Id != id) {
        // A record's id was changed in place: the index no longer holds, build it again.
        RebuildIndex();
        it = byId_.find(id);
        if (it == byId_.end()) return nullptr;
    }
    return it->second;
}

int TFoldersList::IndexOfId(int32_t id) const {
    const TFolderRec* f = FindById(id);
    if (!f) return -1;
    const auto at = [&]() -> int {
        const auto it = positions_.find(f);
        if (it == positions_.end()) return -1;
        const auto i = static_cast<size_t>(it->second);
        return i < items_.size() && items_[i] == f ? it->second : -1;
    };
    if (const int i = at(); i >= 0) return i;
    positions_.clear();
    positions_.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) positions_.emplace(items_[i], static_cast<int>(i));
    return at();
}

void TFoldersList::IndexAdd(TFolderRec* folder) { byId_.emplace(folder->Id, folder); }

void TFoldersList::IndexRemove(TFolderRec* folder) {
    auto it = byId_.find(folder->Id);
    if (it == byId_.end() || it->second != folder) return;
    byId_.erase(it);
    // Another record with the same id (a damaged file) takes its place.
    for (TFolderRec* f : items_)
        if (f != folder && f->Id == folder->Id) {
            byId_.emplace(f->Id, f);
            break;
        }
}

void TFoldersList::RebuildIndex() const {
    byId_.clear();
    for (TFolderRec* f : items_) byId_.emplace(f->Id, f);
}

int TFoldersList::AddRec(TFolderRec* folder, bool keepId) {
    if (keepId) {
        LastId = std::max(LastId, folder->Id);
    } else {
        folder->Id = NewId([this](int32_t id) { return FindById(id) != nullptr; });
    }
    items_.push_back(folder);
    IndexAdd(folder);
    if (OnAddFolder) OnAddFolder(*this, *folder);
    return Count() - 1;
}

int32_t TFoldersList::NewId(const std::function<bool(int32_t)>& taken) {
    // A last id read from a damaged file may be below 0: a new id is never the root's 0, nor below it.
    LastId = std::max(LastId, 0);
    int32_t id = 0;
    // LastId is at least every id kept, unless a caller lowered it: step over an id held all the same.
    do id = NextFreeId(LastId, taken);
    while (taken(id));
    return id;
}

bool TFoldersList::RenumberRepeatedIds() {
    std::unordered_set<int32_t> held;
    held.reserve(items_.size());
    for (const TFolderRec* f : items_) held.insert(f->Id);
    // -1 is what a root names as its parent: a folder holding it could have no subfolder.
    std::unordered_set<int32_t> kept{-1};
    kept.reserve(items_.size() + 1);
    bool renumbered = false;
    for (TFolderRec* f : items_) {
        if (kept.insert(f->Id).second) continue;
        f->Id = NewId([&](int32_t id) { return held.count(id) != 0; });
        held.insert(f->Id);
        kept.insert(f->Id);
        renumbered = true;
    }
    if (renumbered) RebuildIndex();
    return renumbered;
}

int TFoldersList::AddCopy(const TFolderRec& folder, bool keepId) {
    auto copy = std::make_unique<TFolderRec>(folder);
    const int i = AddRec(copy.get(), keepId);
    copy.release();
    return i;
}

void TFoldersList::Delete(int index, bool dispose) {
    TFolderRec* f = items_.at(static_cast<size_t>(index));
    if (OnDeleteFolder) OnDeleteFolder(*this, *f);
    items_.erase(items_.begin() + index);
    IndexRemove(f);
    if (dispose) FreeLater([f] { delete f; });
}

void TFoldersList::Clear(bool dispose) {
    // Without a handler to see the tree shrink, the index goes first: taking each record out of it
    // one by one looks for a record repeating its id across the whole list, which makes clearing a
    // large tree (at every load and at exit) quadratic.
    if (!OnDeleteFolder) byId_.clear();
    for (int i = Count() - 1; i >= 0; --i) Delete(i, dispose);
    byId_.clear();
    LastId = 0;
}

void TFoldersList::Move(int index, int newIndex) {
    if (index < 0 || index >= Count() || newIndex < 0 || newIndex > Count() || index == newIndex) return;
    TFolderRec* f = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    if (newIndex > index) --newIndex;
    items_.insert(items_.begin() + newIndex, f);
    const auto it = byId_.find(f->Id);
    if (it != byId_.end() && it->second != f) RebuildIndex();  // a repeated id: the first in order wins
}

void TFoldersList::Exchange(int i, int j) {
    std::swap(items_.at(static_cast<size_t>(i)), items_.at(static_cast<size_t>(j)));
    if (items_[static_cast<size_t>(i)]->Id == items_[static_cast<size_t>(j)]->Id) RebuildIndex();
}

void TFoldersList::TakeFrom(TFoldersList& other) {
    for (TFolderRec* f : items_) FreeLater([f] { delete f; });
    items_ = std::move(other.items_);
    other.items_.clear();
    byId_ = std::move(other.byId_);
    other.byId_.clear();
    LastId = other.LastId;
    other.LastId = 0;
}

std::string TFoldersList::GetFolderPath(int32_t id) const {
    // The chain is collected first and the text built once: prepending name by name would copy the
    // whole path at every level of a deep tree.
    std::vector<const TFolderRec*> chain;
    const TFolderRec* f = FindById(id);
    for (int steps = WalkLimit(items_); f && steps > 0; --steps) {
        chain.push_back(f);
        if (f->ParentId == -1) break;
        f = FindById(f->ParentId);
    }
    // An unknown id gives an empty path; a chain that never reaches the root gives the part walked.
    if (id == -1 || chain.empty()) return std::string();
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (*it)->Name;
        path += '\\';
    }
    return path;
}

int TFoldersList::FindByPath(const std::string& path) const {
    if (path.empty()) return -1;
    std::string p = path;
    if (p.back() != '\\') p += '\\';
    for (size_t i = 0; i < items_.size(); ++i)
        if (EqualIgnoringAsciiCase(GetFolderPath(items_[i]->Id), p)) return static_cast<int>(i);
    return -1;
}

bool TFoldersList::IsSubfolderOf(int32_t id, int32_t ancestorId) const {
    const TFolderRec* f = FindById(id);
    if (!f) return false;
    f = FindById(f->ParentId);
    for (int steps = WalkLimit(items_); f && steps > 0; --steps) {
        if (f->Id == ancestorId) return true;
        if (f->ParentId == -1) return false;
        f = FindById(f->ParentId);
    }
    return false;
}

template <class Inherits>
const TFolderRec* TFoldersList::Source(const TFolderRec& folder, Inherits inherits) const {
    const TFolderRec* f = &folder;
    for (int steps = WalkLimit(items_); steps > 0; --steps) {
        if (!inherits(*f) || f->ParentId == -1) return inherits(*f) ? nullptr : f;
        const TFolderRec* parent = FindById(f->ParentId);
        if (!parent) throw Exception("Folder not found!");
        f = parent;
    }
    throw Exception("Folder not found!");
}

TColumnLayout TFoldersList::GetColumns(const TFolderRec& folder) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColumns; });
    return f ? FolderColumnsToLayout(f->Columns) : Settings()->MonitorColumns.Layout;
}

void TFoldersList::SetColumns(TFolderRec& folder, const TColumnLayout& layout) {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColumns; });
    if (f) {
        LayoutToFolderColumns(layout, const_cast<TFolderRec*>(f)->Columns);
        return;
    }
    TSettings s = *Settings();
    s.MonitorColumns.Layout = layout;
    PublishSettings(std::move(s));
}

int TFoldersList::GetSortKeys(const TFolderRec& folder, TSortKeys& keys) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColumns; });
    if (f) {
        keys = f->SortKeys;
        return std::clamp(f->SortKeyCount, 0, kMaxSortKeys);
    }
    const auto s = Settings();
    keys = {};
    for (int i = 0; i < kMaxSortKeys; ++i) {
        keys[i].FieldId = static_cast<uint8_t>(s->SortingColumns.Entry[i].Field);
        keys[i].Descending = s->SortingColumns.Entry[i].Order == 1 ? 1 : 0;
    }
    return std::clamp(s->SortingColumns.Count, 0, kMaxSortKeys);
}

void TFoldersList::SetSortKeyCount(TFolderRec& folder, int count) {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColumns; });
    if (f) {
        const_cast<TFolderRec*>(f)->SortKeyCount = count;
        return;
    }
    TSettings s = *Settings();
    s.SortingColumns.Count = count;
    PublishSettings(std::move(s));
}

void TFoldersList::SetSortKeys(TFolderRec& folder, const TSortKeys& keys, int count) {
    count = std::clamp(count, 0, kMaxSortKeys);
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColumns; });
    if (f) {
        auto* owner = const_cast<TFolderRec*>(f);
        owner->SortKeys = keys;
        owner->SortKeyCount = count;
        return;
    }
    TSettings s = *Settings();
    s.SortingColumns.Count = count;
    for (int i = 0; i < kMaxSortKeys; ++i) {
        s.SortingColumns.Entry[static_cast<size_t>(i)].Field = keys[static_cast<size_t>(i)].FieldId;
        s.SortingColumns.Entry[static_cast<size_t>(i)].Order = keys[static_cast<size_t>(i)].Descending ? 1 : 0;
    }
    PublishSettings(std::move(s));
}

int32_t TFoldersList::GetPaletteId(const TFolderRec& folder) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritColors; });
    return f ? f->PaletteId : Settings()->Interface.DefaultMonPaletteID;
}

TReportsRec TFoldersList::GetReportSettings(const TFolderRec& folder) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritReports; });
    return f ? f->ReportSettings : GlobalReportSettings();
}

TStatResetRec TFoldersList::GetStatSettings(const TFolderRec& folder) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritStatistics; });
    if (f) return f->StatReset;
    // Even the root inherits: its own block is the top.
    const TFolderRec* top = &folder;
    for (int steps = WalkLimit(items_); top->ParentId != -1 && steps > 0; --steps) top = FindById(top->ParentId);
    return top->StatReset;
}

const TFolderRec& TFoldersList::StatSettingsSource(const TFolderRec& folder, TStatSources& known) const {
    std::vector<const TFolderRec*> path;
    const TFolderRec* f = &folder;
    const TFolderRec* source = nullptr;
    for (int steps = WalkLimit(items_);; --steps) {
        if (const auto it = known.find(f); it != known.end()) {
            source = it->second;
            break;
        }
        if (steps <= 0) throw Exception("Folder not found!");  // a ParentId loop
        path.push_back(f);
        // Even the root inherits: its own block is the top.
        if (!f->InheritStatistics || f->ParentId == -1) {
            source = f;
            break;
        }
        f = FindById(f->ParentId);
        if (!f) throw Exception("Folder not found!");
    }
    for (const TFolderRec* p : path) known.emplace(p, source);
    return *source;
}

std::string TFoldersList::GetFolderComment(const TFolderRec& folder) const {
    const TFolderRec* f = Source(folder, [](const TFolderRec& r) { return r.InheritComment; });
    if (f) return f->Comment;
    const TFolderRec* top = &folder;
    for (int steps = WalkLimit(items_); top->ParentId != -1 && steps > 0; --steps) top = FindById(top->ParentId);
    return top->Comment;
}

TColumnLayout TFoldersList::GetColumnsById(int32_t id) const {
    const TFolderRec* f = FindById(id);
    if (!f) throw Exception("Folder not found!");
    return GetColumns(*f);
}

int32_t TFoldersList::GetPaletteIdById(int32_t id) const {
    const TFolderRec* f = FindById(id);
    if (!f) throw Exception("Folder not found!");
    return GetPaletteId(*f);
}

TReportsRec TFoldersList::GetReportSettingsById(int32_t id) const {
    const TFolderRec* f = FindById(id);
    if (!f) throw Exception("Folder not found!");
    return GetReportSettings(*f);
}

int TFoldersList::GetSortKeysById(int32_t id, TSortKeys& keys) const {
    const TFolderRec* f = FindById(id);
    if (!f) throw Exception("Folder not found!");
    return GetSortKeys(*f, keys);
}

void TFoldersList::GetNames(std::vector<std::string>& names, bool fullPaths) const {
    names.clear();
    for (const TFolderRec* f : items_) names.push_back(fullPaths ? GetFolderPath(f->Id) : f->Name);
}

TColumnLayout FolderColumnsToLayout(const std::array<TFolderColumn, kFolderColumnSlots>& columns) {
    TColumnLayout layout;
    for (int i = 0; i < kColumnCount; ++i) {
        layout[i].FieldId = columns[i].FieldId;
        layout[i].Width = columns[i].Width;
        layout[i].Visible = columns[i].Visible != 0;
        layout[i].Centred = columns[i].Centered != 0;
    }
    return layout;
}

void LayoutToFolderColumns(const TColumnLayout& layout, std::array<TFolderColumn, kFolderColumnSlots>& columns) {
    for (int i = 0; i < kColumnCount; ++i) {
        columns[i].FieldId = layout[i].FieldId;
        columns[i].Width = layout[i].Width;
        columns[i].Visible = layout[i].Visible ? 1 : 0;
        columns[i].Centered = layout[i].Centred ? 1 : 0;
    }
}

void TFoldersList::LoadFromStream(TFileStreamEx& s, int version) {
    Clear(true);
    std::vector<std::string> unknownFields;  // folders with a column of a field the program does not have
    const int32_t count = s.ReadInt32();
    if (version >= 8) LastId = s.ReadInt32();
    // The tests follow the folders: a count below 0 leaves no way to tell where the folders end.
    TListFrame frame;
    const bool agrees = frame.Read(s, count, false, [&] {
        TFolderRec r{};
        r.Name = s.ReadString();
        r.Comment = s.ReadString();
        r.ReservedStr1 = s.ReadString();
        r.ReservedStr2 = s.ReadString();
        r.Id = s.ReadInt32();
        r.ParentId = s.ReadInt32();
        r.Reserved1 = s.ReadByte();
        ReadArray(s, r.Reserved2.data(), r.Reserved2.size());
        r.InheritColumns = s.ReadBool();
        r.InheritColors = s.ReadBool();
        r.InheritReports = s.ReadBool();
        for (TFolderColumn& c : r.Columns) {
            c.FieldId = s.ReadByte();
            ReadArray(s, c.Pad1.data(), c.Pad1.size());
            c.Width = s.ReadInt32();
            c.Visible = s.ReadByte();
            c.Centered = s.ReadByte();
            ReadArray(s, c.Pad2.data(), c.Pad2.size());
        }
        {
            TColumnLayout defaults;
            for (auto& e : defaults) e.Width = -1;
            SetDefaultColumns(defaults);
            bool unknown = false;
            for (int i = 0; i < kColumnCount; ++i) {
                // A column of a field the program does not have is dropped: the place takes its default.
                if (r.Columns[i].Width != -1 && r.Columns[i].FieldId >= kColumnCount) {
                    unknown = true;
                    r.Columns[i].Width = -1;
                }
                if (r.Columns[i].Width != -1) continue;
                r.Columns[i].FieldId = defaults[i].FieldId;
                r.Columns[i].Width = defaults[i].Width;
                r.Columns[i].Visible = defaults[i].Visible ? 1 : 0;
                r.Columns[i].Centered = defaults[i].Centred ? 1 : 0;
            }
            if (unknown) unknownFields.push_back(r.Name);
        }
        r.SortKeyCount = s.ReadInt32();
        for (TSortKey& k : r.SortKeys) {
            k.FieldId = s.ReadByte();
            k.Descending = s.ReadByte();
        }
        r.PaletteId = s.ReadInt32();
        TReportsRec& rep = r.ReportSettings;
        rep.AutoCreate = s.ReadBool();
        rep.Interval = s.ReadInt32();
        for (TReportSlot& slot : rep.Reports) {
            slot.Enabled = s.ReadBool();
            slot.ProfileId = s.ReadInt32();
            slot.FileName = s.ReadString();
        }
        rep.RunActions = s.ReadBool();
        if (version >= 7) {
            rep.ActionProfileId = s.ReadInt32();
        } else {
            s.ReadString();
            rep.ActionProfileId = -1;
            rep.RunActions = false;
        }
        r.StatReset.ResetRunActions = s.ReadBool();
        ReadArray(s, r.Reserved3.data(), r.Reserved3.size());
        ReadArray(s, r.Reserved4.data(), r.Reserved4.size());
        if (version >= 6) {
            r.InheritStatistics = s.ReadBool();
            r.StatReset.ResetMode = s.ReadByte();
            r.StatReset.ResetTime = CheckedDateTime(s.ReadDouble());
            r.StatReset.ResetDayOfWeek = s.ReadWord();
            r.StatReset.ResetDayOfMonth = s.ReadWord();
            r.StatReset.LastResetTime = CheckedDateTime(s.ReadDouble());
        }
        if (version >= 7) {
            r.StatReset.ResetActionProfileId = s.ReadInt32();
            r.InheritComment = s.ReadBool();
        } else {
            r.StatReset.ResetActionProfileId = -1;
            r.StatReset.ResetRunActions = false;
            r.InheritComment = true;
        }
        if (r.StatReset.ResetDayOfWeek == 0) r.InheritStatistics = r.ParentId != -1;
        AddCopy(r, true);
        return true;
    });
    if (!agrees) throw EInOutError("Cannot read list of folders. File may be damaged");
    if (!unknownFields.empty())
        CurrentPrompt().MessageDlg(
            OrphansWarningText("Error detected in NVL file. " + std::to_string(unknownFields.size()) +
                                   " following folder(s) have columns of unknown fields.",
                               unknownFields, "These columns take their default fields."),
            TMsgDlgType::mtWarning, mbOK);
}

void TFoldersList::SaveToStream(TFileStreamEx& s) const {
    s.WriteInt32(Count());
    s.WriteInt32(LastId);
    for (const TFolderRec* f : items_) {
        const TFolderRec& r = *f;
        s.WriteString(r.Name);
        s.WriteString(r.Comment);
        s.WriteString(r.ReservedStr1);
        s.WriteString(r.ReservedStr2);
        s.WriteInt32(r.Id);
        s.WriteInt32(r.ParentId);
        s.WriteByte(r.Reserved1);
        s.WriteBuffer(r.Reserved2.data(), r.Reserved2.size());
        s.WriteBool(r.InheritColumns);
        s.WriteBool(r.InheritColors);
        s.WriteBool(r.InheritReports);
        for (const TFolderColumn& c : r.Columns) {
            s.WriteByte(c.FieldId);
            s.WriteBuffer(c.Pad1.data(), c.Pad1.size());
            s.WriteInt32(c.Width);
            s.WriteByte(c.Visible);
            s.WriteByte(c.Centered);
            s.WriteBuffer(c.Pad2.data(), c.Pad2.size());
        }
        s.WriteInt32(r.SortKeyCount);
        for (const TSortKey& k : r.SortKeys) {
            s.WriteByte(k.FieldId);
            s.WriteByte(k.Descending);
        }
        s.WriteInt32(r.PaletteId);
        const TReportsRec& rep = r.ReportSettings;
        s.WriteBool(rep.AutoCreate);
        s.WriteInt32(rep.Interval);
        for (const TReportSlot& slot : rep.Reports) {
            s.WriteBool(slot.Enabled);
            s.WriteInt32(slot.ProfileId);
            s.WriteString(slot.FileName);
        }
        s.WriteBool(rep.RunActions);
        s.WriteInt32(rep.ActionProfileId);
        s.WriteBool(r.StatReset.ResetRunActions);
        s.WriteBuffer(r.Reserved3.data(), r.Reserved3.size());
        s.WriteBuffer(r.Reserved4.data(), r.Reserved4.size());
        s.WriteBool(r.InheritStatistics);
        s.WriteByte(r.StatReset.ResetMode);
        s.WriteDouble(r.StatReset.ResetTime);
        s.WriteWord(r.StatReset.ResetDayOfWeek);
        s.WriteWord(r.StatReset.ResetDayOfMonth);
        s.WriteDouble(r.StatReset.LastResetTime);
        s.WriteInt32(r.StatReset.ResetActionProfileId);
        s.WriteBool(r.InheritComment);
    }
}

namespace {

// The id of the list's root: the first folder without a parent, which goes first in the list, since
// every view and the remote control show the tree from the list's first folder down. A damaged file may
// have none (the root's parent id changed, or no folder read at all): then the folder the others hang
// under becomes the root again (id 0 when there is one, else the first folder), or a new "Root" is
// made, after a warning. Without this, "Lost&Found" would hang under a folder that is not the root, or
// under no folder at all, and the root moved under it would make a loop that every later load repairs
// again.
int32_t RestoreRootFolder(TFoldersList& folders, bool& restored) {
    TFolderRec* root = nullptr;
    for (int i = 0; i < folders.Count() && !root; ++i)
        if (folders.GetFolder(i)->ParentId == -1) root = folders.GetFolder(i);
    if (!root && folders.Count() == 0) {
        restored = true;
        CurrentPrompt().MessageDlg("Error detected in NVL file. No folder could be read.\r\n\r\nA new \"Root\" "
                                   "folder is made.",
                                   TMsgDlgType::mtWarning, mbOK);
        TFolderRec made;
        InitRootFolder(made);
        folders.AddCopy(made, true);
        return made.Id;
    }
    if (!root) {
        restored = true;
        root = folders.FindById(0);
        if (!root) root = folders.GetFolder(0);
        CurrentPrompt().MessageDlg("Error detected in NVL file. No folder is the root of the list.\r\n\r\nFolder \"" +
                                       root->Name + "\" becomes the root folder.",
                                   TMsgDlgType::mtWarning, mbOK);
        root->ParentId = -1;
        // What the load gives a root whose statistics block was never set.
        if (root->StatReset.ResetDayOfWeek == 0) root->InheritStatistics = false;
    }
    if (folders.GetFolder(0) != root) {
        restored = true;
        // Found by record, not by id: another folder may repeat the root's id.
        for (int i = 1; i < folders.Count(); ++i)
            if (folders.GetFolder(i) == root) {
                folders.Move(i, 0);
                break;
            }
    }
    return root->Id;
}

}  // namespace

int32_t GetLostFoundFolderId(TFoldersList& folders) {
    // "Lost&Found" hangs under the list's root whatever its id (a damaged file's root may not be 0):
    // a folder under a missing parent would be an orphan at the next load and want another repair.
    bool restored = false;
    const int32_t root = RestoreRootFolder(folders, restored);
    for (int i = 0; i < folders.Count(); ++i) {
        const TFolderRec* f = folders.GetFolder(i);
        if (f->ParentId == root && f->Name == kLostFound) return f->Id;
    }
    TFolderRec r{};
    r.Name = kLostFound;
    r.ParentId = root;
    r.InheritColumns = true;
    r.InheritColors = true;
    const int i = folders.AddCopy(r, false);
    return folders.GetFolder(i)->Id;
}

std::string OrphansWarningText(const std::string& head, const std::vector<std::string>& names,
                               const std::string& tail) {
    std::string text = head;
    for (size_t i = 0; i < names.size() && i < 10; ++i) text += "\r\n  " + names[i];
    if (names.size() > 10) text += "\r\n...";
    text += "\r\n\r\n" + tail;
    return text;
}

bool RepairOrphanFolders(TFoldersList& folders) {
    bool repaired = false;
    RestoreRootFolder(folders, repaired);
    // A folder whose id repeats another's could not be told from it: whatever names the id stays with
    // the first, and the repeat, with a new id, keeps its own parent (a repeat of the root's id that
    // names the root as its parent, its own parent as read, hangs under the root).
    repaired = folders.RenumberRepeatedIds() || repaired;
    const TFolderRec* root = folders.GetFolder(0);
    // Each folder is on a path up to the root (kept), on a loop of parents, below a missing parent or
    // below a second folder without a parent. Folders on a loop, folders whose own parent is missing and
    // second roots move; the folders below them come along. Every folder is visited once: a walk stops
    // at the first folder already settled, so the repair stays linear however deep the tree.
    const int n = folders.Count();
    std::unordered_map<const TFolderRec*, int> walkOf;  // folder -> the walk that reached it first
    walkOf.reserve(static_cast<size_t>(n));
    std::vector<char> orphan(static_cast<size_t>(n), 0);
    std::unordered_map<const TFolderRec*, int> indexOf;
    indexOf.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) indexOf.emplace(folders.GetFolder(i), i);
    std::vector<const TFolderRec*> path;
    for (int i = 0; i < n; ++i) {
        const TFolderRec* f = folders.GetFolder(i);
        if (walkOf.count(f)) continue;
        path.clear();
        while (f && !walkOf.count(f)) {
            walkOf.emplace(f, i);
            path.push_back(f);
            if (f->ParentId == -1) {
                if (f != root) orphan[static_cast<size_t>(indexOf[f])] = 1;
                break;
            }
            const TFolderRec* parent = folders.FindById(f->ParentId);
            if (!parent) orphan[static_cast<size_t>(indexOf[f])] = 1;
            f = parent;
        }
        // Stopped on a folder of this same walk: the part of the path from it on is a loop.
        if (f && f->ParentId != -1 && walkOf[f] == i) {
            auto it = std::find(path.begin(), path.end(), f);
            for (; it != path.end(); ++it) orphan[static_cast<size_t>(indexOf[*it])] = 1;
        }
    }
    std::vector<TFolderRec*> orphans;
    for (int i = 0; i < n; ++i)
        if (orphan[static_cast<size_t>(i)]) orphans.push_back(folders.GetFolder(i));
    if (orphans.empty()) return repaired;
    std::vector<std::string> names;
    for (const TFolderRec* f : orphans) names.push_back(f->Name);
    CurrentPrompt().MessageDlg(
        OrphansWarningText("Error detected in NVL file. " + std::to_string(orphans.size()) +
                               " following subfolder(s) do not belong to any parent folder.",
                           names, std::string("These subfolders will be added into \"") + kLostFound + "\" folder."),
        TMsgDlgType::mtWarning, mbOK);
    const int32_t lostFound = GetLostFoundFolderId(folders);
    for (TFolderRec* f : orphans) {
        // A second root read its statistics as a root does; given a parent, it reads as the next load
        // will read it.
        if (f->ParentId == -1 && f->StatReset.ResetDayOfWeek == 0) f->InheritStatistics = true;
        f->ParentId = lostFound;
    }
    return true;
}

}  // namespace nv

#pragma once
// The folder tree of a test list: a flat, ordered list of folder records that name their parent by
// id, the settings a folder sets itself or inherits from its parent (columns, sort keys, colour
// profile, automatic reports, statistics reset, comment), paths, the folder block of the test-list
// file and the repair of folders whose parent is missing.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/files/list_file_stream.h"
#include "core/model/column_layout.h"
#include "core/base/datetime.h"
#include "core/base/exceptions.h"

namespace nv {

constexpr int kFolderColumnSlots = 48;  // stored column entries; the first 38 are used
constexpr int kReportSlots = 6;

// One stored column entry (12 bytes in the file, padding kept as read).
struct TFolderColumn {
    uint8_t FieldId = 0;
    std::array<uint8_t, 3> Pad1{};
    int32_t Width = 0;  // -1 = not set
    uint8_t Visible = 0;
    uint8_t Centered = 0;
    std::array<uint8_t, 2> Pad2{};
    bool operator==(const TFolderColumn&) const = default;
};

struct TSortKey {
    uint8_t FieldId = 0;
    uint8_t Descending = 0;  // 1 = descending
    bool operator==(const TSortKey&) const = default;
};
using TSortKeys = std::array<TSortKey, kMaxSortKeys>;

struct TReportSlot {
    bool Enabled = false;
    int32_t ProfileId = 0;
    std::string FileName;  // may hold date macros
    bool operator==(const TReportSlot&) const = default;
};

struct TReportsRec {
    bool AutoCreate = false;
    int32_t Interval = 0;  // minutes
    std::array<TReportSlot, kReportSlots> Reports{};
    bool RunActions = false;
    int32_t ActionProfileId = 0;  // -1 = none
    bool operator==(const TReportsRec&) const = default;
};

struct TStatResetRec {
    uint8_t ResetMode = 0;  // 0 never, 1 daily, 2 weekly, 3 monthly, 4 quarterly
    double ResetTime = 0.0;  // time of day
    uint16_t ResetDayOfWeek = 0;
    uint16_t ResetDayOfMonth = 0;
    TDateTime LastResetTime = 0.0;
    bool ResetRunActions = false;
    int32_t ResetActionProfileId = 0;  // -1 = none
    bool operator==(const TStatResetRec&) const = default;
};

struct TFolderRec {
    std::string Name;
    int32_t Id = 0;
    int32_t ParentId = 0;  // -1 for the root
    uint8_t Reserved1 = 0;
    std::string Comment;  // lines separated by CR LF
    std::string ReservedStr1;
    std::string ReservedStr2;
    std::array<uint8_t, 16> Reserved2{};
    std::array<uint8_t, 15> Reserved3{};
    bool InheritColumns = false;
    std::array<TFolderColumn, kFolderColumnSlots> Columns{};
    int32_t SortKeyCount = 0;
    TSortKeys SortKeys{};
    bool InheritColors = false;
    int32_t PaletteId = 0;
    bool InheritReports = false;
    TReportsRec ReportSettings;
    std::array<uint8_t, 65> Reserved4{};
    bool InheritStatistics = false;
    TStatResetRec StatReset;
    bool InheritComment = false;
    // Run-time values, not stored.
    TDateTime LastReportTime = 0.0;
    bool CountsValid = false;
    int32_t GoodCount = 0;
    int32_t BadCount = 0;
    int32_t UnknownCount = 0;
};

// The program's own report settings ([Reports]), which the root and every inheriting folder use.
TReportsRec GlobalReportSettings();

// The root folder: "Root", id 0, parent -1, inheriting columns, colours and reports.
void InitRootFolder(TFolderRec& folder);

class TFoldersList {
public:
    using TFolderEvent = std::function<void(TFoldersList&, TFolderRec&)>;

    TFoldersList() = default;
    ~TFoldersList();
    TFoldersList(const TFoldersList&) = delete;
    TFoldersList& operator=(const TFoldersList&) = delete;

    int32_t LastId = 0;
    TFolderEvent OnDeleteFolder;
    TFolderEvent OnAddFolder;

    int Count() const { return static_cast<int>(items_.size()); }
    TFolderRec* GetFolder(int index) const { return items_.at(static_cast<size_t>(index)); }
    // Constant time: an index by id is kept beside the ordered list (deep trees walk parent chains
    // by id on every load and every inherited setting).
    TFolderRec* FindById(int32_t id) const;
    int IndexOfId(int32_t id) const;

    // Takes over a heap record (allocated with new); the list frees it. Without keepId the record gets
    // the id after LastId, or, once that would pass 2^31-1, the lowest id from 1 up that no folder holds.
    int AddRec(TFolderRec* folder, bool keepId);
    int AddCopy(const TFolderRec& folder, bool keepId);
    void Delete(int index, bool dispose);
    void Clear(bool dispose);
    void Move(int index, int newIndex);
    void Exchange(int i, int j);
    // Takes the contents of other (its records and LastId); other ends empty. No events fire.
    void TakeFrom(TFoldersList& other);
    // Every folder whose id repeats that of a folder before it in the list (or is -1, which names no
    // folder) gets a new id, as AddRec gives one; the first keeps the id, and so whatever names that id
    // (subfolders, tests). Returns whether any folder was renumbered.
    bool RenumberRepeatedIds();

    std::string GetFolderPath(int32_t id) const;
    int FindByPath(const std::string& path) const;
    bool IsSubfolderOf(int32_t id, int32_t ancestorId) const;

    TColumnLayout GetColumns(const TFolderRec& folder) const;
    int GetSortKeys(const TFolderRec& folder, TSortKeys& keys) const;
    void SetSortKeyCount(TFolderRec& folder, int count);
    // The layout, stored where GetColumns reads it (the folder that owns the column settings, or the
    // program's settings when the chain inherits up to the root).
    void SetColumns(TFolderRec& folder, const TColumnLayout& layout);
    // The keys and their count, stored where GetSortKeys reads them (the folder that owns the column
    // settings, or the program's settings when the chain inherits up to the root).
    void SetSortKeys(TFolderRec& folder, const TSortKeys& keys, int count);
    int32_t GetPaletteId(const TFolderRec& folder) const;
    TReportsRec GetReportSettings(const TFolderRec& folder) const;
    TStatResetRec GetStatSettings(const TFolderRec& folder) const;
    // The folder whose statistics block GetStatSettings reads, remembering it for each folder of the
    // chain walked: a walk over the whole tree with one map goes up each chain once, so its cost grows
    // with the folders, not with folders times depth. The map holds records, so it is good only while
    // the tree is not changed.
    using TStatSources = std::unordered_map<const TFolderRec*, const TFolderRec*>;
    const TFolderRec& StatSettingsSource(const TFolderRec& folder, TStatSources& known) const;
    std::string GetFolderComment(const TFolderRec& folder) const;
    TColumnLayout GetColumnsById(int32_t id) const;
    int32_t GetPaletteIdById(int32_t id) const;
    TReportsRec GetReportSettingsById(int32_t id) const;
    int GetSortKeysById(int32_t id, TSortKeys& keys) const;

    void GetNames(std::vector<std::string>& names, bool fullPaths) const;

    void LoadFromStream(TFileStreamEx& stream, int version);
    void SaveToStream(TFileStreamEx& stream) const;

private:
    // The folder whose own setting applies when inherit(f) says to look at the parent.
    template <class Inherits>
    const TFolderRec* Source(const TFolderRec& folder, Inherits inherits) const;
    int32_t NewId(const std::function<bool(int32_t)>& taken);
    void IndexAdd(TFolderRec* folder);
    void IndexRemove(TFolderRec* folder);
    void RebuildIndex() const;
    std::vector<TFolderRec*> items_;
    // id -> the first record in list order with that id (a damaged file may repeat one).
    mutable std::unordered_map<int32_t, TFolderRec*> byId_;
    // record -> its position when last looked at; checked on each use and built again when a change
    // moved the records, so that a walk looking up every folder by id stays linear.
    mutable std::unordered_map<const TFolderRec*, int> positions_;
};

// The column entries of a folder as a layout, and back (padding bytes of the folder stay).
TColumnLayout FolderColumnsToLayout(const std::array<TFolderColumn, kFolderColumnSlots>& columns);
void LayoutToFolderColumns(const TColumnLayout& layout, std::array<TFolderColumn, kFolderColumnSlots>& columns);

// Id of the "Lost&Found" folder under the root (the first folder without a parent, whatever its id),
// made when missing. A list without a root gets its root back first, as RepairOrphanFolders does.
int32_t GetLostFoundFolderId(TFoldersList& folders);
// A list in which no folder is without a parent gets its root back after a warning: the folder with id
// 0 (else the first folder) loses its parent, or, in a list without folders, a new "Root" is made. The
// root goes first. A folder whose id repeats one before it gets a new id (RenumberRepeatedIds). Then
// folders whose parent is missing, whose parents form a loop (their own parent included) or that are a
// second folder without a parent move under "Lost&Found" after a warning. Afterwards every folder has a
// path of parents up to the root. Linear in the number of folders, however deep the tree. Returns
// whether the root was restored or moved, any folder renumbered or any folder moved.
bool RepairOrphanFolders(TFoldersList& folders);

// The warning shown for orphans: head (with the count), up to ten names, tail.
std::string OrphansWarningText(const std::string& head, const std::vector<std::string>& names,
                               const std::string& tail);

}  // namespace nv

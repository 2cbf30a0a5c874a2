/*
 * Keeps the report profiles in memory and moves them to and from a binary file whose header is
 * handled with the stream's key cleared and whose profiles are handled under the list key. A load
 * empties the list, checks signature and version, then passes each profile read through Add, which
 * refuses repeated ids and names. Saving writes the same layout back, so the read and write
 * routines have to change together. LastID is shared by loading, adding and saving, and is where
 * the search for a new id starts.
 */
#include "analyzer/report_profiles.h"

#include <algorithm>

#include "core/base/exceptions.h"
#include "core/base/next_id.h"
#include "core/base/strings.h"
#include "core/files/damaged_list_file.h"
#include "core/files/list_file_stream.h"
#include "core/files/list_keys.h"
#include "core/settings/settings_helpers.h"

namespace nv::tessaly {

namespace {

// Puts back the stream's key however the reading or writing ends.
class TKeyGuard {
public:
    explicit TKeyGuard(TFileStreamEx& s) : s_(s), key_(s.key) {}
    ~TKeyGuard() { s_.key = key_; }
    TKeyGuard(const TKeyGuard&) = delete;
    TKeyGuard& operator=(const TKeyGuard&) = delete;

private:
    TFileStreamEx& s_;
    std::string key_;
};

// The order of the calls is the file format and differs from the order of the struct's fields:
// TargetFile comes before ParticularFile here. WriteProfile must match it step by step, or every
// later field is read from the wrong bytes.
void ReadProfile(TFileStreamEx& s, TReportProfile& p) {
    p.Name = s.ReadString();
    p.Id = s.ReadInt32();
    p.Selected = s.ReadBool();
    p.ExternalHeader = s.ReadBool();
    p.ExternalFooter = s.ReadBool();
    p.TableTemplate = s.ReadBool();
    p.HeaderFile = s.ReadString();
    p.FooterFile = s.ReadString();
    p.TableFile = s.ReadString();
    uint8_t types[5];
    s.ReadBuffer(types, 5);
    p.TestTypes = 0;
    // The lowest byte comes first: types[1] = 0x02 becomes 0x200, which is test type 9. Widening
    // to 64 bits before the shift matters because the last byte moves by 32.
    for (int i = 0; i < 5; ++i) p.TestTypes |= uint64_t{types[i]} << (8 * i);
    p.Columns = s.ReadByte();
    p.ExclusionList = s.ReadString();
    p.ChartKind = s.ReadByte();
    p.ChartWidth = s.ReadInt32();
    p.ChartHeight = s.ReadInt32();
    p.ThreeD = s.ReadBool();
    p.TargetFile = s.ReadString();
    p.ParticularFile = s.ReadBool();
    p.OverwritePrompt = s.ReadBool();
    p.ResolveMacros = s.ReadBool();
    p.Reserved1 = s.ReadString();
    p.Reserved2 = s.ReadString();
    // The reserved fields are carried through unchanged, so loading and saving a file keeps their
    // bytes.
    s.ReadBuffer(p.ReservedBytes.data(), p.ReservedBytes.size());
    s.ReadBuffer(p.ReservedWord.data(), p.ReservedWord.size());
}

void WriteProfile(TFileStreamEx& s, const TReportProfile& p) {
    s.WriteString(p.Name);
    s.WriteInt32(p.Id);
    s.WriteBool(p.Selected);
    s.WriteBool(p.ExternalHeader);
    s.WriteBool(p.ExternalFooter);
    s.WriteBool(p.TableTemplate);
    s.WriteString(p.HeaderFile);
    s.WriteString(p.FooterFile);
    s.WriteString(p.TableFile);
    uint8_t types[5];
    // The cast keeps the low 8 bits of each shift, so bits 40 and above never reach the file.
    for (int i = 0; i < 5; ++i) types[i] = static_cast<uint8_t>(p.TestTypes >> (8 * i));
    s.WriteBuffer(types, 5);
    s.WriteByte(p.Columns);
    s.WriteString(p.ExclusionList);
    s.WriteByte(p.ChartKind);
    s.WriteInt32(p.ChartWidth);
    s.WriteInt32(p.ChartHeight);
    s.WriteBool(p.ThreeD);
    s.WriteString(p.TargetFile);
    s.WriteBool(p.ParticularFile);
    s.WriteBool(p.OverwritePrompt);
    s.WriteBool(p.ResolveMacros);
    s.WriteString(p.Reserved1);
    s.WriteString(p.Reserved2);
    s.WriteBuffer(p.ReservedBytes.data(), p.ReservedBytes.size());
    s.WriteBuffer(p.ReservedWord.data(), p.ReservedWord.size());
}

}  // namespace

TReportProfile TReportProfile::NewProfile(const std::string& name) {
    TReportProfile p;
    p.Name = name;
    // Sets bits 0 to 37, one for each test type, and leaves the top two of the 40 stored bits
    // clear.
    p.TestTypes = (uint64_t{1} << 38) - 1;
    p.Columns = 0xFF;
    p.ChartKind = 0;
    p.ChartWidth = 800;
    p.ChartHeight = 600;
    p.ThreeD = true;
    return p;
}

int TReportsList::FindByID(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].Id == id) return i;
    return -1;
}

int TReportsList::IndexOfName(const std::string& name) const {
    const std::string lower = LowerAscii(name);
    for (int i = 0; i < Count(); ++i)
        if (LowerAscii(items_[static_cast<size_t>(i)].Name) == lower) return i;
    return -1;
}

int TReportsList::Add(const TReportProfile& profile, bool keepId) {
    // Both checks come before any change, so a refused profile leaves the list and LastID as they
    // were. Without keepId the profile's own id is not looked at.
    if ((keepId && FindByID(profile.Id) >= 0) || IndexOfName(profile.Name) >= 0) return -1;
    if (keepId) {
        items_.push_back(profile);
        // LastID only rises here: with LastID 4, adding id 9 makes it 9, while adding id 2 leaves
        // it at 4.
        LastID = std::max(LastID, profile.Id);
    } else {
        const int32_t id = NextFreeId(LastID, [this](int32_t taken) { return FindByID(taken) >= 0; });
        items_.push_back(profile);
        // Only the stored copy gets the new id; a caller finds it through the returned index.
        items_.back().Id = id;
    }
    return Count() - 1;
}

// The index must be within 0 .. Count() - 1. Later profiles move down by one, so indexes and
// references held to them no longer fit.
void TReportsList::Delete(int index) { items_.erase(items_.begin() + index); }

void TReportsList::Clear() { items_.clear(); }

TReportsLoad TReportsList::LoadFromFile(const std::string& fileName) {
    TFileStreamEx stream(fileName, TFileStreamEx::fmOpenRead);
    // The profiles before the damage stay; the first save over the file keeps its bytes aside.
    TReportsLoad load;
    load.Note = LoadListFile(
        fileName, [&] { return LoadFromStream(stream); },
        [&] { return frame_.ReadInPart(Count(), stream.Size(), loadStart_); }, [&] { return Count(); });
    load.RepeatsOnly = repeatsOnly_;
    return load;
}

bool TReportsList::LoadFromStream(TFileStreamEx& s) {
    TKeyGuard guard(s);
    Clear();
    // Reset before the header is checked, so that a load failing there is not described by the
    // values of the previous one.
    frame_ = TListFrame{};
    repeatsOnly_ = false;
    loadStart_ = s.Position();
    s.key.clear();
    if (s.ReadString() != kReportListSignature) throw EInOutError("File is corrupt, or is not a report profile file");
    const uint16_t version = s.ReadWord();
    if (version < 5 || version > 7) throw EInOutError("Unsupported file version, please the download latest version of Norvane");
    const int32_t count = s.ReadInt32();
    // Versions 5 and 6 hold no last id: LastID then keeps its earlier value, and Add raises it
    // where a profile's id is higher.
    if (version > 6) LastID = s.ReadInt32();
    s.key = kQuickReportListKey;
    bool whole = true;
    const bool agrees = frame_.Read(s, count, true, [&] {
        TReportProfile p;
        ReadProfile(s, p);
        if (Add(p, true) < 0) {
            // A duplicate id or name is dropped: the file was repaired, not read whole.
            whole = false;
            frame_.Repeated();
        }
        // A dropped repeat also counts as read, since its bytes are consumed and the stream stands
        // at the next profile.
        return true;
    });
    // Profiles still missing when the file ends are a file that cannot be loaded; bytes after the counted
    // profiles, or a count below 0, leave the profiles read in use, with the load's note.
    if (frame_.Missing())
        throw EInOutError("Cannot read list of report profiles. File may be corrupt");
    repeatsOnly_ = agrees && !whole;
    return agrees && whole;
}

void TReportsList::SaveToFile(const std::string& fileName) const {
    // Made before the stream opens the file for writing, and told of the save only after Commit;
    // an exception on the way skips Saved.
    TListFileSave save(fileName);
    TFileStreamEx stream(fileName, TFileStreamEx::fmCreate);
    SaveToStream(stream);
    stream.Commit();
    save.Saved(Count());
}

// Always writes the current version with LastID, so a list loaded from a version 5 or 6 file is
// saved as version 7.
void TReportsList::SaveToStream(TFileStreamEx& s) const {
    TKeyGuard guard(s);
    s.key.clear();
    s.WriteString(kReportListSignature);
    s.WriteWord(kReportListVersion);
    s.WriteInt32(Count());
    s.WriteInt32(LastID);
    s.key = kQuickReportListKey;
    for (const auto& p : items_) WriteProfile(s, p);
}

TReportsList& ReportProfiles() {
    static TReportsList list;
    return list;
}

std::string ReportProfilesPath() { return ProgramFolder() + "qlrep.lst"; }

}  // namespace nv::tessaly

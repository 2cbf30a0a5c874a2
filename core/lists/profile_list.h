#pragma once
// The frame shared by the profile list files (signature, version, count, optional last id, records)
// and the in-memory list of records with integer ids and names unique ignoring ASCII case. Each list
// adds only its record layout and its file format description.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/next_id.h"
#include "core/files/damaged_list_file.h"
#include "core/files/list_file_stream.h"

namespace nv {

struct TListFileFormat {
    std::string signature;         // written plain before the key is set; empty: the file has none
    uint16_t currentVersion = 7;
    uint16_t lowestVersion = 5;
    uint16_t lastIdFromVersion = 0;  // versions at or above it carry LastID; 0: never
    std::string key;                 // XOR key of the records
    std::string wrongSignatureText;
    std::string versionText = "Unsupported file version, please download the latest version of Norvane";
    std::string tooFewRecordsText;   // empty: a file that ends early keeps what was read, silently
    bool passwords = false;          // the file holds passwords: created with mode 0600
};

// The header of a list file (signature, version, count, last id when the version carries it), read with
// the stream's current key; throws the format's wrong-signature or version text. Returns the version.
uint16_t ReadListFrameHeader(TFileStreamEx& s, const TListFileFormat& format, int32_t& count, int32_t* lastID);
void WriteListFrameHeader(TFileStreamEx& s, const TListFileFormat& format, int32_t count, int32_t lastID);

// Compares names the way every list does: ASCII A-Z folded to a-z, other bytes as they are.
bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b);

template <class Rec>
concept NamedRecord = requires(const Rec& r) { r.Name; };

// Rec needs the field `int32_t ID`, and usually `std::string Name`; a list of records without names
// (the holidays) keeps only the ids unique.
template <class Rec>
class TProfileList {
public:
    explicit TProfileList(TListFileFormat format) : format_(std::move(format)) {}
    virtual ~TProfileList() { Clear(); }
    TProfileList(const TProfileList&) = delete;
    TProfileList& operator=(const TProfileList&) = delete;

    int32_t LastID = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    Rec* Item(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

    int IndexOfID(int32_t id) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->ID == id) return static_cast<int>(i);
        return -1;
    }
    Rec* FindByID(int32_t id) const {
        const int i = IndexOfID(id);
        return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
    }
    int IndexOfName(const std::string& name) const
        requires NamedRecord<Rec>
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (SameNameIgnoringAsciiCase(items_[i]->Name, name)) return static_cast<int>(i);
        return -1;
    }
    Rec* FindByName(const std::string& name) const
        requires NamedRecord<Rec>
    {
        const int i = IndexOfName(name);
        return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
    }
    void GetNames(std::vector<std::string>& names) const
        requires NamedRecord<Rec>
    {
        names.clear();
        for (const auto& r : items_) names.push_back(r->Name);
    }

    // -1 (nothing stored) for a name already present or, with keepID, an id already present.
    int Add(const Rec& rec, bool keepID) { return Insert(Count(), rec, keepID); }
    // Like Add, but the copy is placed before index (0..Count()); returns that index or -1.
    int Insert(int index, const Rec& rec, bool keepID) {
        if constexpr (NamedRecord<Rec>) {
            if (IndexOfName(rec.Name) >= 0) return -1;
        }
        if (keepID && IndexOfID(rec.ID) >= 0) return -1;
        auto copy = std::make_unique<Rec>(rec);
        int32_t& counter = IdCounter();
        if (keepID) {
            if (counter < copy->ID) counter = copy->ID;
        } else {
            copy->ID = NextFreeId(counter, [this](int32_t id) { return IndexOfID(id) >= 0; });
        }
        if (index < 0 || index > Count()) index = Count();
        items_.insert(items_.begin() + index, std::move(copy));
        return index;
    }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    // Exchanges the records and LastID with another list of the same kind: a load into a temporary list
    // replaces the live one only when it succeeded.
    void Swap(TProfileList& other) {
        items_.swap(other.items_);
        std::swap(LastID, other.LastID);
    }
    virtual void Clear() {
        while (!items_.empty()) items_.pop_back();
    }

    // A file read only in part keeps the records before the damage, and the file is noted so that the
    // first save over it keeps its bytes aside. Records missing (the file ends, or a record cannot be
    // read, before the count) raise, the error saying what was read and what was not; a file read in
    // part without an error is noted with what was read (ReadInPartNote).
    void LoadFromFile(const std::string& fileName) {
        TFileStreamEx s(fileName, TFileStreamEx::fmOpenRead);
        LoadFromFileStream(fileName, s);
    }
    // The same over the file's stream, already open.
    void LoadFromFileStream(const std::string& fileName, TFileStreamEx& s) {
        LoadListFile(
            fileName, [&] { LoadFromStream(s); return !loadCut_; },
            [&] { return frame_.ReadInPart(Count(), s.Size(), loadStart_); }, [&] { return Count(); });
    }
    // Over a file read only in part, its bytes are kept beside it first (nothing is written when they
    // cannot be).
    void SaveToFile(const std::string& fileName) {
        TListFileSave save(fileName);
        TFileStreamEx s(fileName, TFileStreamEx::fmCreate, format_.passwords ? 0600 : 0644, format_.passwords);
        SaveToStream(s);
        s.Commit();
        save.Saved(Count());
    }

    void LoadFromStream(TFileStreamEx& s) {
        KeyRestorer restore(s);
        Clear();
        frame_ = TListFrame{};
        loadStart_ = s.Position();
        loadCut_ = false;
        int32_t count = 0;
        const uint16_t version = ReadListFrameHeader(s, format_, count, &LastID);
        s.key = format_.key;
        const bool agrees = frame_.Read(s, count, true, [&] {
            Rec rec{};
            if (format_.tooFewRecordsText.empty()) {
                // Lists without a too-few-records error stop quietly inside a cut record.
                try {
                    ReadRecord(s, rec, version);
                } catch (const EStreamUnexpectedEnd&) {
                    return false;
                }
            } else {
                ReadRecord(s, rec, version);
            }
            // A record whose name or id is already taken is dropped: the file was repaired, not read whole.
            if (Add(rec, true) < 0) {
                loadCut_ = true;
                frame_.Repeated();
            }
            return true;
        });
        if (agrees) return;
        // Only records the count announces and the file does not give fail the load. A count below the
        // records held, bytes after the counted records, or a count below 0 (whose records are those the
        // bytes hold) are read without an error: the load's note says what was read.
        if (frame_.Missing() && !format_.tooFewRecordsText.empty()) throw EInOutError(format_.tooFewRecordsText);
        loadCut_ = true;
    }

    void SaveToStream(TFileStreamEx& s) const {
        KeyRestorer restore(s);
        WriteListFrameHeader(s, format_, Count(), LastID);
        s.key = format_.key;
        for (const auto& r : items_) WriteRecord(s, *r);
    }

    const TListFileFormat& Format() const { return format_; }

protected:
    // A record reader that keeps what it could read of a cut record, or repairs what it read, says so: the
    // file was read in part.
    void NoteCutRecord() { loadCut_ = true; }
    // The counter that new ids come from: LastID, unless the kind keeps one shared by all its lists.
    virtual int32_t& IdCounter() { return LastID; }
    // Reads one record of the given file version into a zeroed record.
    virtual void ReadRecord(TFileStreamEx& s, Rec& rec, uint16_t version) = 0;
    // Writes one record in the current version.
    virtual void WriteRecord(TFileStreamEx& s, const Rec& rec) const = 0;

private:
    struct KeyRestorer {
        explicit KeyRestorer(TFileStreamEx& s) : s_(s), key_(s.key) {}
        ~KeyRestorer() { s_.key = key_; }
        TFileStreamEx& s_;
        std::string key_;
    };

    TListFileFormat format_;
    std::vector<std::unique_ptr<Rec>> items_;
    // The last load from a stream: its records held against its header, where it began, and whether it
    // was read in part without an error (a record cut quietly, a record dropped as a repeat).
    TListFrame frame_;
    int64_t loadStart_ = 0;
    bool loadCut_ = false;
};

// Before a file in an old format is converted and overwritten: with ask, the operator is asked and
// may choose where to copy it (or to have none); without (service mode), a silent copy next to it that
// never overwrites an older backup (KeepBackupCopy). A copy that cannot be made raises an input/output
// error, and the caller then leaves the file as it is.
void OfferBackupCopy(const std::string& fileName, const std::string& extension, bool ask);
// The same for a load that goes on without the conversion when the copy cannot be made: why it could
// not be made, empty when it was (or the operator chose to have none).
std::string BackupCopyRefusal(const std::string& fileName, const std::string& extension, bool ask);

// The file name with its extension (from the last dot of the last path component) replaced.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);

}  // namespace nv

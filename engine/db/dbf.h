#pragma once
// A dBase III table (.dbf, with an optional .dbt memo file) as a record-oriented dataset: open, walk
// the records in file order, append, edit, post, delete, and field values by name. The DBF log, the DBF
// report, the log viewer and tessaly all read and write their tables through it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "engine/db/dbf_file.h"

namespace nv {

class TDbf;

// One field of the current record. Values never read as null: an empty number reads 0, an empty date
// 1 January 1900, an empty logical field false.
class TDbfField {
public:
    TDbfField(TDbf& dbf, int index) : dbf_(&dbf), index_(index) {}

    const std::string& FieldName() const;
    TFieldType DataType() const;
    int Size() const;  // width in the file

    std::string AsString() const;
    int64_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;  // 0 when the stored date cannot be formed
    // The memo's text for memo fields; the field text otherwise.
    std::string AsMemo() const { return AsString(); }

    // Setting needs the dataset in edit or insert state. A text is cut to the field's width; a number
    // whose text is still too long raises EFieldToLongError and leaves the field as it was.
    void SetAsString(const std::string& v);
    void SetAsInteger(int64_t v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(TDateTime v);
    void Clear();  // back to blanks

private:
    TDbf* dbf_;
    int index_;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDbf {
public:
    TDbf() = default;
    ~TDbf();
    TDbf(const TDbf&) = delete;
    TDbf& operator=(const TDbf&) = delete;

    std::string FileName;
    bool ReadOnly = false;
    bool ShowDeleted = false;
    bool Filtered = false;
    std::function<bool(TDbf&)> OnFilterRecord;  // true accepts the current record
    std::vector<TFieldDef> FieldDefs;            // set before CreateTable; filled by Open

    void AddFieldDef(const std::string& name, TFieldType type, int size = 0) {
        FieldDefs.push_back({name, type, size});
    }

    // Creates the table from FieldDefs (replacing an existing file) and an empty memo file beside it;
    // the dataset stays closed. With keepBelow above 0, a table file of fewer bytes than that (but some) found
    // under its lock is one another writer made meanwhile: nothing is done and the answer is false.
    bool CreateTable(int64_t keepBelow = 0);
    void Open();
    void Close();
    // For a writer that keeps the table open and lets other writers in between its records: Unlock
    // releases the table and its memo file; TryLock takes the table again (false while another writer
    // holds it) and reads the record count others may have changed; FlushHeader writes the header now.
    // Closing an unlocked table leaves the header on disk as it stands.
    void Unlock();
    bool TryLock();
    void FlushHeader();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState State() const { return state_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int64_t RecNo() const { return (current_ < 0 ? 0 : current_) + 1; }
    int64_t RecordCount() const;
    // Bookmarks are record numbers (0-based positions in the file).
    int64_t GetBookmark() const { return current_; }
    void GotoBookmark(int64_t bookmark);
    // The current record's deletion mark is not a blank.
    bool IsDeleted() const { return !buffer_.empty() && buffer_[0] != ' '; }

    void Append();
    void Insert() { Append(); }  // records are not ordered: an insert lands at the end too
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    int FieldCount() const { return int(file_.Fields().size()); }
    TDbfField Fields(int index);
    TDbfField FieldByName(const std::string& name);  // raises when missing
    int FindField(const std::string& name) const;    // -1 when missing

    const TDbfFile& TableFile() const { return file_; }

private:
    friend class TDbfField;

    void RequireActive() const;
    bool Visible();  // the buffer holds a record the walk shows
    // Moves from record `from` in direction step (+1/-1) to the first visible record; false when none.
    bool Seek(int64_t from, int step);
    void ReadCurrent();
    void ClearBuffer();
    std::string FieldText(int index) const;
    void SetFieldText(int index, const std::string& text);
    void RequireEditing() const;

    TDbfFile file_;
    std::unique_ptr<TDbtFile> memo_;
    TDataSetState state_ = TDataSetState::dsInactive;
    int64_t current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    std::string buffer_;
    std::string saved_;                  // the record before Edit/Append, for Cancel
    std::map<int, std::string> memos_;   // memo texts set since Edit/Append, stored at Post
};

}  // namespace nv

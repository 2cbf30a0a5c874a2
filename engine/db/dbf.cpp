/*
 * Gives cursor-style access to a table of fixed-length text records, with long texts kept in a
 * memo file beside it. One record at a time sits in buffer_, and TDbfField objects convert slices
 * of that buffer to and from typed values. Edit and Append save the buffer and open it for
 * changes, Post writes it to the file, and Cancel puts the saved copy back. Changed memo texts
 * wait in memos_ until Post, which stores them first because the record holds their block numbers.
 * First, Last, Next and Prior post a pending change before they move.
 */
#include "engine/db/dbf.h"

#include "core/base/strings.h"
#include "core/settings/settings_helpers.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace nv {

namespace fs = std::filesystem;

namespace {

// Replaces the last extension, so "data.dbf" gives "data.dbt". Creating and opening both use it,
// which keeps the pair of names in step.
std::string MemoFileName(const std::string& tableName) {
    return fs::path(tableName).replace_extension(".dbt").string();
}

// Cuts text to at most width bytes without splitting a UTF-8 character.
std::string CutToWidth(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    // Looks at the first byte to be dropped and steps back while it is a continuation byte. For
    // "aé" (61 C3 A9) and width 2, A9 moves n to 1, where C3 starts a character, so "a" remains.
    size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// The whole trimmed text must be a number. On false, out may still hold a partial value ("12x"
// leaves 12), so callers must go by the return value.
bool ParseInt64(const std::string& text, int64_t& out) {
    const std::string t = Trim(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars does not accept a leading plus sign.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return b != e && ec == std::errc() && p == e;
}

// Expects a point as the decimal separator whatever the locale. It also accepts "inf" and "nan",
// so success does not mean the value is finite.
bool ParseDouble(const std::string& text, double& out) {
    const std::string t = Trim(text);
    const char* b = t.data();
    const char* e = t.data() + t.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return b != e && ec == std::errc() && p == e;
}

int ParseDigits(const std::string& text, bool& ok) {
    int64_t v = 0;
    ok = ParseInt64(text, v) && v >= 0 && v <= 9999;
    return ok ? int(v) : 0;
}

bool IsNumeric(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint ||
           t == TFieldType::ftFloat;
}

}  // namespace

// ---- TDbf ----

TDbf::~TDbf() {
    try {
        // Close cancels an unposted edit or insert, so changes meant to be kept need a Post before
        // the object is destroyed.
        Close();
    } catch (...) {
        // A destructor cannot report; Close() called by the owner does.
    }
}

bool TDbf::CreateTable(int64_t keepBelow) {
    if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
    // The table goes exactly where it was asked for: a table that cannot be made there must fail,
    // not quietly open a same-named file somewhere else.
    TDbfFile table;
    // Leaving here on false keeps a memo file that already lies beside the table untouched. On
    // success the dataset is still closed and needs Open.
    if (!table.Create(FileName, FieldDefs, keepBelow)) return false;
    table.Close();
    TDbtFile memo;
    memo.Create(MemoFileName(FileName));
    memo.Close();
    return true;
}

void TDbf::Open() {
    if (Active()) return;
    std::string name = FileName;
    std::error_code ec;
    if (!fs::exists(name, ec)) {
        // A missing table is looked for once more in the program folder under its bare file name.
        // FileName itself keeps the path that was asked for.
        const std::string alt = (fs::path(ProgramFolder()) / fs::path(name).filename()).string();
        if (fs::path(name).has_filename() && fs::exists(alt, ec)) name = alt;
        else throw EDatabaseError("Open: Table file not found : " + FileName);
    }
    file_.Open(name, ReadOnly);
    memo_.reset();
    const std::string memoName = MemoFileName(name);
    // The memo file is optional. Without it memo fields read as empty, and Post throws if a memo
    // was changed.
    if (fs::exists(memoName, ec)) {
        try {
            auto memo = std::make_unique<TDbtFile>();
            memo->Open(memoName, ReadOnly, file_.Version() == 3 || file_.Version() == 0x83);
            memo_ = std::move(memo);
        } catch (...) {
            // The table is already open at this point. Closing it lets a failed Open leave no
            // half-open dataset, as state_ has not changed yet.
            file_.CloseFile();
            throw;
        }
    }
    // From here FieldDefs describes the file's real structure, replacing whatever the caller had
    // set.
    FieldDefs.clear();
    for (const TDbfFieldInfo& f : file_.Fields()) FieldDefs.push_back({f.Name, f.FieldType, f.Width});
    // Must precede First, which refuses a closed dataset.
    state_ = TDataSetState::dsBrowse;
    First();
}

void TDbf::Close() {
    if (!Active()) return;
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Cancel();
    // Set before the files are closed, so the dataset counts as inactive even if closing one of
    // them throws.
    state_ = TDataSetState::dsInactive;
    current_ = -1;
    eof_ = bof_ = true;
    if (memo_) memo_->Close();
    memo_.reset();
    file_.Close();
}

void TDbf::Unlock() {
    if (!Active()) return;
    file_.UnlockFile();
    if (memo_) memo_->UnlockFile();
}

bool TDbf::TryLock() {
    RequireActive();
    if (file_.Locked()) return true;
    if (!file_.TryLockFile()) return false;
    // Other users may have appended records before the lock was obtained, so the count is read
    // again. A lock already held returns earlier and skips this.
    file_.ReloadRecordCount();
    return true;
}

void TDbf::FlushHeader() {
    RequireActive();
    if (!ReadOnly) file_.FlushHeader();
}

void TDbf::RequireActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDbf::RequireEditing() const {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError("Dataset not in edit or insert mode");
}

// Counts physical records, including those that are marked deleted or filtered out, so it can
// exceed the number that navigation visits.
int64_t TDbf::RecordCount() const { return Active() ? file_.RecordCount() : 0; }

// A blank first byte means "not deleted", so an all-space buffer is also a valid new record.
void TDbf::ClearBuffer() { buffer_.assign(size_t(file_.RecordLength()), ' '); }

// Judges the record now in buffer_, so it must be loaded first. The filter handler reads its
// fields through this same dataset.
bool TDbf::Visible() {
    if (buffer_.empty()) return false;
    if (buffer_[0] != ' ' && !ShowDeleted) return false;
    if (Filtered && OnFilterRecord && !OnFilterRecord(*this)) return false;
    return true;
}

// Loads records from the given index in the given direction until one is visible. With 2 current
// and 3 and 4 deleted, Seek(3, +1) tries both, returns to 2 and gives false.
bool TDbf::Seek(int64_t from, int step) {
    const int64_t oldCurrent = current_;
    for (int64_t i = from; i >= 0 && i < file_.RecordCount(); i += step) {
        if (!file_.ReadRecord(i, buffer_)) break;
        current_ = i;
        if (Visible()) return true;
    }
    // The failed search has overwritten the buffer, so both the position and the record contents
    // are restored.
    current_ = oldCurrent;
    ReadCurrent();
    return false;
}

void TDbf::ReadCurrent() {
    if (current_ < 0 || !file_.ReadRecord(current_, buffer_)) ClearBuffer();
}

void TDbf::First() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) Post();
    // Forgetting the old position keeps a failed Seek from returning to it. An empty or fully
    // hidden table ends with bof_ and eof_ both true.
    current_ = -1;
    bof_ = true;
    eof_ = !Seek(0, +1);
    if (eof_) current_ = -1, ClearBuffer();
}

void TDbf::Last() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) Post();
    current_ = -1;
    eof_ = true;
    bof_ = !Seek(file_.RecordCount() - 1, -1);
    if (bof_) current_ = -1, ClearBuffer();
}

// When nothing visible follows, the cursor stays on the last record and only eof_ changes. A loop
// that tests eof_ after each Next therefore handles that record exactly once.
void TDbf::Next() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) Post();
    if (eof_) return;
    if (Seek(current_ + 1, +1)) bof_ = false;
    else eof_ = true;
}

void TDbf::Prior() {
    RequireActive();
    if (state_ != TDataSetState::dsBrowse) Post();
    if (bof_) return;
    if (Seek(current_ - 1, -1)) eof_ = false;
    else bof_ = true;
}

// A bookmark is the zero-based physical record number. Landing on a hidden record is an error, and
// the former position is reloaded before the throw.
void TDbf::GotoBookmark(int64_t bookmark) {
    RequireActive();
    if (bookmark < 0 || bookmark >= file_.RecordCount())
        throw EDatabaseError("Bookmark " + std::to_string(bookmark) + " not found");
    const int64_t old = current_;
    current_ = bookmark;
    ReadCurrent();
    if (!Visible()) {
        current_ = old;
        ReadCurrent();
        throw EDatabaseError("GetRecord: Invalid record");
    }
    eof_ = bof_ = false;
}

void TDbf::Append() {
    RequireActive();
    if (ReadOnly) throw EDatabaseError("Cannot modify a read-only dataset");
    if (state_ != TDataSetState::dsBrowse) Post();
    // Taken after the Post above, so Cancel returns to the record as it was stored. current_ does
    // not move until the new record is posted.
    saved_ = buffer_;
    ClearBuffer();
    memos_.clear();
    state_ = TDataSetState::dsInsert;
}

void TDbf::Edit() {
    RequireActive();
    if (ReadOnly) throw EDatabaseError("Cannot modify a read-only dataset");
    // A repeated Edit must not replace saved_ with half-changed data, or Cancel could no longer
    // undo the first changes.
    if (state_ != TDataSetState::dsBrowse) return;
    // With no current record there is nothing to edit, so the call becomes an insert.
    if (current_ < 0) {
        Append();
        return;
    }
    saved_ = buffer_;
    memos_.clear();
    state_ = TDataSetState::dsEdit;
}

// A failure while writing leaves the state at edit or insert, because it changes only at the end.
// The caller can then post again or cancel.
void TDbf::Post() {
    RequireActive();
    if (state_ == TDataSetState::dsBrowse) return;
    RequireEditing();
    for (const auto& [index, text] : memos_) {
        const TDbfFieldInfo& f = file_.Fields()[size_t(index)];
        if (!memo_) throw EDatabaseError("Memo file not found : " + MemoFileName(file_.Path()));
        int64_t oldBlock = 0;
        // A blank or unreadable block number counts as 0, which this class treats as "no memo".
        if (!ParseInt64(FieldText(index), oldBlock) || oldBlock < 0) oldBlock = 0;
        const uint32_t block = memo_->WriteMemo(uint32_t(oldBlock), text);
        std::string t = block ? std::to_string(block) : std::string();
        // The number is right-aligned to the full field width: block 12 in a width of 10 becomes
        // eight spaces and "12". Later field offsets stay valid.
        buffer_.replace(size_t(f.Offset), size_t(f.Width), std::string(size_t(f.Width) - t.size(), ' ') + t);
    }
    memos_.clear();
    if (state_ == TDataSetState::dsInsert) {
        // The new record goes to the end of the file and becomes the current one.
        current_ = file_.AppendRecord(buffer_);
    } else {
        file_.WriteRecord(current_, buffer_);
    }
    state_ = TDataSetState::dsBrowse;
    eof_ = bof_ = false;
}

void TDbf::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    buffer_ = saved_;
    memos_.clear();
    state_ = TDataSetState::dsBrowse;
}

// Marks the record and leaves it in the file. During an insert it merely drops the unsaved record.
void TDbf::Delete() {
    RequireActive();
    if (ReadOnly) throw EDatabaseError("Cannot modify a read-only dataset");
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsEdit) Cancel();
    if (current_ < 0) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    buffer_[0] = '*';
    file_.WriteRecord(current_, buffer_);
    // With ShowDeleted set the marked record can still be visible, and then the cursor stays on
    // it.
    if (Visible()) return;
    if (Seek(current_ + 1, +1)) return;
    // No visible record follows, so the previous one becomes current. Deleting the last of records
    // 0 to 2 lands on 1 with eof_ set.
    if (Seek(current_ - 1, -1)) {
        eof_ = true;
        return;
    }
    current_ = -1;
    ClearBuffer();
    eof_ = bof_ = true;
}

// Ignores case and returns the first match, or -1.
int TDbf::FindField(const std::string& name) const {
    const auto& fields = file_.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (strcasecmp(fields[i].Name.c_str(), name.c_str()) == 0) return int(i);
    }
    return -1;
}

// The returned object holds no value of its own. It reads the buffer when asked, so it follows the
// cursor and must not outlive the dataset.
TDbfField TDbf::Fields(int index) {
    RequireActive();
    if (index < 0 || index >= FieldCount()) throw EDatabaseError("Field index out of range");
    return TDbfField(*this, index);
}

TDbfField TDbf::FieldByName(const std::string& name) {
    RequireActive();
    const int i = FindField(name);
    if (i < 0) throw EDatabaseError("Field '" + name + "' not found");
    return TDbfField(*this, i);
}

std::string TDbf::FieldText(int index) const {
    const TDbfFieldInfo& f = file_.Fields()[size_t(index)];
    if (buffer_.size() < size_t(f.Offset + f.Width)) return {};
    return buffer_.substr(size_t(f.Offset), size_t(f.Width));
}

// The text must be exactly as wide as the field, since a different length would shift every later
// field in the record.
void TDbf::SetFieldText(int index, const std::string& text) {
    RequireEditing();
    const TDbfFieldInfo& f = file_.Fields()[size_t(index)];
    buffer_.replace(size_t(f.Offset), size_t(f.Width), text);
}

// ---- TDbfField ----

namespace {

// The right-aligned text of a number, refused when it does not fit.
std::string RightAligned(const std::string& text, int width) {
    // Numbers are refused rather than cut, because losing digits would change the value. "123" in
    // width 6 gets three leading spaces.
    if (text.size() > size_t(width))
        throw EFieldToLongError("Field too long :" + std::to_string(text.size()) + " (must be between 1 and " +
                                std::to_string(width) + ").");
    return std::string(size_t(width) - text.size(), ' ') + text;
}

std::string FixedPoint(double v, int decimals) {
    // Large enough for the greatest double, which has 309 digits before the point, plus a sign and
    // the decimals of a usual field.
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "*";
    return std::string(buf, p);
}

}  // namespace

const std::string& TDbfField::FieldName() const { return dbf_->file_.Fields()[size_t(index_)].Name; }
TFieldType TDbfField::DataType() const { return dbf_->file_.Fields()[size_t(index_)].FieldType; }
int TDbfField::Size() const { return dbf_->file_.Fields()[size_t(index_)].Width; }

int64_t TDbfField::AsInteger() const {
    switch (DataType()) {
        case TFieldType::ftFloat: {
            // A value read from the table may be anything; one outside the integer range (or not a
            // number at all) reads as 0, as a field that does not parse does.
            const double v = std::round(AsFloat());
            // Casting a double beyond about 9.22e18 is undefined, so the limits lie just inside
            // that. NaN fails both comparisons.
            return v > -9.2e18 && v < 9.2e18 ? static_cast<int64_t>(v) : 0;
        }
        case TFieldType::ftBoolean: return AsBoolean() ? 1 : 0;
        default: {
            int64_t v = 0;
            return ParseInt64(dbf_->FieldText(index_), v) ? v : 0;
        }
    }
}

double TDbfField::AsFloat() const {
    double v = 0;
    return ParseDouble(dbf_->FieldText(index_), v) ? v : 0.0;
}

bool TDbfField::AsBoolean() const {
    const std::string t = dbf_->FieldText(index_);
    // Only a capital T is true, the letter SetAsBoolean writes. A blank field reads as false.
    return !t.empty() && t[0] == 'T';
}

// Reads YYYYMMDD and replaces each unusable part separately. A blank field becomes 1 January 1900,
// and "20240010" becomes 10 January 2024. The added spaces keep substr within range for short
// fields.
TDateTime TDbfField::AsDateTime() const {
    const std::string t = dbf_->FieldText(index_) + std::string(8, ' ');
    bool ok = false;
    int y = ParseDigits(t.substr(0, 4), ok);
    if (!ok || y < 1900 || y > 2100) y = 1900;
    int m = ParseDigits(t.substr(4, 2), ok);
    if (!ok || m == 0) m = 1;
    int d = ParseDigits(t.substr(6, 2), ok);
    if (!ok || d == 0) d = 1;
    TDateTime out = 0;
    return TryEncodeDate(y, m, d, out) ? out : 0.0;
}

std::string TDbfField::AsString() const {
    switch (DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: return std::to_string(AsInteger());
        case TFieldType::ftFloat: {
            char buf[64];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, AsFloat());
            // Gives the shortest digits that read back as the same double, so stored trailing
            // zeros vanish: "1.50" yields 1.5.
            std::string s(buf, ec == std::errc() ? p : buf);
            const char sep = FormatSettings()->DecimalSeparator;
            std::replace(s.begin(), s.end(), '.', sep);
            return s;
        }
        case TFieldType::ftBoolean: return AsBoolean() ? "True" : "False";
        case TFieldType::ftDate: {
            const TDateTime dt = AsDateTime();
            // Zero means the parts form no real date, such as 30 February.
            return dt == 0 ? std::string() : DateToStr(dt);
        }
        case TFieldType::ftMemo: {
            // An unposted memo text exists only here, so it takes precedence over the one in the
            // file.
            auto pending = dbf_->memos_.find(index_);
            if (pending != dbf_->memos_.end()) return pending->second;
            int64_t block = 0;
            if (!dbf_->memo_ || !ParseInt64(dbf_->FieldText(index_), block) || block <= 0 || block > UINT32_MAX)
                return {};
            return dbf_->memo_->ReadMemo(uint32_t(block));
        }
        default: return Trim(dbf_->FieldText(index_));
    }
}

void TDbfField::SetAsString(const std::string& v) {
    dbf_->RequireEditing();
    switch (DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: {
            if (Trim(v).empty()) return Clear();
            int64_t n = 0;
            if (!ParseInt64(v, n)) throw EConvertError("'" + v + "' is not a valid integer value");
            return SetAsInteger(n);
        }
        case TFieldType::ftFloat: {
            if (Trim(v).empty()) return Clear();
            std::string t = v;
            // Undoes the separator change made by AsString. With a comma as separator, both "1,5"
            // and "1.5" are accepted.
            std::replace(t.begin(), t.end(), FormatSettings()->DecimalSeparator, '.');
            double d = 0;
            if (!ParseDouble(t, d)) throw EConvertError("'" + v + "' is not a valid floating point value");
            return SetAsFloat(d);
        }
        case TFieldType::ftBoolean: {
            const std::string t = Trim(v);
            if (t.empty()) return Clear();
            // The first letter decides: "yes" stores T and "no" stores F, while "1" throws.
            const char c = char(std::toupper(static_cast<unsigned char>(t[0])));
            if (c == 'T' || c == 'Y') return SetAsBoolean(true);
            if (c == 'F' || c == 'N') return SetAsBoolean(false);
            throw EConvertError("'" + v + "' is not a valid boolean value");
        }
        case TFieldType::ftDate:
            if (Trim(v).empty()) return Clear();
            return SetAsDateTime(StrToDate(v));
        // Nothing reaches the memo file until Post, so Cancel can simply discard the text.
        case TFieldType::ftMemo: dbf_->memos_[index_] = v; return;
        default: {
            // Text that is too long is cut silently, unlike numbers. Shorter text is left-aligned
            // and padded to the full width.
            const std::string cut = CutToWidth(v, size_t(Size()));
            dbf_->SetFieldText(index_, cut + std::string(size_t(Size()) - cut.size(), ' '));
        }
    }
}

void TDbfField::SetAsInteger(int64_t v) {
    dbf_->RequireEditing();
    if (DataType() == TFieldType::ftFloat) return SetAsFloat(double(v));
    // Cannot loop back here, as SetAsString calls SetAsInteger just for the integer types.
    if (!IsNumeric(DataType())) return SetAsString(std::to_string(v));
    dbf_->SetFieldText(index_, RightAligned(std::to_string(v), Size()));
}

void TDbfField::SetAsFloat(double v) {
    dbf_->RequireEditing();
    if (!IsNumeric(DataType())) return SetAsString(FixedPoint(v, 4));
    // Integer fields take no decimals, so 2.7 is stored as 3. A float field of width 8 with 2
    // decimals stores 3.14159 as four spaces and "3.14".
    const int decimals = DataType() == TFieldType::ftFloat ? dbf_->file_.Fields()[size_t(index_)].Decimals : 0;
    if (!std::isfinite(v)) throw EConvertError("Invalid floating point value");
    dbf_->SetFieldText(index_, RightAligned(FixedPoint(v, decimals), Size()));
}

void TDbfField::SetAsBoolean(bool v) {
    dbf_->RequireEditing();
    if (DataType() != TFieldType::ftBoolean) return SetAsString(v ? "True" : "False");
    dbf_->SetFieldText(index_, v ? "T" : "F");
}

void TDbfField::SetAsDateTime(TDateTime v) {
    dbf_->RequireEditing();
    if (DataType() != TFieldType::ftDate) return SetAsString(DateToStr(v));
    int y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    // The date takes eight digits, for example "20240305", and a narrower field throws.
    dbf_->SetFieldText(index_, RightAligned(buf, Size()));
}

void TDbfField::Clear() {
    dbf_->RequireEditing();
    // The empty pending entry makes AsString return an empty text before Post. Blanking the block
    // number below then makes Post pass 0 as the old block.
    if (DataType() == TFieldType::ftMemo) dbf_->memos_[index_].clear();
    dbf_->SetFieldText(index_, std::string(size_t(Size()), ' '));
}

}  // namespace nv

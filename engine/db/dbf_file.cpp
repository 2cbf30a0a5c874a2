/*
 * Reads and writes dBase tables and their memo files at byte level, through a paged file that
 * turns a record or block number into an offset and holds an advisory lock while writing. A table
 * is created or opened first, which fixes the header length, the record length and the paging that
 * record reads and writes rely on. Appending grows the file and the count in memory, while the
 * count in the header reaches the disk only when the header is flushed or the table closed. Memo
 * texts live in numbered blocks, and the number returned by a write is what the caller must keep
 * to find the text again.
 */
#include "engine/db/dbf_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/prompt.h"

namespace nv {

namespace {

// Closes the list of field descriptors in the table header.
constexpr char kEndOfDescriptors = 13;
// Follows the last record of a table; two in a row end a memo in the dBase III layout.
constexpr char kEndOfFile = 26;
constexpr uint8_t kLanguageByte = 88;
// With one-byte widths, 255 fields give a record of at most 255 * 255 + 1 = 65026 bytes, which
// still fits the two-byte record length in the header.
constexpr int kMaxFields = 255;

// Puts the number together byte by byte, so the result does not depend on the byte order or
// alignment of the host.
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Reads errno, so it has to run before any other system call, such as the close on a failure path,
// can change it.
std::string SysError(const std::string& what, const std::string& path) {
    return what + " \"" + path + "\". " + std::strerror(errno);
}

// The descriptor (letter, width, decimals) a field definition is stored as.
void DescriptorOf(const TFieldDef& def, char& type, int& width, int& decimals) {
    decimals = 0;
    switch (def.DataType) {
        case TFieldType::ftString: type = 'C', width = def.Size; break;
        case TFieldType::ftSmallint: type = 'N', width = 6; break;
        case TFieldType::ftInteger: type = 'N', width = 11; break;
        case TFieldType::ftLargeint: type = 'N', width = 20; break;
        case TFieldType::ftFloat: type = 'N', width = 20, decimals = 4; break;
        case TFieldType::ftBoolean: type = 'L', width = 1; break;
        case TFieldType::ftDate: type = 'D', width = 8; break;
        case TFieldType::ftMemo: type = 'M', width = 10; break;
        // Create gets here before it touches the file, so an unsupported type leaves an existing
        // table as it was.
        default: throw EDatabaseError("InitFieldsDefs: Unsupported field type");
    }
}

}  // namespace

// ---- TPagedFile ----

TPagedFile::~TPagedFile() { CloseFile(); }

void TPagedFile::OpenFile(const std::string& path, bool readOnly) {
    CloseFile();
    // A table is a regular file: a FIFO or a device in its place is refused, not waited on or read.
    int fd = OpenRegularFile(path, readOnly ? O_RDONLY : O_RDWR);
    if (fd < 0) throw EInOutError(SysError("Cannot open file", path));
    // Only writers lock, and without waiting: a second writer fails at once, while a read-only
    // open succeeds beside a writer.
    if (!readOnly && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The message is built before the close, which could overwrite errno.
        const std::string msg = SysError("Cannot open file", path);
        ::close(fd);
        throw EInOutError(msg);
    }
    fd_ = fd, readOnly_ = readOnly, locked_ = !readOnly, path_ = path;
}

bool TPagedFile::CreateFile(const std::string& path, int64_t keepBelow) {
    CloseFile();
    // Take the lock before emptying, so a table another writer has open is not cut under it.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw EInOutError(SysError("Cannot create file", path));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string msg = SysError("Cannot create file", path);
        ::close(fd);
        throw EInOutError(msg);
    }
    // Looked at under the lock: another writer may have made the file since the caller decided to.
    struct stat st {};
    // With keepBelow 0 no size can pass this test and the file is always emptied. With keepBelow
    // 100, a file of 65 bytes is kept, one of 0 or 100 bytes is emptied.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < keepBelow) {
        ::close(fd);
        return false;
    }
    if (::ftruncate(fd, 0) != 0) {
        const std::string msg = SysError("Cannot create file", path);
        ::close(fd);
        throw EInOutError(msg);
    }
    fd_ = fd, readOnly_ = false, locked_ = true, path_ = path;
    return true;
}

// Writes nothing to the file: the header and the end mark have to be written before this, as
// TDbfFile::Close does.
void TPagedFile::CloseFile() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    fd_ = -1;
    locked_ = false;
}

// The descriptor stays open, so reading goes on and TryLockFile can take the lock again later.
void TPagedFile::UnlockFile() {
    if (fd_ >= 0 && locked_) ::flock(fd_, LOCK_UN);
    locked_ = false;
}

// Takes the lock only. What was read from the file earlier may be stale by then, so a table has to
// call ReloadRecordCount before it relies on its count.
bool TPagedFile::TryLockFile() {
    if (fd_ < 0 || readOnly_) return false;
    if (!locked_) locked_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return locked_;
}

// Both values are 0 when no file is open or its status cannot be read.
void TPagedFile::Identity(uint64_t& device, uint64_t& inode) const {
    struct stat st {};
    device = inode = 0;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) device = st.st_dev, inode = st.st_ino;
}

int64_t TPagedFile::FileSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

// Counts whole pages only; the division drops a partial page or an end mark after the last one. A
// file shorter than its header counts as 0.
int64_t TPagedFile::PageCount() const {
    const int64_t n = (FileSize() - offset_) / pageSize_;
    return n < 0 ? 0 : n;
}

// Goes on after short reads and interrupted calls, so a result below n means the end of the file
// was reached; errors raise.
size_t TPagedFile::ReadAt(int64_t pos, char* buf, size_t n) const {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, buf + done, n - done, pos + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EInOutError(SysError("Cannot read file", path_));
        if (r == 0) break;
        done += size_t(r);
    }
    return done;
}

void TPagedFile::WriteAt(int64_t pos, const char* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd_, buf + done, n - done, pos + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        // A write that takes no bytes counts as a failure too, otherwise the loop could spin
        // forever.
        if (r <= 0) throw EInOutError(SysError("Cannot write file", path_));
        done += size_t(r);
    }
}

void TPagedFile::Truncate(int64_t size) {
    if (::ftruncate(fd_, size) != 0) throw EInOutError(SysError("Cannot write file", path_));
}

// True only for a complete page. The buffer must have room for pageSize_ bytes, and after a false
// its contents may be partly overwritten.
bool TPagedFile::ReadPage(int64_t i, char* buf) const {
    if (i < 0) return false;
    return ReadAt(offset_ + i * pageSize_, buf, size_t(pageSize_)) == size_t(pageSize_);
}

void TPagedFile::WritePage(int64_t i, const char* buf) { WriteAt(offset_ + i * pageSize_, buf, size_t(pageSize_)); }

// ---- TDbfFile ----

TFieldType TDbfFile::FieldTypeOf(char type, int width, int decimals) {
    // Decimals are looked at first, so N with width 4 and 2 decimals is a float, not a small
    // integer. Unknown letters are treated as text.
    switch (type) {
        case 'N':
            if (decimals > 0) return TFieldType::ftFloat;
            if (width <= 4) return TFieldType::ftSmallint;
            if (width <= 9) return TFieldType::ftInteger;
            return TFieldType::ftLargeint;
        case 'F': return TFieldType::ftFloat;
        case 'L': return TFieldType::ftBoolean;
        case 'D': return TFieldType::ftDate;
        case 'M': return TFieldType::ftMemo;
        default: return TFieldType::ftString;
    }
}

bool TDbfFile::Create(const std::string& path, const std::vector<TFieldDef>& defs, int64_t keepBelow) {
    if (defs.empty() || defs.size() > size_t(kMaxFields))
        throw EDatabaseError("Invalid Field count : " + std::to_string(defs.size()) +
                             " (must be between 1 and 255)");
    std::vector<TDbfFieldInfo> fields;
    // Field data starts at 1 because byte 0 of each record is the deletion mark.
    int offset = 1;
    for (const TFieldDef& def : defs) {
        TDbfFieldInfo f;
        DescriptorOf(def, f.Type, f.Width, f.Decimals);
        // A text field defined without a size has width 0 and is refused here.
        if (f.Width < 1 || f.Width > 254)
            throw EDatabaseError("Invalid field size : " + std::to_string(f.Width) + " (" + def.Name + ")");
        // The name slot is 11 bytes; cutting at 10 leaves a zero byte to end the name.
        f.Name = def.Name.substr(0, 10);
        f.Offset = offset;
        // Derived from the stored letter and width just as Open does it, so the type is the same
        // before and after reopening. An ftInteger definition is stored as N with width 11 and
        // comes out as ftLargeint.
        f.FieldType = FieldTypeOf(f.Type, f.Width, f.Decimals);
        offset += f.Width;
        fields.push_back(f);
    }
    std::string desc;
    for (const TDbfFieldInfo& f : fields) {
        char d[32] = {};
        std::memcpy(d, f.Name.data(), f.Name.size());
        d[11] = f.Type;
        d[16] = char(f.Width);
        d[17] = char(f.Decimals);
        desc.append(d, sizeof d);
    }
    desc += kEndOfDescriptors;

    // All definitions have been checked by now, so a bad one raises before an existing file is
    // emptied.
    if (!CreateFile(path, keepBelow)) return false;
    std::memset(header_, 0, sizeof header_);
    // 0x83 tells other readers that a memo file belongs to the table; without it they drop the memos.
    const bool hasMemo = std::any_of(fields.begin(), fields.end(), [](const TDbfFieldInfo& f) { return f.Type == 'M'; });
    header_[0] = hasMemo ? 0x83 : 3;
    header_[29] = kLanguageByte;
    fields_ = fields;
    // Includes the closing byte: three fields give 32 + 3 * 32 + 1 = 129.
    headerLength_ = int(32 + desc.size());
    recordLength_ = offset;
    recordCount_ = 0;
    SetPaging(headerLength_, recordLength_);
    WriteHeader();
    WriteAt(32, desc.data(), desc.size());
    WriteAt(headerLength_, &kEndOfFile, 1);
    return true;
}

void TDbfFile::Open(const std::string& path, bool readOnly) {
    OpenFile(path, readOnly);
    try {
        const int64_t size = FileSize();
        if (ReadAt(0, reinterpret_cast<char*>(header_), 32) != 32)
            throw EDatabaseError("Open: Invalid table header : " + path);
        const int version = header_[0];
        headerLength_ = GetLE16(header_ + 8);
        const int hdrRecordLength = GetLE16(header_ + 10);
        const int64_t hdrCount = GetLE32(header_ + 4);

        // Descriptors.
        const bool long5 = version == 5;
        // Version 5 tables have a longer header start and 48-byte descriptors, with 32 bytes for
        // the name instead of 11.
        const int descStart = long5 ? 68 : 32;
        const int descSize = long5 ? 48 : 32;
        // The closing byte disappears in the division: a header length of 129 gives (129 - 32) /
        // 32 = 3 fields.
        const int count = headerLength_ >= descStart ? (headerLength_ - descStart) / descSize : 0;
        if (count < 1 || count > kMaxFields)
            throw EDatabaseError("Invalid Field count : " + std::to_string(count) + " (must be between 1 and 255)");
        std::string desc(size_t(count) * descSize, '\0');
        if (ReadAt(descStart, desc.data(), desc.size()) != desc.size())
            throw EDatabaseError("Open: Invalid table header : " + path);
        fields_.clear();
        int offset = 1;
        for (int i = 0; i < count; ++i) {
            const auto* d = reinterpret_cast<const uint8_t*>(desc.data()) + size_t(i) * descSize;
            TDbfFieldInfo f;
            const int nameMax = long5 ? 32 : 11;
            // A name that fills its whole slot has no zero byte and is taken at full length.
            const auto* end = std::find(d, d + nameMax, uint8_t(0));
            f.Name.assign(reinterpret_cast<const char*>(d), size_t(end - d));
            f.Type = char(long5 ? d[32] : d[11]);
            f.Width = long5 ? d[33] : d[16];
            f.Decimals = long5 ? d[34] : d[17];
            f.Offset = offset;
            f.FieldType = FieldTypeOf(f.Type, f.Width, f.Decimals);
            offset += f.Width;
            fields_.push_back(f);
        }

        // The record size decides where records lie, so it is repaired before the count is checked
        // against the file size.
        recordLength_ = offset;
        if (hdrRecordLength != recordLength_) {
            CurrentPrompt().MessageDlg("Invalid Record Size,\rRecord Size in Hdr : " + std::to_string(hdrRecordLength) +
                                           "\rExpected : " + std::to_string(recordLength_),
                                       TMsgDlgType::mtWarning, mbOK);
            // Changes the header in memory only; the file gets the new value with the next
            // WriteHeader.
            PutLE16(header_ + 10, uint16_t(recordLength_));
        }
        TakeRecordCount(hdrCount, size);
        SetPaging(headerLength_, recordLength_);
    } catch (...) {
        // CloseFile rather than Close, which would write a half-read header back over the one on
        // disk.
        CloseFile();
        throw;
    }
}

// Writes just the first 32 bytes and leaves the descriptors alone. Bytes not set here, such as the
// version and the language byte, keep the values that Create or Open put in header_.
void TDbfFile::WriteHeader() {
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    // The year is stored as an offset from 1900, so 2024 is written as 124.
    header_[1] = uint8_t(y - 1900);
    header_[2] = uint8_t(m);
    header_[3] = uint8_t(d);
    PutLE32(header_ + 4, uint32_t(recordCount_));
    PutLE16(header_ + 8, uint16_t(headerLength_));
    PutLE16(header_ + 10, uint16_t(recordLength_));
    WriteAt(0, reinterpret_cast<const char*>(header_), 32);
}

void TDbfFile::FlushHeader() { WriteHeader(); }

// The file size wins over the header. With a header of 129 bytes and records of 20, a file of 190
// bytes holds (190 - 129) / 20 = 3 records, the end mark being lost in the division. recordLength_
// is at least 1, as it includes the deletion mark.
void TDbfFile::TakeRecordCount(int64_t hdrCount, int64_t fileSize) {
    int64_t computed = (fileSize - headerLength_) / recordLength_;
    if (computed < 0) computed = 0;
    recordCount_ = hdrCount;
    if (computed != hdrCount) {
        CurrentPrompt().MessageDlg("Invalid Record Count,\rRecordCount in Hdr : " + std::to_string(hdrCount) +
                                       "\rexpected : " + std::to_string(computed),
                                   TMsgDlgType::mtWarning, mbOK);
        recordCount_ = computed;
    }
}

// Compares the header on disk with the file size, so a writer that appended and unlocked without
// FlushHeader makes the next one show the count warning. If the header cannot be read in full, the
// old count stays.
void TDbfFile::ReloadRecordCount() {
    uint8_t header[32];
    if (ReadAt(0, reinterpret_cast<char*>(header), 32) != 32) return;
    TakeRecordCount(GetLE32(header + 4), FileSize());
}

void TDbfFile::Close() {
    if (!IsOpen()) return;
    // Without the lock another writer may have added records, and writing our count and end mark
    // would damage its work.
    if (!IsReadOnly() && Locked()) {
        WriteHeader();
        const int64_t end = headerLength_ + recordCount_ * recordLength_;
        WriteAt(end, &kEndOfFile, 1);
    }
    CloseFile();
}

// Bounded by recordCount_, not by the file size; for a number out of range rec is left untouched.
bool TDbfFile::ReadRecord(int64_t i, std::string& rec) const {
    if (i < 0 || i >= recordCount_) return false;
    rec.resize(size_t(recordLength_));
    return ReadPage(i, rec.data());
}

// Takes recordLength_ bytes from rec without padding, so rec must be at least that long. It does
// not change the count; new records go through AppendRecord.
void TDbfFile::WriteRecord(int64_t i, const std::string& rec) { WritePage(i, rec.data()); }

int64_t TDbfFile::AppendRecord(const std::string& rec) {
    const int64_t i = recordCount_;
    // The record and the end-of-file mark after it in one write.
    std::string bytes = rec;
    bytes.resize(size_t(recordLength_), ' ');
    bytes += kEndOfFile;
    const int64_t end = headerLength_ + i * recordLength_;
    try {
        WriteAt(end, bytes.data(), bytes.size());
    } catch (...) {
        // A full disk may take part of the record: the table is cut back to its old end (the mark the
        // record began over put back), so that it still holds whole records only.
        try {
            // Cutting at end + 1 keeps the byte where the mark belongs, so putting it back needs
            // no new space.
            Truncate(end + 1);
            WriteAt(end, &kEndOfFile, 1);
        } catch (...) {
        }
        // Raises the original write error, even if the repair failed as well; the count has not
        // been raised yet.
        throw;
    }
    ++recordCount_;
    return i;
}

// ---- TDbtFile ----

void TDbtFile::Create(const std::string& path) {
    CreateFile(path);
    dBase3_ = true;
    blockSize_ = 512;
    // Block 0 holds the header, which also lets 0 stand for "no memo" in ReadMemo and WriteMemo.
    nextFree_ = 1;
    SetPaging(0, blockSize_);
    WriteMemoHeader();
}

void TDbtFile::WriteMemoHeader() {
    std::string h(size_t(blockSize_), '\0');
    auto* p = reinterpret_cast<uint8_t*>(h.data());
    PutLE32(p, nextFree_);
    PutLE16(p + 20, uint16_t(blockSize_));
    if (FileSize() >= blockSize_) {
        WriteAt(0, h.data(), 4);  // keep whatever else an existing header holds
        WriteAt(20, h.data() + 20, 2);
    } else {
        WriteAt(0, h.data(), h.size());
    }
}

void TDbtFile::Open(const std::string& path, bool readOnly, bool dBase3Style) {
    OpenFile(path, readOnly);
    dBase3_ = dBase3Style;
    uint8_t h[22] = {};
    // A file too short for these bytes leaves zeros, which the lines below turn into 512-byte
    // blocks and a first free block of 1.
    ReadAt(0, reinterpret_cast<char*>(h), sizeof h);
    nextFree_ = GetLE32(h);
    const int bs = GetLE16(h + 20);
    // A size that is 0 or not a multiple of 128 is replaced: 1024 is kept, 100 becomes 512.
    blockSize_ = (bs == 0 || bs % 128 != 0) ? 512 : bs;
    if (nextFree_ == 0) nextFree_ = 1;
    SetPaging(0, blockSize_);
}

std::string TDbtFile::ReadMemo(uint32_t block) const {
    if (block == 0) return {};
    const int64_t size = FileSize();
    const int64_t start = int64_t(block) * blockSize_;
    if (start >= size) return {};
    // The dBase III layout stores no length, so the text is scanned up to a zero byte or two end
    // marks. For "ab" and two marks, the first mark is added to the text and the second takes it
    // off again. As the test looks at the text gathered so far, a pair split across two blocks is
    // found too.
    if (dBase3_) {
        std::string text;
        std::string chunk(size_t(blockSize_), '\0');
        for (int64_t pos = start; pos < size; pos += blockSize_) {
            const size_t n = ReadAt(pos, chunk.data(), chunk.size());
            for (size_t i = 0; i < n; ++i) {
                const char c = chunk[i];
                if (c == '\0') return text;
                if (c == kEndOfFile && !text.empty() && text.back() == kEndOfFile) {
                    text.pop_back();
                    return text;
                }
                text += c;
            }
            if (n < chunk.size()) break;
        }
        // The file ended after a single mark, which is not part of the text.
        if (!text.empty() && text.back() == kEndOfFile) text.pop_back();
        return text;
    }
    uint8_t h[8] = {};
    if (ReadAt(start, reinterpret_cast<char*>(h), 8) != 8) return {};
    // Without this signature the block does not start a memo, and the text reads as empty.
    if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00)) return {};
    const uint32_t len = GetLE32(h + 4);
    if (len < 8) return {};
    // The stored length counts its own 8-byte head. It is limited to what the file still holds, so
    // a damaged length cannot ask for a huge buffer.
    const int64_t textLen = std::min<int64_t>(int64_t(len) - 8, size - start - 8);
    std::string text(size_t(textLen), '\0');
    text.resize(ReadAt(start + 8, text.data(), text.size()));
    return text;
}

// Rounds up, counting the two end marks or the 8-byte head. With 512-byte blocks in the dBase III
// layout, 510 characters need one block and 511 need two.
uint32_t TDbtFile::BlocksFor(size_t textLength) const {
    const size_t total = textLength + (dBase3_ ? 2 : 8);
    return uint32_t((total + size_t(blockSize_) - 1) / size_t(blockSize_));
}

// Measured from the text stored now, not from the space once given to it: a two-block memo
// overwritten by a short text counts as one block from then on.
uint32_t TDbtFile::BlocksUsed(uint32_t block) const {
    if (block == 0 || block >= nextFree_) return 0;
    return BlocksFor(ReadMemo(block).size());
}

uint32_t TDbtFile::WriteMemo(uint32_t oldBlock, const std::string& text) {
    if (text.empty()) return 0;
    const uint32_t need = BlocksFor(text.size());
    uint32_t block = oldBlock;
    // Overwrites in place if the new text fits, otherwise takes fresh blocks at the end. The old
    // blocks are not given back, as nextFree_ only grows.
    if (oldBlock == 0 || BlocksUsed(oldBlock) < need) {
        block = nextFree_;
        nextFree_ += need;
    }
    std::string data;
    if (dBase3_) {
        data = text;
        data += kEndOfFile;
        data += kEndOfFile;
    } else {
        data.resize(8);
        auto* p = reinterpret_cast<uint8_t*>(data.data());
        p[0] = 0xFF, p[1] = 0xFF, p[2] = 0x08, p[3] = 0x00;
        PutLE32(p + 4, uint32_t(text.size() + 8));
        data += text;
    }
    // Filling up whole blocks also wipes what a longer text left in them.
    data.resize(size_t(need) * size_t(blockSize_), '\0');
    WriteAt(int64_t(block) * blockSize_, data.data(), data.size());
    // Written after the text, so the header on disk never counts blocks whose text failed to be
    // written.
    WriteMemoHeader();
    return block;
}

}  // namespace nv

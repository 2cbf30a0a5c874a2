#pragma once
// The file side of dBase III tables: the .dbf table file and its .dbt memo file, both seen as files of
// fixed-size pages. The dataset that walks and edits records (TDbf) lives in engine/dbf.h.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

// Errors of a table as a dataset (missing file, bad header, bad record position, wrong state).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A value whose field text is longer than the field's width.
class EFieldToLongError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Field types of the dataset. Only ftString .. ftMemo can be stored; the rest exist so that a request for
// them is refused with the table's own message.
enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftFloat, ftBoolean, ftDate, ftMemo,
    ftTime, ftDateTime, ftCurrency, ftBlob
};

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;  // width of a string field; ignored for the other types
};

// A file read and written in pages of a fixed size that start at a given offset.
class TPagedFile {
public:
    TPagedFile() = default;
    virtual ~TPagedFile();
    TPagedFile(const TPagedFile&) = delete;
    TPagedFile& operator=(const TPagedFile&) = delete;

    // Opens an existing file. Read-write opens keep other writers out; read-only ones deny nothing. A
    // name that is no regular file raises ENotRegularFile without being read.
    void OpenFile(const std::string& path, bool readOnly);
    // Creates the file (replacing an existing one) and keeps it open read-write. With keepBelow above 0, a file
    // that holds fewer bytes than that (but some) once the lock is held is one another writer made
    // meanwhile: it is left as it is, closed, and the answer is false.
    bool CreateFile(const std::string& path, int64_t keepBelow = 0);
    void CloseFile();
    bool IsOpen() const { return fd_ >= 0; }
    // A writer that keeps the file open between short pieces of work lets other writers in between:
    // UnlockFile releases the lock that opening took, TryLockFile takes it again (false while another
    // writer holds it). Read-only files hold no lock.
    void UnlockFile();
    bool TryLockFile();
    bool Locked() const { return locked_; }
    // The open file's device and inode (0 when closed), to tell whether a name still leads to it.
    void Identity(uint64_t& device, uint64_t& inode) const;
    bool IsReadOnly() const { return readOnly_; }
    const std::string& Path() const { return path_; }

    int64_t FileSize() const;
    int64_t PageCount() const;  // (file size - offset) / page size, never below 0
    // Reads page i whole; false when the file ends before the page does.
    bool ReadPage(int64_t i, char* buf) const;
    void WritePage(int64_t i, const char* buf);

    // Reads up to n bytes at pos; returns how many were there.
    size_t ReadAt(int64_t pos, char* buf, size_t n) const;
    void WriteAt(int64_t pos, const char* buf, size_t n);
    void Truncate(int64_t size);

    int64_t PageOffset() const { return offset_; }
    int PageSize() const { return pageSize_; }

protected:
    void SetPaging(int64_t offset, int pageSize) { offset_ = offset, pageSize_ = pageSize; }

private:
    int fd_ = -1;
    bool readOnly_ = false;
    bool locked_ = false;
    std::string path_;
    int64_t offset_ = 0;
    int pageSize_ = 1;
};

// One field of the table file: where its text lies in the record and how it reads back.
struct TDbfFieldInfo {
    std::string Name;
    char Type = 'C';
    int Width = 0;
    int Decimals = 0;
    int Offset = 0;  // in the record, the deletion mark being byte 0
    TFieldType FieldType = TFieldType::ftString;
};

// The .dbf file: 32-byte header, field descriptors, records as pages after the header.
class TDbfFile : public TPagedFile {
public:
    // Creates the table file with no records. Refuses types that cannot be stored and field counts
    // outside 1..255.
    // keepBelow as in CreateFile: false (nothing done) when another writer made the table meanwhile.
    bool Create(const std::string& path, const std::vector<TFieldDef>& defs, int64_t keepBelow = 0);
    // Opens and checks the header; repairs a wrong record count or record size in memory after telling
    // the prompt interface.
    void Open(const std::string& path, bool readOnly);
    // Unless read-only or unlocked: writes the header with today's date and the record count, and 26
    // after the last record. Then closes. An unlocked table is closed as it stands: another writer may
    // have added records since this one last wrote its count.
    void Close();
    // Writes the header with today's date and the record count now, so that readers see the records
    // appended so far while the table stays open.
    void FlushHeader();
    // Takes the record count from the header on disk again (another writer may have appended records
    // while this one held no lock), checked against the file's size as Open checks it.
    void ReloadRecordCount();

    const std::vector<TDbfFieldInfo>& Fields() const { return fields_; }
    uint8_t Version() const { return header_[0]; }
    int64_t RecordCount() const { return recordCount_; }
    int RecordLength() const { return recordLength_; }
    int HeaderLength() const { return headerLength_; }

    // Reads record i (0-based) whole; false when it is not in the file.
    bool ReadRecord(int64_t i, std::string& rec) const;
    void WriteRecord(int64_t i, const std::string& rec);
    // Writes a record after the last one; returns its index.
    int64_t AppendRecord(const std::string& rec);

    // The field type a descriptor reads back as.
    static TFieldType FieldTypeOf(char type, int width, int decimals);

private:
    void WriteHeader();
    // The header's count, or (told through the prompt) the count the file's size gives when they differ.
    void TakeRecordCount(int64_t hdrCount, int64_t fileSize);

    uint8_t header_[32] = {};
    int headerLength_ = 0;
    int recordLength_ = 0;
    int64_t recordCount_ = 0;
    std::vector<TDbfFieldInfo> fields_;
};

// The .dbt memo file: a header with the next free block and the block size, memos starting at blocks.
class TDbtFile : public TPagedFile {
public:
    // dBase III style: the text ends at a zero byte or at two bytes 26. Otherwise a memo begins with
    // FF FF 08 00 and a 32-bit length that counts those 8 bytes.
    void Create(const std::string& path);
    void Open(const std::string& path, bool readOnly, bool dBase3Style);
    void Close() { CloseFile(); }

    int BlockSize() const { return blockSize_; }
    uint32_t NextFreeBlock() const { return nextFree_; }

    // The memo beginning at block (0 = no memo gives an empty text).
    std::string ReadMemo(uint32_t block) const;
    // Stores text at the old memo's block when it fits in the blocks that memo used, else at the next
    // free block. Returns the block written (0 for an empty text).
    uint32_t WriteMemo(uint32_t oldBlock, const std::string& text);

private:
    // Blocks the memo at block takes in the file, its terminator or length header included.
    uint32_t BlocksUsed(uint32_t block) const;
    uint32_t BlocksFor(size_t textLength) const;
    void WriteMemoHeader();

    bool dBase3_ = true;
    int blockSize_ = 512;
    uint32_t nextFree_ = 1;
};

}  // namespace nv

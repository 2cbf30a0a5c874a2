#pragma once
// The stream of every list file and test-list file: little-endian numbers and length-prefixed strings
// whose bytes are XORed with a per-file key string. Reading loads the whole file into memory; writing
// collects the bytes and Commit() replaces the file atomically, so a failed save leaves the old file.
// A large save goes to the temporary file in pieces as it grows, so it never gathers the whole file.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/types.h>

#include "core/base/exceptions.h"

namespace nv {

class EStreamError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

class EStreamUnexpectedEnd : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class TAtomicFileWriter;

class TFileStreamEx {
public:
    enum Mode { fmOpenRead, fmCreate };

    // fmOpenRead reads the file (throws EInOutError when it cannot, ENotRegularFile without reading when
    // the name leads to no regular file); fmCreate starts an empty stream
    // that Commit() writes to fileName (mode is used for a new file; forceMode for files with secrets).
    TFileStreamEx(const std::string& fileName, Mode mode, mode_t createMode = 0644, bool forceMode = false);
    // A stream over bytes held in memory (snapshots, protocol bodies, tests).
    static TFileStreamEx FromBytes(std::string bytes);
    static TFileStreamEx InMemory();
    ~TFileStreamEx();
    TFileStreamEx(TFileStreamEx&&) noexcept;
    TFileStreamEx& operator=(TFileStreamEx&&) noexcept;

    // Scrambling key for keyed strings; empty means no scrambling.
    std::string key;

    const std::string& FileName() const { return fileName_; }
    // The bytes held: the whole stream when read or in memory (a file being written holds only its
    // part not yet passed to the temporary file).
    const std::string& Bytes() const {
        Unstage();
        return data_;
    }
    int64_t Position() const { return static_cast<int64_t>(flushed_ + pos_ + staged_); }
    int64_t Size() const { return static_cast<int64_t>(flushed_ + data_.size() + staged_); }
    // A file being written cannot go back into the part already passed on; that raises EStreamError.
    void Seek(int64_t pos);
    bool AtEnd() const { return staged_ == 0 && pos_ >= data_.size(); }

    uint8_t ReadByte();
    uint16_t ReadWord();
    int16_t ReadInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    double ReadDouble();
    bool ReadBool() { return ReadByte() != 0; }
    std::string ReadBytes(size_t count);
    void ReadBuffer(void* dest, size_t count);
    // A keyed string: i32 length, then the bytes. Lengths of 0 or less read as empty; above 65535 raise
    // "String is too long. File may be corrupt.".
    std::string ReadString();

    // The numbers are written inline: a list file is mostly numbers, a few bytes each, and a call per
    // number cost more than the bytes themselves.
    void WriteByte(uint8_t v) { PutLE(v); }
    void WriteWord(uint16_t v) { PutLE(v); }
    void WriteInt16(int16_t v) { PutLE(static_cast<uint16_t>(v)); }
    void WriteInt32(int32_t v) { PutLE(static_cast<uint32_t>(v)); }
    void WriteUInt32(uint32_t v) { PutLE(v); }
    void WriteInt64(int64_t v) { PutLE(static_cast<uint64_t>(v)); }
    void WriteDouble(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        PutLE(bits);
    }
    void WriteBool(bool v) { WriteByte(v ? 1 : 0); }
    void WriteBuffer(const void* src, size_t count) {
        // Bytes written at the end gather in the stage first: a string append per number cost several
        // times what copying its bytes does.
        if (count <= stageCap_ - staged_ && pos_ == data_.size()) {
            std::memcpy(stage_.get() + staged_, src, count);
            staged_ += count;
            return;
        }
        WriteBufferSlow(src, count);
    }
    void WriteString(const std::string& text);
    // The text's bytes as they are: no length, no key.
    void WriteRaw(const std::string& text);

    // A whole record written at once (see TBlockCursor): room for at most maxBytes at the writing
    // position, filled by the caller and handed back with the end of what it wrote. Nothing else may
    // be written to the stream in between.
    char* BeginBlock(size_t maxBytes) {
        if (maxBytes <= stageCap_ - staged_ && pos_ == data_.size()) {
            blockCap_ = maxBytes;
            return blockStart_ = stage_.get() + staged_;
        }
        return BeginBlockSlow(maxBytes);
    }
    void EndBlock(const char* end);

    // Writes the collected bytes to the file (temporary file, flush, rename). Streams opened for reading
    // or held in memory have nothing to commit.
    void Commit();

    // The keyed-string scrambling, which undoes itself.
    static void ApplyKey(std::string& bytes, const std::string& key);
    // The same scrambling from src into dest (they may be the same); key not empty.
    static void ScrambleInto(char* dest, const char* src, size_t count, const std::string& key);
    // The stored length of a keyed string's text; raises EStreamError for texts no reader would take.
    static int32_t KeyedLength(const std::string& text);

private:
    TFileStreamEx() = default;
    template <typename U>
    void PutLE(U v) {
        char buf[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); ++i) buf[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
        WriteBuffer(buf, sizeof(U));
    }
    // Writing inside the bytes already there (after a Seek back).
    void WriteBufferAt(const void* src, size_t count);
    // What does not fit the stage, or goes inside the bytes already there.
    void WriteBufferSlow(const void* src, size_t count);
    // Moves the staged bytes to the end of data_ (they are always at its end: pos_ == data_.size()
    // while any are staged). Const so that the const views of the bytes can show them.
    void Unstage() const {
        if (staged_ == 0) return;
        data_.append(stage_.get(), staged_);
        pos_ += staged_;
        staged_ = 0;
    }
    // Makes the stage empty: a file being written passes the staged bytes straight on to its
    // temporary file when the stream holds nothing else, so the bytes are copied once on their way.
    void EmptyStage();
    // Makes the stage (allocated on first use) hold count more bytes when it can; false when count is
    // larger than the whole stage.
    bool RoomInStage(size_t count);
    char* BeginBlockSlow(size_t maxBytes);
    void Need(size_t count);
    // Passes the gathered bytes on to the temporary file once they are many and the writing is at
    // the end.
    void MaybePassOn() {
        if (toFile_ && data_.size() >= kPassOnBytes && pos_ == data_.size()) PassOn();
    }
    void PassOn();
    static constexpr size_t kPassOnBytes = size_t{1} << 20;
    // A file being written stages a whole piece; a stream in memory a few pages.
    static constexpr size_t kFileStageBytes = kPassOnBytes;
    static constexpr size_t kMemoryStageBytes = 4096;
    std::string fileName_;
    mutable std::string data_;
    mutable size_t pos_ = 0;
    mutable size_t staged_ = 0;
    std::unique_ptr<char[]> stage_;  // allocated by the first write
    size_t stageCap_ = 0;
    // The block being written: where it starts, the room it asked for, and whether it is in block_
    // (a record larger than the stage, or written inside the bytes already there).
    char* blockStart_ = nullptr;
    size_t blockCap_ = 0;
    bool blockApart_ = false;
    std::string block_;
    size_t flushed_ = 0;
    std::unique_ptr<TAtomicFileWriter> out_;
    bool writable_ = false;
    bool toFile_ = false;
    mode_t createMode_ = 0644;
    bool forceMode_ = false;
};

// The longest text a keyed string may hold; longer texts are refused when saving, since no reader
// would take them back.
constexpr int32_t kMaxKeyedStringLength = 65535;

// A record written in one block: the writer of a record calls the same field functions on a
// TBlockSize, which adds up the room the record needs (and refuses overlong texts before a byte is
// written), and then on a TBlockCursor over the room BeginBlock gave, which stores each field in
// place and scrambles keyed strings straight into it. A record of ~150 fields so costs a few stores
// per field instead of a call and a bounds check each.
class TBlockSize {
public:
    void Byte(uint8_t) { bytes += 1; }
    void Bool(bool) { bytes += 1; }
    void Word(uint16_t) { bytes += 2; }
    void Int32(int32_t) { bytes += 4; }
    void Int64(int64_t) { bytes += 8; }
    void Double(double) { bytes += 8; }
    void Buffer(const void*, size_t count) { bytes += count; }
    void String(const std::string& text) { bytes += 4 + static_cast<size_t>(TFileStreamEx::KeyedLength(text)); }
    size_t bytes = 0;
};

class TBlockCursor {
public:
    TBlockCursor(char* at, const std::string& key) : p(at), key_(&key) {}
    void Byte(uint8_t v) { *p++ = static_cast<char>(v); }
    void Bool(bool v) { *p++ = v ? 1 : 0; }
    void Word(uint16_t v) { Put(v); }
    void Int32(int32_t v) { Put(static_cast<uint32_t>(v)); }
    void Int64(int64_t v) { Put(static_cast<uint64_t>(v)); }
    void Double(double v) { Put(std::bit_cast<uint64_t>(v)); }
    void Buffer(const void* src, size_t count) {
        std::memcpy(p, src, count);
        p += count;
    }
    // The length was checked by TBlockSize. Always inlined: a call would take the cursor's address
    // and keep it out of a register for the whole record.
    [[gnu::always_inline]] void String(const std::string& text) {
        const size_t n = text.size();
        Int32(static_cast<int32_t>(n));
        if (n == 0) return;
        if (key_->empty())
            std::memcpy(p, text.data(), n);
        else
            TFileStreamEx::ScrambleInto(p, text.data(), n, *key_);
        p += n;
    }
    char* p;

private:
    template <typename U>
    void Put(U v) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, sizeof(U));
        } else {
            for (size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
        }
        p += sizeof(U);
    }
    const std::string* key_;
};

// Writes one record given as `put(out)` (called with a TBlockSize, then a TBlockCursor) in one block.
template <class Put>
void WriteBlock(TFileStreamEx& stream, Put&& put) {
    TBlockSize size;
    put(size);
    TBlockCursor cursor(stream.BeginBlock(size.bytes), stream.key);
    put(cursor);
    stream.EndBlock(cursor.p);
}

}  // namespace nv

/*
 * Keeps a stream as up to three consecutive parts: bytes already passed to the temporary file
 * (flushed_), bytes held in data_, and newly written bytes in the stage. Writes at the end gather
 * in the stage, which empties into data_ or straight into the file writer. Reads, seeks and writes
 * elsewhere first need the staged bytes in data_, so that pos_ alone marks the place. A stream
 * being written to a file needs Commit at the end, while one in memory can be rewound and read
 * back.
 */
#include "core/files/list_file_stream.h"

#include <algorithm>
#include <cstring>

#include "core/base/atomic_file.h"

namespace nv {

TFileStreamEx::TFileStreamEx(const std::string& fileName, Mode mode, mode_t createMode, bool forceMode)
    : fileName_(fileName), createMode_(createMode), forceMode_(forceMode) {
    if (mode == fmOpenRead) {
        // A list is a file: a FIFO would hold the load (and the program's start) until a writer came,
        // and a device such as /dev/zero would fill the memory. Both are refused unread.
        data_ = ReadWholeFile(fileName);
    } else {
        // Nothing is opened yet: the file writer is created when the first piece is passed on, or
        // at Commit.
        writable_ = true;
        toFile_ = true;
    }
}

// The position starts at 0, so reading begins with the first byte and writing overwrites from
// there.
TFileStreamEx TFileStreamEx::FromBytes(std::string bytes) {
    TFileStreamEx s;
    s.data_ = std::move(bytes);
    s.writable_ = true;
    return s;
}

TFileStreamEx TFileStreamEx::InMemory() {
    TFileStreamEx s;
    s.writable_ = true;
    return s;
}

// Defined here and not in the header, where TAtomicFileWriter is only declared: unique_ptr needs
// the complete type to destroy it.
TFileStreamEx::~TFileStreamEx() = default;
TFileStreamEx::TFileStreamEx(TFileStreamEx&&) noexcept = default;
TFileStreamEx& TFileStreamEx::operator=(TFileStreamEx&&) noexcept = default;

void TFileStreamEx::Seek(int64_t pos) {
    // Staged bytes belong at the end of data_, so they must land there before the position moves.
    Unstage();
    if (pos < 0) pos = 0;
    if (static_cast<size_t>(pos) < flushed_)
        throw EStreamError("Cannot seek back into the part of \"" + fileName_ + "\" already written.");
    // pos_ counts from the start of data_: with 1048576 bytes flushed, seeking to 1048600 sets it
    // to 24. A position past the end is accepted; a read there throws, and a write fills the gap
    // with zero bytes.
    pos_ = static_cast<size_t>(pos) - flushed_;
}

// Must be called with the position at the end, as MaybePassOn checks. flushed_ then grows by what
// data_ loses, and Position() and Size() stay the same.
void TFileStreamEx::PassOn() {
    Unstage();
    if (!out_) out_ = std::make_unique<TAtomicFileWriter>(fileName_, createMode_, forceMode_);
    out_->Append(data_.data(), data_.size());
    flushed_ += data_.size();
    data_.clear();  // keeps its capacity for the next piece
    pos_ = 0;
}

void TFileStreamEx::Need(size_t count) {
    Unstage();
    // Subtracts instead of adding pos_ + count, which could overflow for a huge count; the first
    // test keeps the subtraction from wrapping. With 10 bytes and pos_ at 8, a request for 4 finds
    // 2 and throws.
    if (pos_ > data_.size() || data_.size() - pos_ < count) {
        // A failed read moves to the end, so AtEnd() is true afterwards.
        pos_ = data_.size();
        throw EStreamUnexpectedEnd("Unexpected end of file.");
    }
}

void TFileStreamEx::ReadBuffer(void* dest, size_t count) {
    Need(count);
    std::memcpy(dest, data_.data() + pos_, count);
    pos_ += count;
}

std::string TFileStreamEx::ReadBytes(size_t count) {
    Need(count);
    std::string s = data_.substr(pos_, count);
    pos_ += count;
    return s;
}

namespace {
template <typename T>
T LoadLE(const unsigned char* p) {
    // Builds the value by shifts, so the result does not depend on the machine's byte order: 2A 01
    // gives 42 + 256 = 298.
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    T out;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&out, &v, 8);
    } else {
        out = static_cast<T>(v);
    }
    return out;
}

}  // namespace

uint8_t TFileStreamEx::ReadByte() {
    Need(1);
    return static_cast<uint8_t>(data_[pos_++]);
}

// Each reader checks the room before it loads, and moves the position only after the check has
// passed.
#define NV_READ_LE(NAME, T)                                                             \
    T TFileStreamEx::NAME() {                                                           \
        Need(sizeof(T));                                                                \
        T v = LoadLE<T>(reinterpret_cast<const unsigned char*>(data_.data() + pos_));   \
        pos_ += sizeof(T);                                                              \
        return v;                                                                       \
    }
NV_READ_LE(ReadWord, uint16_t)
NV_READ_LE(ReadInt16, int16_t)
NV_READ_LE(ReadInt32, int32_t)
NV_READ_LE(ReadUInt32, uint32_t)
NV_READ_LE(ReadInt64, int64_t)
#undef NV_READ_LE

double TFileStreamEx::ReadDouble() {
    Need(8);
    uint64_t bits = LoadLE<uint64_t>(reinterpret_cast<const unsigned char*>(data_.data() + pos_));
    pos_ += 8;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

std::string TFileStreamEx::ReadString() {
    const int32_t len = ReadInt32();
    // Checked before any text is read, so a corrupt length cannot ask for a huge string. A length
    // of -1 gives an empty text and uses up just its own four bytes.
    if (len > kMaxKeyedStringLength) throw EStreamError("String is too long. File may be corrupt.");
    if (len <= 0) return std::string();
    std::string s = ReadBytes(static_cast<size_t>(len));
    ApplyKey(s, key);
    return s;
}

// XORs src with the key (from its second character on, round and round) into dest.
// Goes in runs that each end with the key, so that inside a run the bytes are XORed eight at a time.
void TFileStreamEx::ScrambleInto(char* dest, const char* src, size_t n, const std::string& key) {
    const size_t l = key.size();
    const char* k = key.data();
    // The remainder keeps the start inside a one-character key, where it is 0. For a 3-character
    // key and 7 bytes, the runs are 2, 3 and 2 long, using key positions 1-2, 0-2 and 0-1.
    size_t at = 1 % l;
    for (size_t i = 0; i < n;) {
        const size_t run = std::min(n - i, l - at);
        size_t j = 0;
        for (; j + 8 <= run; j += 8) {  // eight bytes at a time (dest may be src: read before written)
            uint64_t a, b;
            std::memcpy(&a, src + i + j, 8);
            std::memcpy(&b, k + at + j, 8);
            a ^= b;
            std::memcpy(dest + i + j, &a, 8);
        }
        // Handles the last bytes of a run, at most seven, one by one.
        for (; j < run; ++j) dest[i + j] = static_cast<char>(src[i + j] ^ k[at + j]);
        i += run;
        at = 0;
    }
}

int32_t TFileStreamEx::KeyedLength(const std::string& text) {
    // Checked before the cast, so the stored length is never negative or cut short.
    if (text.size() > static_cast<size_t>(kMaxKeyedStringLength))
        throw EStreamError("String is too long to be saved (" + std::to_string(text.size()) +
                           " bytes, at most 65535).");
    return static_cast<int32_t>(text.size());
}

void TFileStreamEx::EmptyStage() {
    if (staged_ == 0) return;
    // Going straight to the writer is right only while data_ is empty; otherwise the staged bytes
    // would overtake the older ones held there.
    if (toFile_ && data_.empty()) {
        if (!out_) out_ = std::make_unique<TAtomicFileWriter>(fileName_, createMode_, forceMode_);
        out_->Append(stage_.get(), staged_);
        flushed_ += staged_;
        staged_ = 0;
        return;
    }
    Unstage();
    MaybePassOn();
}

bool TFileStreamEx::RoomInStage(size_t count) {
    // Until the first write stageCap_ is 0, so the inline paths find no room for any bytes and
    // come here to allocate.
    if (!stage_) {
        stageCap_ = toFile_ ? kFileStageBytes : kMemoryStageBytes;
        stage_.reset(new char[stageCap_]);
    }
    // With 4090 of 4096 bytes staged, a request for 10 empties the stage and then fits. A request
    // for 5000 still returns false.
    if (count > stageCap_ - staged_) EmptyStage();
    return count <= stageCap_ - staged_;
}

char* TFileStreamEx::BeginBlockSlow(size_t maxBytes) {
    if (pos_ == data_.size() && RoomInStage(maxBytes)) {
        blockCap_ = maxBytes;
        return blockStart_ = stage_.get() + staged_;
    }
    // Larger than the stage, or inside the bytes already there: written apart and copied in.
    block_.resize(maxBytes);
    // Tells EndBlock that the record lies outside the stage and still has to be copied to the
    // writing position.
    blockApart_ = true;
    blockCap_ = maxBytes;
    return blockStart_ = block_.data();
}

void TFileStreamEx::EndBlock(const char* end) {
    const size_t used = static_cast<size_t>(end - blockStart_);
    // The pointers are compared as well, because an end before the start would wrap to a huge
    // unsigned size.
    if (end < blockStart_ || used > blockCap_)
        throw EStreamError("A record overran the room it asked for in \"" + fileName_ + "\".");
    blockStart_ = nullptr;
    if (blockApart_) {
        blockApart_ = false;
        WriteBufferSlow(block_.data(), used);
        return;
    }
    staged_ += used;
}

void TFileStreamEx::WriteBufferSlow(const void* src, size_t count) {
    // Staged bytes exist only while pos_ is at the end of data_, so the stage is empty on this
    // path.
    if (pos_ != data_.size()) return WriteBufferAt(src, count);
    if (RoomInStage(count)) {
        std::memcpy(stage_.get() + staged_, src, count);
        staged_ += count;
        return;
    }
    Unstage();
    data_.append(static_cast<const char*>(src), count);
    pos_ += count;
    MaybePassOn();
}

void TFileStreamEx::WriteBufferAt(const void* src, size_t count) {
    // Returning early keeps an empty write past the end from stretching data_.
    if (count == 0) return;
    // Grows data_ when the write runs over its end: 4 bytes written at position 8 of 10 make it 12
    // long.
    if (data_.size() < pos_ + count) data_.resize(pos_ + count);
    std::memcpy(&data_[pos_], src, count);
    pos_ += count;
    MaybePassOn();
}

void TFileStreamEx::WriteString(const std::string& text) {
    // Scrambled straight into the room the stream gives: no copy of the text per string.
    WriteBlock(*this, [&](auto& out) { out.String(text); });
}

void TFileStreamEx::WriteRaw(const std::string& text) { WriteBuffer(text.data(), text.size()); }

void TFileStreamEx::Commit() {
    if (!toFile_) {
        Unstage();
        return;
    }
    // Order matters: the stage is emptied first, then what remains in data_ is appended, and only
    // then is the file put in place. The writer is created even when nothing was written, so an
    // empty stream still commits a file.
    EmptyStage();
    if (!out_) out_ = std::make_unique<TAtomicFileWriter>(fileName_, createMode_, forceMode_);
    Unstage();
    out_->Append(data_.data(), data_.size());
    out_->Commit();
    out_.reset();
}

void TFileStreamEx::ApplyKey(std::string& bytes, const std::string& key) {
    // ScrambleInto divides by the key length, so an empty key must not reach it.
    if (key.empty()) return;
    ScrambleInto(bytes.data(), bytes.data(), bytes.size(), key);
}

}  // namespace nv

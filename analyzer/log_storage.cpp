#include "analyzer/log_storage.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analyzer/line_scanner.h"
#include "analyzer/test_statistics.h"
#include "core/base/atomic_file.h"
#include "core/base/date_helpers.h"
#include "core/base/exceptions.h"
#include "core/base/product_basics.h"
#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/files/log_format.h"
#include "engine/db/dbf.h"

namespace nv::tessaly {

namespace {

constexpr int kProgressStep = 20;

// The key of the index's hash, drawn once per process. A log's test names are outside input (operators
// and agents gave them): under a hash anybody can compute, names chosen to share one value would make
// every new test walk the probe chain of all the others, and a load grow with the square of its tests.
struct TSipKey {
    uint64_t K0, K1;
};

const TSipKey& IndexKey() {
    static const TSipKey key = [] {
        uint64_t k[2] = {0, 0};
        if (::getrandom(k, sizeof k, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof k)) {
            // No entropy yet (early at boot): what differs between processes is still no public value.
            const uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            k[0] ^= t * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(::getpid());
            k[1] ^= reinterpret_cast<uintptr_t>(&k) * 0xC2B2AE3D27D4EB4FULL ^ (t >> 17);
        }
        return TSipKey{k[0], k[1]};
    }();
    return key;
}

inline uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct TSipState {
    uint64_t V0, V1, V2, V3;
    [[gnu::always_inline]] void Round() {
        V0 += V1;
        V1 = Rotl(V1, 13);
        V1 ^= V0;
        V0 = Rotl(V0, 32);
        V2 += V3;
        V3 = Rotl(V3, 16);
        V3 ^= V2;
        V0 += V3;
        V3 = Rotl(V3, 21);
        V3 ^= V0;
        V2 += V1;
        V1 = Rotl(V1, 17);
        V1 ^= V2;
        V2 = Rotl(V2, 32);
    }
};

}  // namespace

template <int C, int D>
uint64_t SipHash(uint64_t k0, uint64_t k1, std::string_view bytes) {
    TSipState s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0, 0x7465646279746573ULL ^ k1};
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size(), whole = n & ~size_t{7};
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t m;
        std::memcpy(&m, p + i, 8);
        m = le64toh(m);
        s.V3 ^= m;
        for (int r = 0; r < C; ++r) s.Round();
        s.V0 ^= m;
    }
    uint64_t last = static_cast<uint64_t>(n) << 56;
    for (size_t i = whole; i < n; ++i) last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
    s.V3 ^= last;
    for (int r = 0; r < C; ++r) s.Round();
    s.V0 ^= last;
    s.V2 ^= 0xff;
    for (int r = 0; r < D; ++r) s.Round();
    return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

template uint64_t SipHash<1, 3>(uint64_t, uint64_t, std::string_view);
template uint64_t SipHash<2, 4>(uint64_t, uint64_t, std::string_view);

namespace {

// The log's bytes in pieces of whole lines, read through one buffer: the file's pages are neither
// mapped nor held, so a large log costs the program only what the store keeps of it.
class TLogPieces {
public:
    explicit TLogPieces(const std::string& path) : path_(path) {
        // What is not a regular file is no log, and is never opened to be read.
        fd_ = OpenRegularFile(path, O_RDONLY);
        if (fd_ < 0) throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(errno));
        struct stat st {};
        ::fstat(fd_, &st);
        size_ = st.st_size;
        // A small log gets a buffer of its own size (one page at least), not a whole piece: the buffer is
        // cleared when made, and a refresh of many small logs, or a fuzzer's inputs, would otherwise
        // spend their time on the pages of a megabyte each.
        if (size_ < static_cast<int64_t>(kPiece))
            capacity_ = std::max<size_t>(4096, (static_cast<size_t>(size_) + 1 + 4095) & ~size_t{4095});
        buffer_ = Buffer(capacity_);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~TLogPieces() { ::close(fd_); }
    TLogPieces(const TLogPieces&) = delete;
    TLogPieces& operator=(const TLogPieces&) = delete;
    int64_t FileSize() const { return size_; }

    // The next piece: whole lines, the last one of the file perhaps without its LF; offset is where it
    // begins in the file. False after the last piece.
    bool Next(const char*& data, size_t& size, int64_t& offset) {
        // What the last piece left (a line begun but not ended) moves to the front.
        if (given_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + given_, held_ - given_);
            held_ -= given_;
            offset_ += static_cast<int64_t>(given_);
            given_ = 0;
        }
        size_t searched = 0;  // bytes known to hold no LF
        for (;;) {
            while (!end_ && held_ < capacity_) {
                const ssize_t n = ::read(fd_, buffer_.get() + held_, capacity_ - held_);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw EInOutError("Cannot read file \"" + path_ + "\". " + std::strerror(errno));
                }
                if (n == 0) end_ = true;
                held_ += static_cast<size_t>(n);
            }
            const void* lf = held_ > searched ? ::memrchr(buffer_.get() + searched, '\n', held_ - searched) : nullptr;
            if (lf) {
                given_ = static_cast<size_t>(static_cast<const char*>(lf) - buffer_.get()) + 1;
            } else if (end_) {
                given_ = held_;
            } else {
                // One line longer than the buffer: the buffer grows for it.
                searched = held_;
                Grow();
                continue;
            }
            if (given_ == 0) return false;
            data = buffer_.get();
            size = given_;
            offset = offset_;
            return true;
        }
    }

private:
    void Grow() {
        const size_t bigger = capacity_ * 2;
        std::unique_ptr<char[]> b = Buffer(bigger);
        std::memcpy(b.get(), buffer_.get(), held_);
        buffer_ = std::move(b);
        capacity_ = bigger;
    }
    // Room for size bytes and the slack the line scanner may look at past them, all of it set, so
    // that what the scanner sees beyond the file is defined.
    static std::unique_ptr<char[]> Buffer(size_t size) { return std::unique_ptr<char[]>(new char[size + kLineScanSlack]()); }
    static constexpr size_t kPiece = size_t{1} << 20;
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    size_t capacity_ = kPiece;
    std::unique_ptr<char[]> buffer_;
    size_t held_ = 0;   // bytes in the buffer
    size_t given_ = 0;  // of them, those handed out with the last piece
    int64_t offset_ = 0;
    bool end_ = false;
};

[[gnu::always_inline]] inline std::string_view TrimBlanksView(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (s.empty() || s.back() != ' ') return s;  // most fields end in no blank
    // The text log pads test names with blanks: eight at a time.
    while (s.size() >= 8 && std::memcmp(s.data() + s.size() - 8, "        ", 8) == 0) s.remove_suffix(8);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Equal texts of a few bytes (dates, test names, methods), compared with a fixed number of word loads
// (overlapping ones) rather than a call: the loader compares three of them for every line.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    auto word8 = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    auto word4 = [](const char* p) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    };
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (word8(x + i) != word8(y + i)) return false;
        return word8(x + n - 8) == word8(y + n - 8);
    }
    if (n >= 4) return word4(x) == word4(y) && word4(x + n - 4) == word4(y + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// A field of a few bytes copied with a fixed number of moves (overlapping ones) rather than a call.
inline void CopySmall(char* to, const char* from, size_t n) {
    if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Records written in one cycle share their date text: the last text read is kept with its value, so a
// log is parsed at about one date per second of logging rather than one per line.
class TDateReader {
public:
    bool Read(std::string_view text, TDateTime& out) {
        if (!valid_ || text != last_) {
            last_.assign(text);
            valid_ = true;
            // A text without letters holds no month name: the settings' parser reads it directly,
            // as TextToDateTime would after finding no name to replace.
            const bool letters = std::any_of(last_.begin(), last_.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
            if (!letters) {
                ok_ = TryStrToDateTime(last_, value_, settings_ ? *settings_ : *FormatSettings());
                if (!ok_) value_ = 0;
            } else {
                try {
                    value_ = TextToDateTime(last_);
                    ok_ = true;
                } catch (const std::exception&) {
                    value_ = 0;
                    ok_ = false;
                }
            }
        }
        out = value_;
        return ok_;
    }

    // The formats in force now, kept for the reads to come (one load, during which they do not change).
    void KeepSettings() { settings_ = FormatSettings(); }

private:
    std::shared_ptr<const TFormatSettings> settings_;
    std::string last_;
    TDateTime value_ = 0;
    bool ok_ = false;
    bool valid_ = false;
};

TDateReader& SharedDateReader() {
    static TDateReader reader;  // main thread only, as the store
    return reader;
}

}  // namespace

bool ReadLineDate(std::string_view line, TDateTime& out) {
    const size_t tab = line.find('\t');
    return SharedDateReader().Read(line.substr(0, tab), out);
}

void TLinePool::TooLong() { throw EInOutError("A line of the log is longer than 4 GB"); }

void TTextArena::NextBlock(size_t n) {
    // Blocks grow from 4 KB to 16 MB: a small log takes little memory. From 2 MB on they are whole
    // huge pages where the system offers them: a large log's store is then faulted in 2 MB at a time
    // rather than 4 KB, which took a tenth of its load.
    constexpr size_t kHuge = size_t{2} << 20;
    blockSize_ = blocks_.empty() ? 4096 : std::min<size_t>(blockSize_ * 2, size_t{16} << 20);
    size_t size = std::max(blockSize_, n);
    if (size >= kHuge) size = (size + kHuge - 1) & ~(kHuge - 1);
    if (!spare_.empty() && spare_.back().Size >= size) {
        blocks_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    } else {
        // No zeroing: every byte is written first.
        char* bytes = static_cast<char*>(size >= kHuge ? std::aligned_alloc(kHuge, size) : std::malloc(size));
        if (!bytes) throw std::bad_alloc();
        if (size >= kHuge) ::madvise(bytes, size, MADV_HUGEPAGE);
        blocks_.push_back({std::unique_ptr<char, TFree>(bytes), size});
    }
    free_ = blocks_.back().Bytes.get();
    left_ = blocks_.back().Size;
}

void TTextArena::Clear() {
    for (auto& b : blocks_) spare_.push_back(std::move(b));
    // Smallest last: the first blocks of the next load are the small ones.
    std::sort(spare_.begin(), spare_.end(), [](const TBlock& a, const TBlock& b) { return a.Size > b.Size; });
    blocks_.clear();
    free_ = nullptr;
    left_ = 0;
    blockSize_ = 0;
}

void TLogStorage::AddLine(TLogList& list, std::string_view text) {
    TDateTime d = 0;
    const bool ok = ReadLineDate(text, d);
    if (list.Add(pool_, text, d, ok)) Unordered(list);
}

void TLineRefs::Grow() {
    if (size_ == UINT32_MAX) throw EInOutError("A test of the log has more than 4294967295 lines");
    const uint32_t bigger = capacity_ == 0 ? 8 : capacity_ > UINT32_MAX / 2 ? UINT32_MAX : capacity_ * 2;
    if (capacity_ != 0) {
        void* block = std::realloc(heap_, (kKeyLines + size_t{bigger}) * sizeof(heap_[0]));
        if (!block) throw std::bad_alloc();
        heap_ = static_cast<const TLogLine**>(block);
    } else {
        // The key and the lines are read out of the list's own room before the block takes its place.
        const TLogLine* lines[kInline];
        std::copy(inline_, inline_ + kInline, lines);
        auto** block = static_cast<const TLogLine**>(std::malloc((kKeyLines + size_t{bigger}) * sizeof(heap_[0])));
        if (!block) throw std::bad_alloc();
        block[0] = size_ > 0 ? lines[0] : nullptr;
        block[1] = size_ > 1 ? lines[1] : nullptr;
        std::copy(lines, lines + size_, block + kKeyLines);
        heap_ = block;
    }
    capacity_ = bigger;
}

bool TLogList::InDateOrder() const {
    if (lines_.size() <= 3) return true;
    if (flags_ & kValid) return !(flags_ & kWide) || wide_->InOrder;
    const TLogLine* const* d = lines_.data();
    return std::is_sorted(d + 2, d + lines_.size(), [](const TLogLine* a, const TLogLine* b) { return a->Date < b->Date; });
}

void TLogList::SortByDate(int from) {
    if (from < 0) from = 0;
    if (from >= Count()) return;
    Invalidate();
    lines_.Reorder(static_cast<size_t>(from));
    // Unreadable dates have the key 0 and so come first.
    const TLogLine** d = lines_.data();
    std::stable_sort(d + from, d + lines_.size(), [](const TLogLine* a, const TLogLine* b) { return a->Date < b->Date; });
}

void TLogStorage::SortList(TLogList& list) {
    list.SortByDate(2);
    list.RecountFigures();
}

void TLogStorage::SortLoaded() {
    if (!sortOwed_) {
        // A first load: the lists whose lines came out of order were noted as they came, so a log in
        // order costs no pass over its tests.
        if (unordered_.empty()) return;
        if (Progress) {
            Progress->SetOperation("Sorting ..");
            Progress->SetMaximum(static_cast<int64_t>(unordered_.size()));
            Progress->SetPosition(0);
        }
        for (size_t k = 0; k < unordered_.size(); ++k) {
            SortList(*unordered_[k]);
            if (Progress) {
                Progress->SetPosition(static_cast<int64_t>(k + 1));
                Progress->ProcessMessages();
                if (Progress->Stopped()) throw ELoadStopped();
            }
        }
        unordered_.clear();
        return;
    }
    unordered_.clear();  // the pass below finds them all
    if (Progress) {
        Progress->SetOperation("Sorting ..");
        Progress->SetMaximum(Count());
        Progress->SetPosition(0);
    }
    // Every test list, not only those the appended logs reached: a list whose figures were voided (a
    // line deleted) kept no note of its order as lines came. A list whose lines stand in order already
    // costs nothing: the figures kept while they came say so, and they stay valid, so an append costs
    // what it brought.
    for (int i = 1; i < Count(); ++i) {
        TLogList& list = lists_[static_cast<size_t>(i)];
        const bool counted = list.FiguresValid();
        const bool ordered = list.InDateOrder();
        if (!ordered) SortList(list);
        else if (!counted) list.RecountFigures();
        // The events are taken in after each list sorted, and now and then among those left as they
        // were: a log of millions of tests would otherwise spend its time in the event loop.
        if (Progress && (!ordered || !counted || i % 1024 == 0)) {
            Progress->SetPosition(i + 1);
            Progress->ProcessMessages();
            if (Progress->Stopped()) throw ELoadStopped();
        }
    }
    if (Progress) Progress->SetPosition(Count());
    sortOwed_ = false;
}

void TLogStorage::Clear() {
    sortOwed_ = false;
    unordered_.clear();
    lists_.clear();
    slots_ = {};
    used_ = 0;
    methodLines_.fill(nullptr);
    pool_.Clear();
}

uint32_t TLogStorage::KeyHash(std::string_view name, std::string_view method, size_t& methodHash) {
    const TSipKey& key = IndexKey();
    const uint64_t h = SipHash<1, 3>(key.K0, key.K1, name);
    methodHash = SipHash<1, 3>(key.K0, key.K1, method);
    const uint64_t both = h ^ (methodHash + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    return static_cast<uint32_t>((both * 0x9E3779B97F4A7C15ULL) >> 32);
}

size_t TLogStorage::Probe(uint32_t hash, std::string_view name, std::string_view method) const {
    const size_t mask = slots_.size() - 1;
    // The slot from the hash's top bits, so that a larger index places its keys from their hashes alone.
    for (size_t i = static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32);; i = (i + 1) & mask) {
        const TSlot& slot = slots_[i];
        if (slot.List == 0) return i;
        if (slot.Hash == hash) {
            const TLogList& list = lists_[slot.List];
            if (list.Name() == name && list.Method() == method) return i;
        }
    }
}

void TLogStorage::GrowIndex() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, TSlot{});
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.List == 0) continue;
        size_t i = static_cast<size_t>((uint64_t{slot.Hash} * slots_.size()) >> 32);
        while (slots_[i].List != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

int TLogStorage::FindTest(std::string_view name, std::string_view method) const {
    if (slots_.empty()) return -1;
    size_t methodHash;
    const TSlot& slot = slots_[Probe(KeyHash(name, method, methodHash), name, method)];
    return slot.List == 0 ? -1 : static_cast<int>(slot.List);
}

size_t TLogStorage::SlotFor(std::string_view name, std::string_view method, uint32_t& hash, size_t& methodHash) {
    if ((used_ + 1) * 4 > slots_.size() * 3) GrowIndex();
    hash = KeyHash(name, method, methodHash);
    return Probe(hash, name, method);
}

int TLogStorage::NewTest(std::string_view name, std::string_view method, size_t slot, uint32_t hash, size_t methodHash) {
    if (lists_.size() > INT32_MAX - 1) throw EInOutError("The log holds more tests than can be listed");
    TLogList& list = lists_.emplace_back();
    list.Add(pool_, name, 0, false);
    const TLogLine*& shared = methodLines_[methodHash % methodLines_.size()];
    if (shared && shared->Text() == method) {
        list.AddStored(shared);
    } else {
        list.Add(pool_, method, 0, false);
        shared = list.lines_.back();
    }
    list.flags_ |= TLogList::kKeyed;
    const int index = Count() - 1;
    // The first list of a pair is the one found.
    if (slots_[slot].List == 0) {
        slots_[slot] = {static_cast<uint32_t>(index), hash};
        ++used_;
    }
    return index;
}

int TLogStorage::AddTest(std::string_view name, std::string_view method) {
    uint32_t hash;
    size_t methodHash;
    const size_t slot = SlotFor(name, method, hash, methodHash);
    return NewTest(name, method, slot, hash, methodHash);
}

uint32_t TLogStorage::TestIndex(std::string_view name, std::string_view method) {
    uint32_t hash;
    size_t methodHash;
    const size_t slot = SlotFor(name, method, hash, methodHash);
    if (const uint32_t found = slots_[slot].List) return found;
    return static_cast<uint32_t>(NewTest(name, method, slot, hash, methodHash));
}

bool TLogStorage::InDateRange(TDateTime date, bool dateOk) const {
    if (DateFrom == 0 && DateTo == 0) return true;
    if (!dateOk) return false;
    // Days against days: a time of day in a bound must not drop or add part of its day.
    const double day = std::trunc(date);
    if (DateFrom != 0 && day < std::trunc(DateFrom)) return false;
    if (DateTo != 0 && day > std::trunc(DateTo)) return false;
    return true;
}

bool TLogStorage::InDateRange(const std::string& line) const {
    TDateTime date = 0;
    const bool ok = ReadLineDate(line, date);
    return InDateRange(date, ok);
}

// One load: the parsers of the three kinds share the store access, the date conversion and the
// wrong-date flag.
class TLogLoader {
public:
    explicit TLogLoader(TLogStorage& store) : store_(store) { dates_.KeepSettings(); }

    bool wrongDate = false;

    // The field of a HTML or text record as a date text and its value (ConvertRecordDate).
    void ConvertRecordDate(std::string_view field, std::string& text, TDateTime& date, bool& ok) {
        // Records of one second share their date field: the last plain one is kept with its value.
        if (lastPlain_ && SameText(field, text)) {
            if (!ok) wrongDate = true;
            return;
        }
        lastPlain_ = false;
        const size_t marker = field.find(kLogStampPrefix);
        const size_t end = marker == std::string_view::npos ? marker : field.find(kLogStampSuffix, marker);
        if (end != std::string_view::npos && end > marker + std::strlen(kLogStampPrefix)) {
            const std::string_view stamp = field.substr(marker + 9, end - marker - 9);
            if (stamp != lastStamp_ || !lastStampValid_) {
                lastStamp_.assign(stamp);
                lastStampValid_ = true;
                try {
                    lastStampText_ = FormatDateTime(kLogDateTimeFormat, StampTextToDateTime(lastStamp_));
                    lastStampOk_ = true;
                } catch (const std::exception&) {
                    lastStampOk_ = false;
                }
            }
            if (lastStampOk_) {
                text = lastStampText_;
            } else {
                text.assign(field.substr(end + 3));
                wrongDate = true;
            }
        } else {
            text.assign(field);
            lastPlain_ = true;
        }
        ok = dates_.Read(text, date);
        if (!ok) wrongDate = true;
    }

    // A line of the pieces joined by TABs, written straight into the store's pool. tabFree: the first
    // two pieces hold no TAB, so the second one is the line's status field as it stands.
    [[gnu::always_inline]] void AddJoined(TLogList& list, TDateTime value, bool ok, std::initializer_list<std::string_view> parts,
                                                 bool tabFree = false) {
        size_t n = parts.size() - 1;
        for (auto p : parts) n += p.size();
        char* at;
        list.AddWritten(store_.pool_, n, value, ok, at);
        bool first = true;
        for (auto p : parts) {
            if (!first) *at++ = '\t';
            first = false;
            CopySmall(at, p.data(), p.size());
            at += p.size();
        }
        if (!list.FiguresValid()) return;
        const char* line = at - n;
        if (!tabFree) return Written(list, TLogList::SecondField(std::string_view(line, n)), {});
        // The status and reply as they stand in the log, when they stand there as in the line (status,
        // TAB, reply): the bytes just written are not read back, which stalls the processor.
        const std::string_view status = parts.begin()[1], reply = parts.size() > 2 ? parts.begin()[2] : std::string_view();
        // An empty status may stand nowhere (no data at all): nothing follows it in the log then.
        if (parts.size() == 3 && status.data() != nullptr && status.data() + status.size() + 1 == reply.data() &&
            status.data()[status.size()] == '\t')
            return Written(list, status, std::string_view(status.data(), status.size() + 1 + reply.size()));
        Written(list, std::string_view(line + parts.begin()[0].size() + 1, status.size()), {});
    }

    // The figures of the list take its newest line; a list that line put out of date order is noted.
    [[gnu::always_inline]] void Written(TLogList& list, std::string_view status, std::string_view ending) {
        if (list.Written(status, ending)) [[unlikely]]
            store_.Unordered(list);
    }

    void AddSystem(const std::string& date, TDateTime value, bool ok, std::string_view message) {
        AddJoined(store_.lists_[0], value, ok, {date, message});
    }

    [[gnu::always_inline]] void AddResult(const std::string& date, TDateTime value, bool ok, std::string_view name, std::string_view method,
                   std::string_view status, std::string_view reply, bool tabFree = false) {
        AddJoined(ListOf(name, method), value, ok, {date, status, reply}, tabFree);
    }

    // The list of the test, looked for first where the record after the last one went before.
    [[gnu::always_inline]] TLogList& ListOf(std::string_view name, std::string_view method) {
        TLogList* list = last_ && last_->next_ ? &store_.At(last_->next_) : nullptr;
        if (!list || !SameText(list->Name(), name) || !SameText(list->Method(), method)) {
            const uint32_t index = store_.TestIndex(name, method);
            list = &store_.At(index);
            if (last_) last_->next_ = index;
        }
        last_ = list;
        // A large log's tests are more than the processor's nearest caches hold, and the record after
        // this one is most likely of the test that followed it before: that test's end of list is
        // fetched now, and the test after it, so that neither is waited for when its record comes.
        if (list->next_) {
            const TLogList* next = &store_.At(list->next_);
            __builtin_prefetch(next->lines_.End(), 1);
            if (next->next_) {
                const char* at = reinterpret_cast<const char*>(&store_.At(next->next_));
                __builtin_prefetch(at);
                __builtin_prefetch(at + sizeof(TLogList) - 1);  // a list may stand across two cache lines
            }
        }
        return *list;
    }

    // One line of a text log with its TABs.
    void TextLine(std::string_view line, const TLineTabs& tabs) {
        if (line.empty() || line.front() != '[') return;
        if (!tabs.InWindow()) return AnyTextLine(line, tabs.At, tabs.Count);
        if (WriterTextLine(line, tabs)) return;
        size_t at[kLineScanSlack];
        size_t n = 0;
        for (uint64_t b = tabs.Low; b; b &= b - 1) at[n++] = static_cast<size_t>(__builtin_ctzll(b));
        for (uint64_t b = tabs.High; b; b &= b - 1) at[n++] = 64 + static_cast<size_t>(__builtin_ctzll(b));
        AnyTextLine(line, at, n);
    }

    // A result line as the monitor writes it - "[" date "]" TAB three blanks TAB name TAB status TAB
    // reply TAB method, with these five TABs only, a date of up to 32 bytes and no "Sys" between two of
    // them - read in one pass over its TABs' places. False, and nothing added, for any other line,
    // which AnyTextLine then reads as it stands.
    [[gnu::always_inline]] bool WriterTextLine(std::string_view line, const TLineTabs& tabs) {
        uint64_t low = tabs.Low, high = tabs.High;
        // The next TAB's offset; 255 when there is none.
        auto next = [&low, &high]() -> size_t {
            if (low) {
                const size_t at = static_cast<size_t>(__builtin_ctzll(low));
                low &= low - 1;
                return at;
            }
            if (high) {
                const size_t at = 64 + static_cast<size_t>(__builtin_ctzll(high));
                high &= high - 1;
                return at;
            }
            return 255;
        };
        const char* p = line.data();
        // A tag and the TAB after it as one word: equal words are the tag standing between two TABs
        // four apart (the byte after the line is its CR or LF, never a TAB).
        auto tagWord = [p](size_t tab) {
            uint32_t w;
            std::memcpy(&w, p + tab + 1, 4);
            return w;
        };
        constexpr uint32_t kTestTag = ' ' | ' ' << 8 | ' ' << 16 | uint32_t{'\t'} << 24;
        constexpr uint32_t kSysTag = 'S' | 'y' << 8 | 's' << 16 | uint32_t{'\t'} << 24;
        const size_t t0 = next();
        if (t0 == 255 || tagWord(t0) != kTestTag) return false;
        const size_t t1 = next(), t2 = next(), t3 = next(), t4 = next();
        if (t4 == 255 || (low | high) != 0) return false;
        if (tagWord(t1) == kSysTag || tagWord(t2) == kSysTag || tagWord(t3) == kSysTag) return false;
        // The first "]" before the first TAB ends the date; the window holds the 32 bytes looked at.
        uint64_t brackets = 0;
#if defined(__SSE2__)
        const __m128i kClose = _mm_set1_epi8(']');
        brackets = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), kClose))) |
                   static_cast<uint64_t>(static_cast<uint32_t>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 17)), kClose))))
                       << 16;
#else
        for (size_t i = 0; i < 32; ++i) brackets |= static_cast<uint64_t>(p[1 + i] == ']') << i;
#endif
        brackets &= t0 > 33 ? 0xFFFFFFFFu : (uint64_t{1} << (t0 - 1)) - 1;
        if (!brackets) return false;
        const size_t close = 1 + static_cast<size_t>(__builtin_ctzll(brackets));
        const std::string_view name = TrimFieldBlanks(std::string_view(p + t1 + 1, t2 - t1 - 1));
        const std::string_view status = TrimFieldBlanks(std::string_view(p + t2 + 1, t3 - t2 - 1));
        const std::string_view reply = TrimFieldBlanks(std::string_view(p + t3 + 1, t4 - t3 - 1));
        const std::string_view method = TrimFieldBlanks(line.substr(t4 + 1));
        ReadRecordDate(line.substr(1, close - 1));
        TLogList& list = ListOf(name, method);
        // Status, TAB and reply stand in the log as in the stored line: copied as one piece, and the
        // figures read them there rather than the bytes just written.
        if (status.data() + status.size() + 1 != reply.data()) {
            AddJoined(list, date_, dateOk_, {dateText_, status, reply}, true);
            return true;
        }
        const std::string_view ending(status.data(), status.size() + 1 + reply.size());
        const size_t dateBytes = dateText_.size();
        char* at;
        list.AddWritten(store_.pool_, dateBytes + 1 + ending.size(), date_, dateOk_, at);
        CopySmall(at, dateText_.data(), dateBytes);
        at[dateBytes] = '\t';
        CopySmall(at + dateBytes + 1, ending.data(), ending.size());
        Written(list, status, ending);
        return true;
    }

    // The fields of a text line lose the blanks around them; names are padded with blanks to a width,
    // whose run at the end is found at once.
    [[gnu::always_inline]] static std::string_view TrimFieldBlanks(std::string_view s) {
        if (s.empty() || s.front() == ' ') return TrimBlanksView(s);
        if (s.back() != ' ') return s;
#if defined(__SSE2__)
        if (s.size() >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + s.size() - 16));
            const unsigned kept = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFFu;
            if (kept) return std::string_view(s.data(), s.size() - static_cast<size_t>(__builtin_clz(kept) - 16));
        }
#endif
        return TrimBlanksView(s);
    }

    // The date field of a text record: the text and value of the last one when it is the same.
    [[gnu::always_inline]] void ReadRecordDate(std::string_view field) {
        if (lastPlain_ && SameText(field, dateText_)) {
            if (!dateOk_) wrongDate = true;
            return;
        }
        ConvertRecordDate(field, dateText_, date_, dateOk_);
    }

    // A text line read field by field from the offsets of its TABs, whatever stands in it.
    void AnyTextLine(std::string_view line, const size_t* tabAt, size_t tabCount) {
        const TLineTabs tabs{0, 0, tabAt, tabCount};
        // The date stands before the first TAB: looked for there in place, elsewhere by a search.
        const size_t firstTab = tabs.Count > 0 ? tabs.At[0] : line.size();
        size_t close = 1;
        while (close < firstTab && line[close] != ']') ++close;
        if (close >= firstTab) close = line.find(']', firstTab);
        const std::string_view dateField = close == std::string_view::npos ? std::string_view() : line.substr(1, close - 1);
        // "TAB Sys TAB" and "TAB three blanks TAB" are two TABs four apart; a system message wins
        // wherever its tag stands.
        size_t sys = 0, test = 0;  // index of the TAB after the tag; 0 is no tag (never the second TAB)
        for (size_t k = 0; k + 1 < tabs.Count; ++k) {
            if (tabs.At[k + 1] - tabs.At[k] != 4) continue;
            const char* tag = line.data() + tabs.At[k] + 1;
            if (tag[0] == 'S' && tag[1] == 'y' && tag[2] == 's') {
                sys = k + 1;
                break;
            }
            if (test == 0 && tag[0] == ' ' && tag[1] == ' ' && tag[2] == ' ') test = k + 1;
        }
        if (sys != 0) {
            ConvertRecordDate(dateField, dateText_, date_, dateOk_);
            AddSystem(dateText_, date_, dateOk_, line.substr(tabs.At[sys] + 1));
            return;
        }
        if (test == 0) return;  // neither kind of record
        // Up to four fields, each up to the next TAB; the last one may end the line.
        std::string_view fields[4];
        size_t start = tabs.At[test] + 1;
        size_t next = test + 1;
        for (auto& f : fields) {
            if (next >= tabs.Count) {
                f = TrimBlanksView(line.substr(start));
                break;
            }
            f = TrimBlanksView(line.substr(start, tabs.At[next] - start));
            start = tabs.At[next++] + 1;
        }
        ConvertRecordDate(dateField, dateText_, date_, dateOk_);
        // The status is a field between TABs; the date is TAB-free when it ends before the first TAB.
        AddResult(dateText_, date_, dateOk_, fields[0], fields[3], fields[1], fields[2], close < firstTab);
    }

    void HtmlLine(const std::string& line) {
        std::string& field = field_;  // keeps its room from line to line
        const int kind = ExtractLogMarkerText(line, field);
        if (kind == 0) {
            counter_ = 0;
            return;
        }
        ++counter_;
        const std::string_view value = TrimBlanksView(field);
        if (kind == 1) {
            if (counter_ == 1) ConvertRecordDate(value, dateText_, date_, dateOk_);
            if (counter_ == 2) AddSystem(dateText_, date_, dateOk_, value);
            return;
        }
        switch (counter_) {
            case 1: ConvertRecordDate(value, dateText_, date_, dateOk_); break;
            case 2: name_.assign(value); break;
            case 3: status_.assign(value); break;
            case 4: reply_.assign(value); break;
            case 5: AddResult(dateText_, date_, dateOk_, name_, value, status_, reply_); break;
            default: break;
        }
    }

    void DbfRecord(TDbf& dbf, bool hasReply) {
        const std::string t = dbf.FieldByName("time").AsString();
        std::string timeText;
        int h = 0, n = 0, sec = 0;
        TDateTime tv;
        if (t.size() >= 6 && ParseTwo(t, 0, h) && ParseTwo(t, 2, n) && ParseTwo(t, 4, sec) && TryEncodeTime(h, n, sec, 0, tv)) {
            timeText = FormatDateTime("tt", tv);
        } else {
            const char sep = FormatSettings()->TimeSeparator;
            timeText = t.substr(0, std::min<size_t>(2, t.size())) + sep + (t.size() > 2 ? t.substr(2, 2) : "") + sep +
                       (t.size() > 4 ? t.substr(4, 2) : "");
        }
        const std::string dateText = dbf.FieldByName("Date").AsString() + " " + timeText;
        TDateTime value = 0;
        const bool ok = dates_.Read(dateText, value);
        if (dbf.FieldByName("SysMsg").AsBoolean()) {
            AddSystem(dateText, value, ok, dbf.FieldByName("host").AsString());
            return;
        }
        const std::string status = dbf.FieldByName("status_str").AsString();
        AddResult(dateText, value, ok, dbf.FieldByName("host").AsString(), dbf.FieldByName("testmethod").AsString(), status,
                  hasReply ? dbf.FieldByName("reply").AsString() : DbfReplyText(dbf, status));
    }

private:
    static bool ParseTwo(const std::string& s, size_t at, int& out) {
        if (!std::isdigit(static_cast<unsigned char>(s[at])) || !std::isdigit(static_cast<unsigned char>(s[at + 1])))
            return false;
        out = (s[at] - '0') * 10 + (s[at + 1] - '0');
        return true;
    }

    // The reply of an older DBF log without the "reply" field, from its numbers and status.
    static std::string DbfReplyText(TDbf& dbf, const std::string& status) {
        const std::string replyTime = dbf.FieldByName("replytime").AsString();
        if (dbf.FieldByName("replytime").AsFloat() != 0) return replyTime;
        const std::string diskSpace = dbf.FieldByName("diskspace").AsString();
        if (dbf.FieldByName("diskspace").AsFloat() != 0) return diskSpace;
        const int64_t code = dbf.FieldByName("status_cod").AsInteger();
        if (code == 7 || code == 8 || code == 10 || (code == 1 && !status.empty())) return "0";
        return {};
    }

    TLogStorage& store_;
    TDateReader dates_;
    std::string lastStamp_, lastStampText_;
    bool lastStampOk_ = false, lastStampValid_ = false;
    std::string dateText_, name_, status_, reply_, field_;
    TDateTime date_ = 0;
    bool dateOk_ = false;
    bool lastPlain_ = false;
    int counter_ = 0;
    TLogList* last_ = nullptr;  // the test of the record before
};

bool TLogStorage::LoadLog(const std::string& fileName, bool sortLater) {
    // A folder, a FIFO or a device is named as such; a name that is not there is left to the open,
    // which says why.
    CheckRegularFile(fileName);
    const bool hadLists = Count() > 0;
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    const std::string ext =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : LowerAscii(fileName.substr(dot));
    enum { kHtml, kText, kDbf } kind;
    if (ext == LogFileExtensions[LogFormatHTML]) {
        kind = kHtml;
    } else if (ext == LogFileExtensions[LogFormatText]) {
        kind = kText;
    } else if (ext == LogFileExtensions[LogFormatDBF]) {
        kind = kDbf;
    } else if (ext == LogFileExtensions[LogFormatPlugin]) {
        CurrentPrompt().ShowMessage("Sorry, the current version of Quillet does not support plug-ins");
        return false;
    } else {
        CurrentPrompt().ShowMessage("Sorry, the current version of Quillet does not support this type of log file (" + ext + ")");
        return false;
    }
    if (Count() == 0) lists_.emplace_back().Invalidate();  // the system list has no figures

    TLogLoader loader(*this);
    int64_t count = 0;
    auto step = [&](int64_t position) {
        if (!Progress || ++count % kProgressStep != 0) return;  // counted only for the progress shown
        Progress->SetPosition(position);
        Progress->SetCount(std::to_string(count) + " records");
        Progress->ProcessMessages();
        if (Progress->Stopped()) throw ELoadStopped();
    };
    if (Progress) Progress->SetOperation("Loading ..");
    if (kind == kDbf) {
        TDbf dbf;
        dbf.FileName = fileName;
        dbf.ReadOnly = true;
        dbf.Open();
        const bool hasReply = dbf.FindField("reply") >= 0;
        if (Progress) Progress->SetMaximum(dbf.RecordCount());
        for (dbf.First(); !dbf.Eof(); dbf.Next()) {
            step(dbf.RecNo());
            loader.DbfRecord(dbf, hasReply);
        }
        dbf.Close();
    } else {
        TLogPieces pieces(fileName);
        if (Progress) Progress->SetMaximum(pieces.FileSize());
        const char* data;
        size_t size;
        int64_t offset;
        std::string line;
        while (pieces.Next(data, size, offset)) {
            if (kind == kText) {
                if (!Progress) {
                    ForEachLine(data, size, [&](std::string_view text, const TLineTabs& tabs, size_t) { loader.TextLine(text, tabs); });
                    continue;
                }
                ForEachLine(data, size, [&](std::string_view text, const TLineTabs& tabs, size_t next) {
                    step(offset + static_cast<int64_t>(next));
                    loader.TextLine(text, tabs);
                });
                continue;
            }
            size_t pos = 0;
            while (pos < size) {
                const char* start = data + pos;
                const void* lf = std::memchr(start, '\n', size - pos);
                size_t len = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : size - pos;
                pos += len + (lf ? 1 : 0);
                if (len > 0 && start[len - 1] == '\r') --len;
                step(offset + static_cast<int64_t>(pos));
                line.assign(start, len);
                loader.HtmlLine(line);
            }
        }
    }

    if (hadLists) sortOwed_ = true;
    if (!sortLater) SortLoaded();
    if (loader.wrongDate)
        CurrentPrompt().ShowMessage(
            "Warning: Wrong date format encountered in the log file\r\nThe system default date format may have been changed");
    return true;
}

TLogStorage& LogStorage() {
    // Never destroyed: at exit the system takes the store's memory back at once, rather than the
    // program handing it back list by list.
    static TLogStorage& store = *new TLogStorage;
    return store;
}

}  // namespace nv::tessaly

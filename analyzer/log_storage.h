#pragma once
// The log store of the log-analysis program: every log loaded (HTML, text and DBF logs of the monitor)
// as per-test lists of result lines "date TAB status TAB reply", plus the list of system messages. The
// statistics, the charts, the reports and the script commands read nothing but this store.
//
// Each line keeps the date-time its date text was read as when it was stored, so the date filter, the
// sort and the statistics never parse a date again; tests are found by a hash of (name, method) under a
// key of the process's own.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/datetime.h"

namespace nv::tessaly {

// The bytes of every stored line, in large blocks: storing a line costs no allocation of its own.
class TTextArena {
public:
    // Room for n bytes that stay where they are until Clear.
    [[gnu::always_inline]] char* Allocate(size_t n) {
        if (n > left_) NextBlock(n);
        char* p = free_;
        free_ += n;
        left_ -= n;
        return p;
    }
    void Clear();

private:
    struct TFree {
        void operator()(char* p) const { std::free(p); }
    };
    struct TBlock {
        std::unique_ptr<char, TFree> Bytes;
        size_t Size;
    };
    void NextBlock(size_t n);
    std::vector<TBlock> blocks_;
    // The blocks of the last contents, kept by Clear for the next load (a refresh reloads the same
    // logs), so their memory is not given back and faulted in again.
    std::vector<TBlock> spare_;
    char* free_ = nullptr;
    size_t left_ = 0;
    size_t blockSize_ = 0;
};

// A stored line: the date-time its date text was read as, and its text, which stands right behind the
// line in the store's pool. The length is kept in 32 bits: a line is 16 bytes before its text, which
// a large log feels in every pass over its lines.
class TLogLine {
public:
    std::string_view Text() const { return {reinterpret_cast<const char*>(this) + sizeof(TLogLine), size_}; }
    TDateTime Date = 0;   // the date-time of the text before the first TAB
    bool DateOk = false;  // false: that text is no date (and Date is 0)

private:
    friend class TLinePool;
    uint32_t size_ = 0;
};
static_assert(sizeof(TLogLine) == 16);

// Every line of the store in the order they were read, each with its text right behind it: one block
// of memory written in sequence, so a list only keeps pointers to its lines. A reader of one test's
// lines (statistics, charts, detailed pages) finds a line and its bytes in one place, so fetching the
// lines ahead of their use is one step rather than a chain.
class TLinePool {
public:
    // A line with room for textBytes bytes of text, whose first byte is given in text.
    [[gnu::always_inline]] const TLogLine* Add(size_t textBytes, TDateTime date, bool dateOk, char*& text) {
        if (textBytes > UINT32_MAX) TooLong();
        char* at = bytes_.Allocate((sizeof(TLogLine) + textBytes + alignof(TLogLine) - 1) & ~(alignof(TLogLine) - 1));
        // Field by field: a whole TLogLine built on the stack and copied in would be read back in one
        // wide load from narrower stores, which stalls on every line.
        TLogLine* line = new (at) TLogLine;
        text = at + sizeof(TLogLine);
        line->size_ = static_cast<uint32_t>(textBytes);
        line->Date = date;
        line->DateOk = dateOk;
        return line;
    }
    void Clear() { bytes_.Clear(); }

private:
    [[noreturn]] static void TooLong();
    // Every allocation is a multiple of the line's alignment and blocks are aligned for any object,
    // so each line stands aligned.
    TTextArena bytes_;
};

// A test's row figures over its result lines as they were added, kept up line by line while the lines
// come in, so that the test list of a large log needs no second pass over it. They stand for the lines
// only while those stand as added: a deletion or a sort makes them void, and the figures are then
// computed from the lines.
struct TRunningFigures {
    // Wide enough for any number of replies that each fit 64 bits.
    __int128 Sum = 0;
    int64_t Count = 0, Min = -1, Max = -1;
    double Alive = 0, Dead = 0, Total = 0;
    // The line added last: its date-time, status index and whether its date was read.
    TDateTime LastDate = 0;
    int LastStatus = -1;
    bool Valid = true;
    char DecimalSeparator = 0;  // the one the replies were read with
    bool RatiosEnded = false;   // an unreadable date ended the shares
    bool LastDateOk = false;
    bool HasLast = false;
    // No line came before one of an earlier date-time: the sort by date would leave them as they are.
    bool InOrder = true;
    // Takes the newest result line with its status field (the text between its first and second TAB)
    // and its ending (the line's text from the status on); both may be views of the same bytes
    // elsewhere, which are then read rather than the line's own just written.
    void Take(const TLogLine& line, std::string_view status, std::string_view ending);
};

// The lines of a list, by pointer into the pool. Most tests of a large log hold a few lines - a test
// logged once holds three: its name, its method and one result - so up to three pointers stand in the
// list itself and no block of memory is taken for them. A longer list keeps its pointers in a block of
// its own, ahead of which stand the name and method lines the list had when it left its own room: a
// list is found by those (its key) whatever happens to its lines afterwards.
class TLineRefs {
public:
    TLineRefs() = default;
    TLineRefs(const TLineRefs&) = delete;
    TLineRefs& operator=(const TLineRefs&) = delete;
    ~TLineRefs() {
        if (capacity_ != 0) std::free(heap_);
    }
    size_t size() const { return size_; }
    const TLogLine* operator[](size_t i) const { return data()[i]; }
    const TLogLine* back() const { return data()[size_ - 1]; }
    const TLogLine* const* data() const { return capacity_ == 0 ? inline_ : heap_ + kKeyLines; }
    const TLogLine** data() { return capacity_ == 0 ? inline_ : heap_ + kKeyLines; }
    // Where the next line's pointer goes (to fetch it ahead of its use).
    const void* End() const { return data() + size_; }
    [[gnu::always_inline]] void push_back(const TLogLine* line) {
        if (size_ == (capacity_ == 0 ? kInline : capacity_)) Grow();
        data()[size_++] = line;
    }
    void erase(size_t i) {
        if (i < kKeyLines) Detach();  // the key stays where it was
        const TLogLine** d = data();
        std::memmove(d + i, d + i + 1, (size_ - i - 1) * sizeof(d[0]));
        --size_;
    }
    // The pointers from..end may be reordered: lines 0 and 1, when among them, keep their place as the key.
    void Reorder(size_t from) {
        if (from < kKeyLines) Detach();
    }
    // Line k (0: name, 1: method) as first stored.
    const TLogLine* Key(size_t k) const {
        if (capacity_ != 0) return heap_[k];
        return k < size_ ? inline_[k] : nullptr;
    }

private:
    static constexpr uint32_t kInline = 3;
    static constexpr size_t kKeyLines = 2;
    void Grow();
    // From the list's own room to a block, so that the first two lines stand apart as the key.
    void Detach() {
        if (capacity_ == 0) Grow();
    }
    union {
        const TLogLine* inline_[kInline] = {};
        const TLogLine** heap_;  // the key's two lines, then capacity_ lines
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;  // 0: the lines stand in inline_
};

// List 0 holds system lines "date TAB message" from index 0; a test list holds the test name at 0, the
// method text at 1 and result lines from 2 on.
class TLogList {
public:
    TLogList() = default;
    TLogList(const TLogList&) = delete;
    TLogList& operator=(const TLogList&) = delete;
    ~TLogList() { DropWide(); }

    int Count() const { return static_cast<int>(lines_.size()); }
    std::string_view operator[](int i) const { return lines_[static_cast<size_t>(i)]->Text(); }
    const TLogLine& Line(int i) const { return *lines_[static_cast<size_t>(i)]; }
    // The figures take the newest line: its status and ending as Take has them (an empty ending: the
    // line's own text from the status on). True when that line is the first to come before a line of
    // a later date-time: the list then owes a sort.
    bool Written(std::string_view status, std::string_view ending) {
        if (!(flags_ & kValid) || lines_.size() <= 2) return false;
        if (ending.empty() && status.data()) {
            const std::string_view text = lines_.back()->Text();
            ending = text.substr(static_cast<size_t>(status.data() - text.data()));
        }
        return Take(*lines_.back(), status, ending);
    }
    // Removes line i; an index outside the list removes nothing.
    void Delete(int i) {
        if (i < 0 || i >= Count()) return;
        lines_.erase(static_cast<size_t>(i));
        Invalidate();
    }
    // Lines from..end in date order; lines of the same date keep their order; unreadable dates first.
    void SortByDate(int from);
    // The row figures over the lines as they were added (Valid false once lines were deleted or sorted).
    TRunningFigures Figures() const;
    bool FiguresValid() const { return flags_ & kValid; }
    // Whether the result lines (2 on) stand in date order, as SortByDate(2) would leave them: known
    // at once while the figures are kept up, else found by a pass over the lines.
    bool InDateOrder() const;
    // The figures taken again over the lines as they stand now (after a sort or a deletion), so that
    // they are kept up again as further lines come.
    void RecountFigures();

private:
    friend class TLogStorage;
    friend class TLogLoader;
    // A line's bytes go to the pool of the store that holds the list (the list keeps no pointer to it:
    // a log of millions of tests has as many lists).
    bool Add(TLinePool& pool, std::string_view text, TDateTime date, bool dateOk) {
        char* bytes;
        lines_.push_back(pool.Add(text.size(), date, dateOk, bytes));
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        return Written(SecondField(lines_.back()->Text()), {});
    }
    // A line of textBytes bytes, written by the caller into text; then Written with its status field.
    [[gnu::always_inline]] void AddWritten(TLinePool& pool, size_t textBytes, TDateTime date, bool dateOk, char*& text) {
        lines_.push_back(pool.Add(textBytes, date, dateOk, text));
    }
    // A line stored before (a method text many tests share).
    void AddStored(const TLogLine* line) { lines_.push_back(line); }
    bool Take(const TLogLine& line, std::string_view status, std::string_view ending);
    // A stored line's status field and its text from the status on, as Written takes them.
    static void StatusAndEnding(std::string_view text, std::string_view& status, std::string_view& ending) {
        status = SecondField(text);
        ending = status.data() ? text.substr(static_cast<size_t>(status.data() - text.data())) : std::string_view();
    }
    void Invalidate() {
        DropWide();
        flags_ &= static_cast<uint8_t>(~(kValid | kCounted));
    }
    void DropWide() {
        if (flags_ & kWide) delete wide_;
        flags_ &= static_cast<uint8_t>(~kWide);
    }
    TLineRefs lines_;
    // The key: the list's name and method lines as first stored (the pool keeps them however the list
    // changes), so the key costs no copy of its own.
    std::string_view Name() const { return KeyText(0); }
    std::string_view Method() const { return KeyText(1); }
    std::string_view KeyText(size_t k) const {
        const TLogLine* line = (flags_ & kKeyed) ? lines_.Key(k) : nullptr;
        return line ? line->Text() : std::string_view();
    }
    // The test whose record followed this one's last time (its index; 0: none): monitors log their
    // tests in the same order cycle after cycle, so the next test is usually found here.
    uint32_t next_ = 0;
    // The running figures. A list of one result line - most tests of a log of many tests - has them in
    // its own few bytes: that line's value and status index; from a second result line on they are
    // kept whole in a block of their own (wide_).
    int8_t status_ = -1;
    char separator_ = 0;  // the decimal separator the replies were read with
    enum : uint8_t { kValid = 1, kCounted = 2, kWide = 4, kKeyed = 8 };
    uint8_t flags_ = kValid;
    union {
        int64_t value_ = 0;  // kCounted: the reply value of the one result line
        TRunningFigures* wide_;
    };

public:
    // The text between a line's first and second TAB: its status.
    static std::string_view SecondField(std::string_view text) {
        const size_t tab = text.find('\t');
        if (tab == std::string_view::npos) return {};
        text.remove_prefix(tab + 1);
        return text.substr(0, text.find('\t'));
    }
};

// Every test of a log has a list: a log of millions of tests feels each byte of it.
static_assert(sizeof(TLogList) <= 48);

// Where a load reports its progress; the window binds a label and a bar to it.
class TLoadProgress {
public:
    virtual ~TLoadProgress() = default;
    virtual void SetOperation(const std::string& text) = 0;  // "Loading ..", "Sorting .."
    virtual void SetMaximum(int64_t max) = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual void SetCount(const std::string& text) = 0;      // "<n> records"
    virtual void ProcessMessages() {}
    // Whether the work is to end now (the program is stopping); asked after each ProcessMessages.
    virtual bool Stopped() { return false; }
};

// Thrown out of a load or a rebuild that ended because its progress said Stopped: no failure, so
// nothing is reported; what the store and the rows hold then is incomplete.
class ELoadStopped : public std::exception {
public:
    const char* what() const noexcept override { return "The load was stopped"; }
};

class TLogStorage {
public:
    int Count() const { return static_cast<int>(lists_.size()); }
    TLogList* Item(int index) { return index >= 0 && index < Count() ? &lists_[static_cast<size_t>(index)] : nullptr; }
    const TLogList* Item(int index) const {
        return index >= 0 && index < Count() ? &lists_[static_cast<size_t>(index)] : nullptr;
    }
    TLogList* SystemList() { return Item(0); }
    const TLogList* SystemList() const { return Item(0); }
    void Clear();
    // Index of the test (1 .. Count-1) with exactly this name and method text; -1 when none.
    int FindTest(std::string_view name, std::string_view method) const;
    int AddTest(std::string_view name, std::string_view method);
    // Adds a line to a list of this store, its date read from the text.
    void AddLine(TLogList& list, std::string_view text);

    // The date filter: inclusive whole days; 0 is an open bound.
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    bool InDateRange(const std::string& line) const;
    bool InDateRange(const TLogLine& line) const { return InDateRange(line.Date, line.DateOk); }
    bool InDateRange(TDateTime date, bool dateOk) const;

    // Adds the records of one log file (".htm", ".txt", ".dbf"); an unsupported extension is refused with
    // a message and adds nothing (false). What is not a regular file (a folder, a FIFO, a device) is
    // refused with an EInOutError, never opened to be read. Read errors pass to the caller; what was
    // added before stays.
    // The test lists are put in date order at the end (stable: records of one date-time keep the order
    // they were read in); with sortLater that waits for SortLoaded, so that logs appended one after
    // another are sorted once. A log whose records stand in date order, as the monitor writes them,
    // costs no sort.
    bool LoadLog(const std::string& fileName, bool sortLater = false);
    // Puts the test lists in date order that the loads since the last sort left out of it: after a first
    // load only the lists whose lines came out of order (noted while they came); after an append to a
    // loaded store every list, those in order left as they are. Nothing when no sort is owed.
    void SortLoaded();

    TLoadProgress* Progress = nullptr;

private:
    // A list of the store by its index (1 .. Count-1 for tests).
    TLogList& At(uint32_t index) { return lists_[index]; }
    // A deque keeps the lists close together and in place as tests are added.
    std::deque<TLogList> lists_;
    TLinePool pool_;
    bool sortOwed_ = false;  // a load appended to a loaded store and the lists are not sorted since
    // The lists whose lines came out of date order since the last sort (each once: a list is noted when
    // its first line out of order comes).
    std::vector<TLogList*> unordered_;
    // A list the line just added put out of date order.
    void Unordered(TLogList& list) { unordered_.push_back(&list); }
    // One list in date order from its first result line on, its figures taken again.
    static void SortList(TLogList& list);
    // The index of the tests: a test's key is (name, method), read back from the test's own lines in
    // the pool, which stay where they are until Clear; so the index holds no copy of any name, only
    // each test's list index and 32 bits of its key's hash - 8 bytes a slot, open addressing, at most
    // three quarters full (a log of millions of tests has as many keys).
    struct TSlot {
        uint32_t List = 0;  // 0: empty (list 0 is no test)
        uint32_t Hash = 0;
    };
    std::vector<TSlot> slots_;
    size_t used_ = 0;
    static uint32_t KeyHash(std::string_view name, std::string_view method, size_t& methodHash);
    // The slot holding the test of this key, or the empty one where it would go.
    size_t Probe(uint32_t hash, std::string_view name, std::string_view method) const;
    void GrowIndex();
    // The line of a method text many tests share: tests of a log have few methods, and a test's method
    // line is stored once for each (the last stored of each of a few hash values).
    std::array<const TLogLine*, 64> methodLines_{};
    // The slot of the key, after making room for one more key; its hash and its method's.
    size_t SlotFor(std::string_view name, std::string_view method, uint32_t& hash, size_t& methodHash);
    // A new test list, indexed in slot unless a test of its key is there already.
    int NewTest(std::string_view name, std::string_view method, size_t slot, uint32_t hash, size_t methodHash);
    // The index of the test's list, added when missing.
    uint32_t TestIndex(std::string_view name, std::string_view method);
    friend class TLogLoader;
};

// The one store of the program.
TLogStorage& LogStorage();

// SipHash with C compression and D finalization rounds of the bytes under the key (k0, k1); the index
// of the tests uses SipHash-1-3 (instantiated: <1, 3> and <2, 4>).
template <int C, int D>
uint64_t SipHash(uint64_t k0, uint64_t k1, std::string_view bytes);

// The date-time at the start of a stored line (the text before its first TAB); false when unreadable.
bool ReadLineDate(std::string_view line, TDateTime& out);

}  // namespace nv::tessaly

#pragma once
// The log store of the log-analysis program: every log loaded (HTML, text and DBF logs of the monitor)
// as per-test lists of result lines "date TAB status TAB reply", plus the list of system messages. The
// statistics, the charts, the reports and the script commands read nothing but this store.
//
// Each line keeps the date-time its date text was read as when it was stored, so the date filter, the
// sort and the statistics never parse a date again; tests are found by a hash of (name, method).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/datetime.h"

namespace nv::tessaly {

struct TLogLine {
    std::string Text;
    TDateTime Date = 0;   // the date-time of the text before the first TAB
    bool DateOk = false;  // false: that text is no date (and Date is 0)
};

// List 0 holds system lines "date TAB message" from index 0; a test list holds the test name at 0, the
// method text at 1 and result lines from 2 on.
class TLogList {
public:
    int Count() const { return static_cast<int>(Lines.size()); }
    const std::string& operator[](int i) const { return Lines[static_cast<size_t>(i)].Text; }
    const TLogLine& Line(int i) const { return Lines[static_cast<size_t>(i)]; }
    void Add(std::string text, TDateTime date, bool dateOk) { Lines.push_back({std::move(text), date, dateOk}); }
    void Add(std::string text);  // reads the date itself
    void Delete(int i) { Lines.erase(Lines.begin() + i); }
    std::vector<TLogLine> Lines;
};

// Where a load reports its progress; the window binds a label and a bar to it.
class TLoadProgress {
public:
    virtual ~TLoadProgress() = default;
    virtual void SetOperation(const std::string& text) = 0;  // "Loading ..", "Sorting .."
    virtual void SetMaximum(int64_t max) = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual void SetCount(const std::string& text) = 0;      // "<n> records"
    virtual void ProcessMessages() {}
};

class TLogStorage {
public:
    int Count() const { return static_cast<int>(lists_.size()); }
    TLogList* Item(int index) { return index >= 0 && index < Count() ? lists_[static_cast<size_t>(index)].get() : nullptr; }
    const TLogList* Item(int index) const {
        return index >= 0 && index < Count() ? lists_[static_cast<size_t>(index)].get() : nullptr;
    }
    TLogList* SystemList() { return Item(0); }
    const TLogList* SystemList() const { return Item(0); }
    void Clear();
    // Index of the test (1 .. Count-1) with exactly this name and method text; -1 when none.
    int FindTest(std::string_view name, std::string_view method) const;
    int AddTest(const std::string& name, const std::string& method);

    // The date filter: inclusive whole days; 0 is an open bound.
    TDateTime DateFrom = 0;
    TDateTime DateTo = 0;
    bool InDateRange(const std::string& line) const;
    bool InDateRange(const TLogLine& line) const;

    // Adds the records of one log file (".htm", ".txt", ".dbf"); an unsupported extension is refused with
    // a message and adds nothing. Read errors pass to the caller; what was added before stays.
    void LoadLog(const std::string& fileName);

    TLoadProgress* Progress = nullptr;

private:
    struct TKeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct TKeyEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    std::vector<std::unique_ptr<TLogList>> lists_;
    std::unordered_map<std::string, int, TKeyHash, TKeyEqual> index_;
    mutable std::string keyBuffer_;
    friend class TLogLoader;
};

// The one store of the program.
TLogStorage& LogStorage();

// The date-time at the start of a stored line (the text before its first TAB); false when unreadable.
bool ReadLineDate(std::string_view line, TDateTime& out);

}  // namespace nv::tessaly

#pragma once
// Schedules: named lists of day-and-minute intervals saying when tests may run and alerts may fire,
// with day 8 standing for the holidays of the holiday list. Stored in schedule.lst (no key); files of
// two older formats are converted on loading, after a backup copy is offered.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/lists/profile_list.h"

namespace nv {

class ERangeError : public Exception {
public:
    using Exception::Exception;
};

constexpr uint8_t kHolidayDay = 8;
constexpr uint16_t kPlaceholderStart = 1500;  // an empty row of the interval editor
constexpr size_t kScheduleGridSize = 192;      // 24 hours x 8 days

struct TInterval {
    uint8_t day = 0;     // 1..7 = Monday..Sunday, 8 = holiday
    uint16_t start = 0;  // first minute inside, 0..1439; kPlaceholderStart = empty row
    uint16_t end = 0;    // last minute inside (inclusive)
    bool operator==(const TInterval&) const = default;
};

class TSchedule {
public:
    std::string Name;
    int32_t ID = 0;
    std::array<uint8_t, 16> Reserved{};  // kept as loaded

    int Count() const { return static_cast<int>(intervals_.size()); }
    void Clear() { intervals_.clear(); }
    void GetInterval(int i, TInterval& out) const { out = intervals_.at(CheckIndex(i)); }
    void SetInterval(int i, const TInterval& in) { intervals_.at(CheckIndex(i)) = in; }
    TInterval* IntervalPtr(int i) { return &intervals_.at(CheckIndex(i)); }
    int AddInterval(const TInterval& in);
    void InsertInterval(int i, const TInterval& in);
    void DeleteInterval(int i);
    const std::vector<TInterval>& Intervals() const { return intervals_; }

    // Drops placeholders, sorts by day and start, drops contained intervals and merges adjacent or
    // overlapping ones of the same day.
    void Normalize();
    // The 192-cell hour grid (cell = hour * 8 + day - 1): '0' untouched, '1' touched, '2' an interval
    // starts inside the hour, '3' one ends inside it.
    void FromGrid(const std::string& grid);
    void ToGrid(std::string& grid) const;
    // One click of the editor's grid: '1' adds the hour, '0' cuts it out.
    void SetGridCell(int day, int hour, char ch);
    bool IsActiveNow() const;

private:
    size_t CheckIndex(int i) const;
    std::vector<TInterval> intervals_;
};

TListFileFormat SchedulesFileFormat();
// Whether a file without the signature is one of the oldest format: at least one whole 448-byte record
// (a name's length byte, 255 name bytes, the 192-cell hour grid), and the grid cells of every whole
// record all '0' to '3'. Bytes after the last whole record, fewer than a record, are no record.
bool IsOldestScheduleFormat(const std::string& bytes);

class TSchedulesList : public TProfileList<TSchedule> {
public:
    TSchedulesList() : TProfileList(SchedulesFileFormat()) {}

    // A new schedule active at every minute of days 1 to 8; -1 when the name exists.
    int AddNew(const std::string& name);
    // Frees all schedules and starts the ids again from 1.
    void Clear() override;
    // Reads versions 6 and 7; version 5 and the signature-less oldest format are converted and the
    // file rewritten at once, after OfferBackupCopy (asked only when interactive). When that copy cannot
    // be made the schedules read are used unconverted: the file is left as it is and noted so
    // (UnconvertedNote), and its first save keeps its bytes beside it. A file shorter than one record of
    // the oldest format that does not begin with the signature's length raises File "<name>" is empty
    // and is left as it is. Any other file that is neither signed nor of the oldest format is damaged (a
    // damaged signature among them): the header's error is raised and nothing is converted.
    void LoadFromFile(const std::string& fileName, bool interactive);

protected:
    void ReadRecord(TFileStreamEx& s, TSchedule& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const TSchedule& rec) const override;

private:
    // Returns whether the file's count agreed with its bytes (else it is read in part, quietly: a count
    // below 0 announces nothing, and the schedules the bytes hold are read).
    bool ReadVersion5(TFileStreamEx& s, TListFrame& frame);
    // Reads a file that IsOldestScheduleFormat took.
    void ReadOldestFormat(const std::string& bytes);
};

// A missing schedule object counts as active.
bool IsActiveNow(const TSchedule* schedule);
// True when SchedulesList has no schedule with that id, else that schedule's IsActiveNow.
bool IsScheduleActive(int32_t id);

extern TSchedulesList* SchedulesList;

}  // namespace nv

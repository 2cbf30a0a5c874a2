#pragma once
// The holiday list: calendar days kept as whole days since 1899-12-30, in the order they were added,
// stored in holidays.lst.
#include <cstdint>

#include "core/base/datetime.h"
#include "core/lists/profile_list.h"

namespace nv {

// One holiday; the day number doubles as the record id, so duplicates collapse on adding.
struct THoliday {
    int32_t ID = 0;
};

TListFileFormat HolidaysFileFormat();

class TDayList : public TProfileList<THoliday> {
public:
    TDayList() : TProfileList(HolidaysFileFormat()) {}

    // The day number of a date: rounded to the nearest whole day, halves to the even one.
    static int32_t DayNumber(TDateTime date);

    void Add(TDateTime date);
    void Remove(TDateTime date);
    bool Contains(TDateTime date) const;
    int32_t Day(int index) const { return Item(index)->ID; }

protected:
    void ReadRecord(TFileStreamEx& s, THoliday& rec, uint16_t version) override;
    void WriteRecord(TFileStreamEx& s, const THoliday& rec) const override;
};

extern TDayList* HolidaysList;

}  // namespace nv

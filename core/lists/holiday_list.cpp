/*
 * Turns dates into whole day numbers and uses them as record ids, so adding, removing and testing
 * a day are id lookups in the base list.
 */
#include "core/lists/holiday_list.h"

#include <cmath>

#include "core/files/list_keys.h"

namespace nv {

TDayList* HolidaysList = nullptr;

TListFileFormat HolidaysFileFormat() {
    TListFileFormat f;
    f.signature = "YqNvDList";
    f.currentVersion = 5;
    f.lowestVersion = 5;
    f.lastIdFromVersion = 0;
    f.key = kHolidaysListKey;
    f.wrongSignatureText = "File is corrupt, or is not a DayList file";
    f.tooFewRecordsText = "Cannot read DayList. File may be corrupt";
    return f;
}

// Day 2.25 gives 2 and 2.75 gives 3; the halves 2.5 and 3.5 give 2 and 4.
int32_t TDayList::DayNumber(TDateTime date) {
    // std::nearbyint rounds halves to even under the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(date));
}

void TDayList::Add(TDateTime date) {
    THoliday h;
    h.ID = DayNumber(date);
    // With keepID true, a day already present makes the base Add return -1 and leaves the list
    // unchanged.
    TProfileList::Add(h, true);
}

void TDayList::Remove(TDateTime date) {
    const int i = IndexOfID(DayNumber(date));
    if (i >= 0) Delete(i);
}

bool TDayList::Contains(TDateTime date) const { return IndexOfID(DayNumber(date)) >= 0; }

void TDayList::ReadRecord(TFileStreamEx& s, THoliday& rec, uint16_t) { rec.ID = s.ReadInt32(); }

void TDayList::WriteRecord(TFileStreamEx& s, const THoliday& rec) const { s.WriteInt32(rec.ID); }

}  // namespace nv

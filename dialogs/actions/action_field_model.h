#pragma once
// The widget-free half of the action editor: the conversions between a stored field and the value its
// control shows, and the checks run on OK, both driven by the rows of action_page_table.h. The dialog
// gives access to its controls through TFormAccess; tests can give a plain map instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/test_record_fields.h"
#include "dialogs/actions/action_page_table.h"

namespace nv {

// The value a control shows: Text for text controls; Number for spin edits, check boxes (0 or 1),
// lists and option groups (the item index, -1 for none), and the id controls (id, -1 for none; the
// master action: bad-list index + 1, 0 for none; the repeat: -1 "until status changes").
struct TFieldValue {
    std::string Text;
    int64_t Number = 0;
    bool operator==(const TFieldValue&) const = default;
};

class TFormAccess {
public:
    virtual ~TFormAccess() = default;
    virtual TFieldValue Get(const TFieldRow& row) = 0;
    virtual void Set(const TFieldRow& row, const TFieldValue& value) = 0;
    // Whether an id control (template, folder, schedule, master action) has an entry selected.
    virtual bool Selected(const TFieldRow& row) = 0;
    // The shown number of any control by objectName (a check box that edits no field included).
    virtual int64_t Number(const char* control) = 0;
};

struct TCheckFailure {
    std::string Message;
    std::string Focus;  // objectName of the control that gets the focus
    bool operator==(const TCheckFailure&) const = default;
};

// The value a new action's control starts with.
TFieldValue DefaultValue(const TFieldRow& row);
// The shown value of the stored field (the row's field in view).
TFieldValue ShownValue(const TFieldRow& row, const TRecordView& view);
// Writes the shown value into the stored field. A list, option group or folder with nothing selected
// leaves the field as it was.
void StoreValue(const TFieldRow& row, const TFieldValue& value, TRecordView& view);

// The descriptor index of the row's field; throws std::out_of_range naming the field when absent.
size_t FieldIndex(const TFieldRow& row, const TRecordDesc& desc);

// Runs the rows' checks in order, changing texts in place where the row says so; the first failure (a
// text longer than the list file stores fails first, the bound named).
std::optional<TCheckFailure> CheckRows(const std::vector<TFieldRow>& rows, TFormAccess& form);
// The value checks of the SNMP trap page, by MIB value type.
std::optional<TCheckFailure> CheckTrapValue(TFormAccess& form);

// "hh:nn:ss" of a day fraction, and back: hours 0..23, minutes and seconds 0..59, each one or two
// digits; anything else (blanks of an unfilled mask included) does not read.
std::string TimeOfDayText(double value);
bool ParseTimeOfDay(const std::string& text, double& value);

// A file name of a page: double quotes removed, trimmed, and a relative name made full against the
// program folder (the working folder of a service is "/"); an empty name stays empty.
std::string FullFileName(const std::string& typed);

std::string TrimText(const std::string& s);

}  // namespace nv

#pragma once
// The Options dialog as data: one row per control that edits a key of norvan.ini. The dialog builds its
// pages, loads, enables and saves its controls by walking this table; only what a row cannot say (palettes,
// the column editor, the IP monitor colours, the report slots, the scheduler rows, the log checks) is
// written as code beside it.
#include <string>
#include <vector>

#include "core/base/datetime.h"

namespace nv {

struct TSettings;
struct TKeyDef;

enum class TCtlKind {
    Check,       // QCheckBox: 0 or 1
    Radio,       // a group of radio buttons: the index of the chosen one
    Spin,        // QSpinBox within Min..Max
    SecondsSpin, // QDoubleSpinBox in seconds over a value in milliseconds
    Edit,        // QLineEdit, free text
    FileEdit,    // QLineEdit of a file name with its file chooser (FileFilter, DefaultExt)
    TemplateEdit,// QLineEdit of a file name template with the chooser of its folder
    Password,    // QLineEdit, masked
    List,        // drop-down list: the index of the chosen entry
    TextList,    // drop-down list holding the chosen entry's text
    EditCombo,   // editable combo box holding its text
    NumberEdit,  // QLineEdit holding an integer typed as text
    TimeEdit,    // QLineEdit with the mask 99:99 over a time of day
    Palette,     // read-only palette name with its button; holds the palette id
    ReportProfile, // drop-down list of the report profiles; holds the profile id
    ActionProfile, // drop-down list of the action profiles; holds the profile id (-1 none)
};

enum class TConversion {
    None,
    Inverted,      // a check box shown clear when the setting is on
    ItemOneTrue,   // a two-item radio group over a boolean: item 1 = true
    ItemZeroTrue,  // a two-item radio group over a boolean: item 0 = true
    EntryPlus1,    // the stored number is the chosen entry + 1
    AtLeast1,      // a number box: a value below 1 is saved as 1
    Trim,          // text trimmed on saving
    FontName,      // copied back only when a name is chosen
};

enum class TLoadPhase { Creation, Activation };

struct TOptionRow {
    int Page;
    std::string Name;     // the control's objectName
    TCtlKind Kind;
    std::string Caption;  // label or check-box text; radio groups: the group title
    std::string Section;  // [Section] Key of norvan.ini
    std::string Key;
    int Min = 0, Max = 0, Step = 1;
    TConversion Conv = TConversion::None;
    TLoadPhase Phase = TLoadPhase::Activation;
    std::string Items{};    // radio and list entries, separated by '|'
    std::string EnabledBy{};// objectName of the check, radio group or list that enables this control
    unsigned EnabledMask = 0;         // bit v set: enabled while the controller's value is v
    int SubPage = -1;       // the Miscellaneous page's sub-page the control stands on (MiscSubPages()); -1 none
    std::string FileFilter{};  // FileEdit: the chooser's filters, "description|patterns|..."
    std::string DefaultExt{};  // FileEdit: the extension added to a name chosen without one
};

// The Miscellaneous page's sub-pages, in the order of its list.
const std::vector<std::string>& MiscSubPages();

const std::vector<TOptionRow>& OptionRows();
std::vector<std::string> RowItems(const TOptionRow& row);

// The definition of the row's key in SettingsKeys(); nullptr when the table has none.
const TKeyDef* FindSettingsKey(const std::string& section, const std::string& key);

// The field a row edits inside a settings record: exactly one pointer is set.
struct TFieldRef {
    int* Int = nullptr;
    bool* Bool = nullptr;
    std::string* Text = nullptr;
    TDateTime* Time = nullptr;
};
// Throws std::logic_error for a row whose key has no field.
TFieldRef RowField(const TOptionRow& row, TSettings& s);

// The value a control shows for a stored setting, and back. Controls hold an integer (Check, Radio, Spin,
// List, SecondsSpin in hundredths of a second) or a text (the other kinds).
struct TCtlValue {
    int Number = 0;
    std::string Text;
};
TCtlValue ToControl(const TOptionRow& row, TSettings& s);
void FromControl(const TOptionRow& row, const TCtlValue& v, TSettings& s);

// The time of day of hours = characters 1-2 and minutes = characters 4-5 of text ("hh:nn").
TDateTime HourMinuteToTime(const std::string& text);
// "hh:nn" of a time of day.
std::string TimeToHourMinute(TDateTime t);
// Leaving a time box: hours above 23 become 23, then minutes of 60 or more become 59.
std::string ClampHourMinute(const std::string& text);

}  // namespace nv

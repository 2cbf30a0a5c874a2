#pragma once
// The one table of the action editor: per action kind its entry text, page and help anchor, and per
// page the rows that bind a control (by objectName) to a field of the kind's record (by the field's
// name in the record descriptor), with the control's label, limits, default, the conversion between
// stored value and shown value, the check run on OK and whether the text feeds the drop-down history.
// No widgets here: the dialog builds its pages from these rows and the model below converts values.
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

// How a row's control shows its value.
enum class TCtl : uint8_t {
    Edit,      // one-line text
    Password,  // one-line text shown as dots
    History,   // editable combo box with the history of texts used before
    File,      // file name with a "..." button choosing a file
    Spin,      // whole number between Min and Max
    Check,     // check box: 0 or 1 shown
    List,      // fixed drop-down list: the item index, or the index of the stored value in Values
    Radio,     // group of option buttons: as List
    Time,      // "hh:nn:ss" text with an edit mask
    Template,  // mail template (id of the entry, -1 for none)
    Folder,    // folder of the global folder list (id, -1 for none)
    Schedule,  // schedule of the global schedule list (id, -1 for none)
    Master,    // bad action of the profile this one depends on (its bad-list index + 1, 0 for none),
               // with the check box UseMasterActionChk
    Repeat,    // count 1..255 with RepeatRadio1, or -1 with RepeatRadio2 "until status changes"
};

// How a stored value becomes the control's value and back.
enum class TConv : uint8_t {
    None,           // text as typed; numbers as they are
    Trim,           // text stored trimmed
    LocalComputer,  // empty shows "<local computer>"; stored trimmed, "<local computer>" stored empty
    Localhost,      // empty shows "localhost"; "localhost" stored empty
    FlagEq1,        // checked when the stored value is 1; stored 1 or 0
    FlagAbove0,     // checked when the stored value is above 0; stored 1 or 0
    AttachMode,     // checked when the stored value is not 0; stored 2 or 0
    TimeOfDay,      // a day fraction shown as hh:nn:ss
};

// The check a row runs when OK is pressed (after its text was trimmed in place where it says so).
enum class TCheck : uint8_t {
    None,
    NotBlank,     // the trimmed text empty gives the message; the text stays as typed
    TrimInPlace,  // the text is trimmed in the control, nothing required
    Required,     // trimmed in place; empty (under When) gives the message
    Selected,     // no entry selected gives the message
    FileName,     // quotes removed and trimmed in place; empty gives the message (only under When) else
                  // the name becomes a full path against the program folder
    NonZeroTime,  // an unreadable time gives "Invalid time"; a time of 0 under When gives the message
};

// A row's condition: its check runs only when the named control shows Value.
struct TWhen {
    const char* Control = nullptr;
    int Value = 0;
};

struct TFieldRow {
    const char* Control = "";  // objectName of the control
    const char* Field = "";    // field name in the kind's record descriptor
    TCtl Kind = TCtl::Edit;
    const char* Label = "";
    int Min = 0, Max = 0, Step = 1;  // Spin limits (Max 0: no limits)
    const char* DefText = "";        // default of a text control
    int64_t DefNumber = 0;           // default of a number, check box, list or time (seconds)
    TConv Conv = TConv::None;
    TCheck Check = TCheck::None;
    const char* Message = "";  // the check's message
    TWhen When{};
    bool History = false;                // the text goes into the combo's history (FillHistory)
    std::vector<const char*> Items{};    // texts of a List or Radio, or the fixed entries of a History combo
    std::vector<int> Values{};           // stored value per item when not the item index
    int MaxLength = 0;                   // text controls: the most characters, 0 no limit
    const char* FileFilter = "";         // File: the dialog's filter "desc|pattern|..."
    const char* FileTitle = "";          // File: the dialog's title
    // Put back to the default on every opening (lists the dialog fills, choices that start over);
    // every other control keeps what it last showed until the action's values are loaded.
    bool Reset = false;
};

// What a row cannot say: filled lists, extra buttons and couplings between controls are done in
// code, named here so a reader of the table knows they exist.
enum class THook : uint8_t {
    None,
    ServiceLabel,  // the first label of the service page names the kind
    TrapType,      // a generic type other than "Enterprise Specific" zeroes and disables the code
    TrapValue,     // the value checks by MIB type
};

struct TActionPage {
    int Id;                   // action id = index of ActionTypeCombo
    const char* Entry;        // ActionTypeCombo's text, and the name of a new action
    const char* Page;         // objectName of the page (stop, start and restart share one)
    const char* HelpAnchor;   // appended to "::/HTML/mframe.htm#actions.htm"
    const char* Explanation;  // fixed text shown on the page, may be empty
    std::vector<TFieldRow> Rows;
    // Stored fields no control edits (reserved blocks, fields another window keeps).
    std::vector<const char*> OffPage;
    std::vector<THook> Hooks;
    // Buttons of the page as objectName and text; each opens a window of another part of the program
    // and stays visible and disabled while that window does not exist.
    std::vector<std::pair<const char*, const char*>> Buttons;
};

// The 25 kinds in id order.
const std::vector<TActionPage>& ActionPages();
const TActionPage& ActionPage(int id);

// The common fields of the frame: the same row form, with the fields of the common record.
const std::vector<TFieldRow>& CommonRows();
const std::vector<const char*>& CommonOffPage();

// Fixed lists the rows share (copies of the kind tables of engine/actions/action_kinds.h).
extern const std::vector<const char*> kMibTypeNames;
extern const std::vector<const char*> kTrapTypeNames;
constexpr const char* kLocalComputerText = "<local computer>";
constexpr const char* kHelpBase = "::/HTML/mframe.htm#actions.htm";

}  // namespace nv

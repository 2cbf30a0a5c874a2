#pragma once
// The method pages of the test properties dialog as data: per method the rows that bind a control to
// a field of the method's parameter record (by the field's name in the record descriptor), and the
// page's help anchor, checks, proposed title and comment, history feeds, key fields and warning. One
// builder, binder and validator (test_page_binder.h) serve every page; a method without rows shows
// only the common properties.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nv {
class TRecordView;
}

namespace nv::dialogs {

class TPageBinder;

enum class TRowControl {
    Line,   // a line edit: the field's text
    Combo,  // an editable combo with history: the field's text
    Spin,   // a spin box: the field's number
    Check,  // a check box: the flag (0 or 1)
    List,   // a drop-down list: the item index
    Radio,  // radio buttons, one per item: the button's value (Values), others leave the buttons
    Button, // a push button bound to no field (Field is null): Clicked runs when pressed
};

struct TPageRow {
    const char* Field;    // in the method's record descriptor
    const char* Control;  // the control's object name
    const char* Label;
    TRowControl Kind;
    int Min = 0, Max = 0, Step = 1, Initial = 0;  // Spin; List: Initial is the index
    std::vector<const char*> Items = {};          // List and Radio captions; Combo's first items
    std::vector<int> Values = {};                 // Radio: stored value of each button
    const char* Suffix = nullptr;                 // unit shown after the control
    bool Trim = false;                            // trimmed in place before the checks
    const char* EnabledBy = nullptr;              // a Check row's control that enables this one
    bool TakesTitle = false;                      // entered while empty: takes the test's title
    std::vector<const char*> ObjectNames = {};    // Radio: the buttons' object names
    // Conversions between the stored value and the control's (units, offsets); none = the same value.
    std::function<int64_t(int64_t)> ToControl = {};
    std::function<int64_t(int64_t)> ToField = {};
    std::function<std::string(const std::string&)> TextToControl = {};
    std::function<std::string(const std::string&)> TextToField = {};
    // Button: what pressing it does (the binder gives the page's controls and its record).
    std::function<void(TPageBinder&)> Clicked = {};
    bool Beside = false;  // placed on the previous row's line instead of a line of its own
    // Combo: runs each time its list is about to drop down (lists read from the system on demand).
    std::function<void(TPageBinder&)> DroppedDown = {};
};

// What the checks and proposals read: the controls' current values by object name.
class TPageValues {
public:
    virtual ~TPageValues() = default;
    virtual std::string Text(const char* control) const = 0;
    virtual int Number(const char* control) const = 0;  // spin value, list index, check 0/1
};

struct TPageCheck {
    std::function<bool(const TPageValues&)> Fails;
    const char* Message;
    const char* Focus;  // the control focused when the check fails
};

// A record field whose value the history combos take (from every test of the list, or the new one).
struct THistoryFeed {
    const char* Field;
    std::vector<const char*> Controls;
};

struct TPageDesc {
    int Method = 0;
    const char* Sheet = "";       // the page's caption
    const char* HelpAnchor = "";  // after "tests.htm"
    std::vector<TPageRow> Rows;
    std::vector<TPageCheck> Checks;  // in order; the first failure wins
    std::function<std::string(const TPageValues&)> ProposeTitle;
    std::function<std::string(const TPageValues&)> ProposeComment;
    std::vector<THistoryFeed> History;
    bool UnknownIsBadEnabled = true;
    // New test added with AddBtn: these controls are emptied and the first focused.
    std::vector<const char*> KeyControls;
    // The host field whose text may hold an address range (AddTestWithRanges); none for other methods.
    const char* RangeField = nullptr;
    // The page's warning shown under the buttons (client libraries, platform limits); none when empty.
    std::function<std::string()> Warning;
    // Fields of the method's record the rows do not bind: edited in a sub-dialog or kept as stored.
    // The table walk requires every field to be bound by a row or listed here.
    std::vector<const char*> OtherFields;
    // Run once after the page is built (couplings a row cannot say), and after every load and every
    // change of a control (modes that show, hide or enable controls).
    std::function<void(TPageBinder&)> Setup;
    std::function<void(TPageBinder&)> Changed;
    // Fields no single row can carry (one control for two fields, a mode that picks the field the
    // value goes to): moved by the page itself, after the rows, on every load and every store. Such
    // fields are listed in OtherFields.
    std::function<void(TPageBinder&, const TRecordView&)> Loaded;
    std::function<void(const TPageBinder&, TRecordView&)> Stored;
};

// The page of method 0..37; throws "Unknown test method" for other ids.
const TPageDesc& PageDesc(int method);

}  // namespace nv::dialogs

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
    // Combo: runs just before its list opens (fills the items from the computer the test runs on); false
    // when the list opens later, once its items are read beside the window (OpenFilledList).
    std::function<bool(TPageBinder&)> DropDown = {};
    // Spin: a real-valued spin box with this many decimals (range +-1e15) bound to a float field.
    int Decimals = 0;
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
    // A message made when the check fails (an error raised by the value's parser); Message when unset.
    std::function<std::string(const TPageValues&)> MessageOf = {};
};

// A record field whose value the history combos take (from every test of the list, or the new one).
struct THistoryFeed {
    const char* Field;
    std::vector<const char*> Controls;
    // Only records for which this holds feed the controls (a field that means a different thing by mode).
    std::function<bool(const TRecordView&)> When = {};
};

struct TPageDesc {
    int Method = 0;
    const char* Sheet = "";       // the page's caption
    const char* HelpAnchor = "";  // after "tests.htm"
    std::vector<TPageRow> Rows;
    std::vector<TPageCheck> Checks;  // in order; the first failure wins
    std::function<std::string(const TPageValues&)> ProposeTitle;
    // The title is proposed only when the focus leaves the page, not before a store.
    bool TitleOnlyOnPageExit = false;
    std::function<std::string(const TPageValues&)> ProposeComment;
    std::vector<THistoryFeed> History;
    bool UnknownIsBadEnabled = true;
    // New test added with AddBtn: these controls are emptied and the first focused.
    std::vector<const char*> KeyControls;
    // New test added with AddBtn, after the key controls: a page that keeps its fields moves the focus
    // (and shows the group that holds it).
    std::function<void(TPageBinder&)> AfterAdd;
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
    // Fields a row cannot say alone (a value shown as number and unit, one control for one of two
    // fields by mode): run after the rows on Load (before Changed) and after the rows on Store. Fields
    // they handle are listed in OtherFields unless a row binds them too.
    std::function<void(TPageBinder&, const TRecordView&)> LoadFields;
    std::function<void(const TPageBinder&, TRecordView&)> StoreFields;
    // Run after the trimming, before the checks and the store (normalising what rows cannot say).
    std::function<void(TPageBinder&)> Tidy;
};

// The page of method 0..37; throws "Unknown test method" for other ids.
const TPageDesc& PageDesc(int method);

}  // namespace nv::dialogs

// The pages of the tests that look at a computer: process, service, event log, CPU usage,
// performance counter and dial-up connection.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/prompt.h"
#include "core/base/strings.h"
#include "core/model/test_classes.h"
#include "dialogs/test_properties/page_groups.h"
#include "dialogs/test_properties/pages_system_helpers.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "dialogs/test_subdialogs/event_test_dlg.h"
#include "engine/probes/dial_up.h"
#include "front/ui/perf_counter_browser.h"
#include "platform/event_log_lists.h"
#include "widgets/busy_cursor.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// A computer field: "<local computer>" its only preset item and first text, stored empty.
TPageRow ComputerRow(const char* control, const char* label, bool trim) {
    // Every page in this document that names a computer builds its row here, so the combo works
    // alike on each. The process, event log and CPU pages pass trim as true; the service page
    // passes false and keeps the text as typed.
    return {.Field = "Computer", .Control = control, .Label = label, .Kind = TRowControl::Combo,
            .Items = {kLocalComputer}, .Trim = trim,
            .TextToControl = [](const std::string& s) { return ComputerToControl(s); },
            .TextToField = [](const std::string& s) { return ComputerToField(s); }};
}

// The row has no Field because the button stores nothing itself: a click hands the picked computer
// to the combo named by field. The lambda keeps the bare pointer, so field must outlive the page;
// the callers pass string literals. withBackslashes is false only on the CPU page, where
// ApplyOsRule sets the prefix by operating system.
TPageRow BrowseRow(const char* control, const char* field, bool withBackslashes) {
    return {.Field = nullptr, .Control = control, .Label = "...", .Kind = TRowControl::Button,
            .Clicked = [field, withBackslashes](TPageBinder& b) { BrowseComputerInto(b, field, withBackslashes); },
            .Beside = true};
}

// A missing control, or one that is no check box, makes the cast yield null and the call does
// nothing.
void SetChecked(const TPageBinder& b, const char* name, bool on) {
    if (auto* c = qobject_cast<QCheckBox*>(b.Control(name))) c->setChecked(on);
}

// This computer, as the lists take the computer field: empty or "<local computer>".
bool ListsLocalComputer(const std::string& computerField) {
    // Only the trimmed text is compared, and exactly: "  " and " <local computer> " are this
    // computer, while this machine's own name typed in counts as another computer and is read
    // beside the window.
    const std::string t = Trim(computerField);
    return t.empty() || t == kLocalComputer;
}

// Where a list is read from, kept whole for a read on a worker: the agent is a copy, since the agents
// list may change while it is read.
class TOwnedSource {
public:
    // source_ still carries the caller's Agent pointer after this copy; it serves only to tell
    // whether there is an agent to copy, and Get replaces it before anyone else sees it.
    explicit TOwnedSource(const TBrowseSource& s) : source_(s) {
        if (s.Agent) agent_ = *s.Agent;
    }
    // The Agent pointer is made afresh on each call and points into this very object. That lets a
    // lambda capture a TOwnedSource by value: each copy hands out its own agent. The result must
    // not outlive the object it came from.
    TBrowseSource Get() const {
        TBrowseSource s = source_;
        s.Agent = agent_ ? &*agent_ : nullptr;
        return s;
    }
    // An agent makes the read remote even when the computer field is empty, because the agent does
    // the looking and may be slow to answer.
    bool Remote(const std::string& computerField) const {
        return agent_.has_value() || !ListsLocalComputer(computerField);
    }

private:
    // Its Agent member is never to be used directly, as the agents list it points into may have
    // changed; go through Get.
    TBrowseSource source_;
    std::optional<TOXARec> agent_;
};

// Fills a list into items (true when it read them), its messages told through messages when given; a read
// beside the window gives up once stopped says so.
using TTexts = std::vector<std::string>;
using TStop = std::function<bool()>;
using TListFill = std::function<bool(TTexts& items, TTexts* messages, const TStop& stopped)>;

// The drop-down of a combo whose list fill reads. From this computer the list is read at once (under
// the hourglass when hourglass) and true lets the list open; from an agent or another computer (remote)
// it is read beside the window and false keeps the list shut: once it is read, taken runs, its messages
// are shown, the items set and the list opened. sources: the controls whose change drops that read.
bool DropReadList(TPageBinder& b, const char* comboName, bool remote, bool hourglass,
                  std::initializer_list<const char*> sources, TListFill fill, std::function<void()> taken = {}) {
    // The caller picks the path through remote; both paths start from the items the combo shows
    // now and replace them only when fill returns true, so a failed read leaves the old list in
    // place.
    QComboBox* combo = ComboOf(b, comboName);
    std::vector<std::string> items = ComboItems(combo);
    if (!remote) {
        // An earlier read may still be running for this page, for instance from an agent chosen
        // before; it is dropped first so that it cannot deliver over the list read here.
        StopPageListRead(b);
        // The cursor object lives to the end of this block, so the hourglass covers the read,
        // taken and the filling of the combo.
        const TBusyCursor busy(hourglass);
        // fill gets no message list and an empty stop function here. Any fill must test stopped
        // before calling it, since calling an empty std::function throws.
        const bool read = fill(items, nullptr, {});
        // taken runs whether or not the read succeeded, and before the items are set; the path
        // beside the window keeps the same order.
        if (taken) taken();
        if (read) SetComboItems(combo, items);
        // True even after a failed read: the list then opens with the items it had.
        return true;
    }
    // The combo may be destroyed while the read runs; a QPointer turns null then, where a plain
    // pointer would dangle.
    QPointer<QComboBox> target = combo;
    // Work is split in two: this lambda reads and touches only its own captures, and the function
    // it returns does everything that concerns widgets. It is mutable because fill writes into the
    // captured items, which are then moved on into the result.
    ReadPageListBeside(b, sources, [target, items, fill = std::move(fill), taken = std::move(taken)](
                                       const std::function<bool()>& stopped) mutable {
        std::vector<std::string> messages;
        const bool read = fill(items, &messages, stopped);
        return std::function<void()>([target, read, items = std::move(items), messages, taken] {
            // taken and the messages come before the check of the combo, so they are not lost when
            // the combo has gone. The check stands after the messages because the page may close
            // while one is on show.
            if (taken) taken();
            for (const std::string& m : messages) CurrentPrompt().ShowMessage(m);
            if (!target) return;
            if (read) SetComboItems(target, items);
            // The items are set in any case, but the list opens only over a visible combo: on the
            // event-log page the user may have switched to another group during the read.
            if (target->isVisible()) OpenFilledList(target);
        });
    });
    return false;
}

}  // namespace

// ---------------------------------------------------------------- process (16)

TPageDesc ProcessPage() {
    // The control names tie the description together: the same strings appear in the rows, the
    // checks, the history and Setup, and are looked up at run time. A name changed in one place
    // only still compiles but no longer finds its control.
    TPageDesc p;
    p.Method = 16;
    p.Sheet = "Process";
    p.HelpAnchor = "#chkProcess";
    p.Rows = {
        ComputerRow("prCompCombo", "Check process on ", true),
        BrowseRow("prBrowseBtn", "prCompCombo", true),
        {.Field = "Process", .Control = "prProcCombo", .Label = "Process", .Kind = TRowControl::Combo, .Trim = true,
         .DropDown =
             [](TPageBinder& b) {
                 // The connection and the computer are taken from the controls now, before any
                 // worker starts, as widgets may be read only on the thread of the window.
                 const TOwnedSource from(BrowseSourceOf(b, "prConnectChk", "prUserCombo", "prPswdEdit"));
                 const std::string computer = b.Text("prCompCombo");
                 // A change of agent or computer drops a running read, because its processes would
                 // belong to the wrong machine. The login controls are not among the sources, so
                 // typing there lets the read go on with the login taken at the start.
                 return DropReadList(b, "prProcCombo", from.Remote(computer), true, {"AgentCombo", "prCompCombo"},
                                     [from, computer](TTexts& items, TTexts* messages, const TStop& stopped) {
                                         // Get is called inside the lambda, on its own copy of
                                         // from, so the agent pointer stays valid for as long as
                                         // the read runs.
                                         return FillProcessList(from.Get(), computer, items, messages, stopped);
                                     });
             }},
        {.Field = "UseMinCount", .Control = "prMinAlertChk", .Label = "Alert when less than", .Kind = TRowControl::Check},
        {.Field = "MinCount", .Control = "prMinCountEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 1024, .Initial = 1, .Beside = true},
        {.Field = "UseMaxCount", .Control = "prMaxAlertChk", .Label = "Alert when more than", .Kind = TRowControl::Check},
        {.Field = "MaxCount", .Control = "prMaxCountEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 1024, .Initial = 10, .Suffix = "are running", .Beside = true},
        {.Field = "UseUser", .Control = "prConnectChk", .Label = "Connect as :", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "prUserCombo", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "prConnectChk", .Beside = true},
        {.Field = "Password", .Control = "prPswdEdit", .Label = "", .Kind = TRowControl::Line,
         .EnabledBy = "prConnectChk", .Beside = true},
    };
    // The lambda returns true when the check fails; then the text is the message to show and the
    // last name is the control at fault.
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("prProcCombo")); }, "Please, specify a process",
                 "prProcCombo"}};
    // Titles and comments trim for themselves, since v.Text may give the text as it stands in the
    // control, spaces included.
    p.ProposeTitle = [](const TPageValues& v) { return Trim(v.Text("prProcCombo")); };
    p.ProposeComment = [](const TPageValues& v) {
        // With the values of Setup this gives "Process ntvdm on <local computer>".
        return "Process " + Trim(v.Text("prProcCombo")) + " on " + Trim(v.Text("prCompCombo"));
    };
    // The first name is the history key and the list names the combos that use it. "Computer" is
    // also the key on the service, event log and CPU pages.
    p.History = {{"Computer", {"prCompCombo"}}, {"Username", {"prUserCombo"}}};
    p.KeyControls = {"prCompCombo"};
    p.Warning = [] {
        return std::string(
            "Warning: This test works on Windows NT/2000/XP only\r\nTo check processes on a remote computer you must "
            "have appropriate rights (administrator`s privileges on the remote system)");
    };
    // The starting values are set before the signals are connected below, so the linking handlers
    // react only to later changes.
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"prCompCombo", "prProcCombo"}, 220);
        NarrowBrowseButtons(b);
        SetControlText(b, "prCompCombo", kLocalComputer);
        SetControlText(b, "prProcCombo", "ntvdm");
        SetChecked(b, "prMinAlertChk", true);
        SetHint(b, "prBrowseBtn", "Browse network");
        SetHint(b, "prProcCombo", "process");
        SetHint(b, "prUserCombo", "UserName");
        SetHint(b, "prPswdEdit", "Password");
        MaskPassword(b, "prPswdEdit");
        // The minimum never passes the maximum: raising one carries the other along.
        auto* minEdit = qobject_cast<QSpinBox*>(b.Control("prMinCountEdit"));
        // Both casts count on the rows being whole-number spins, and the results are used
        // unchecked. A row given Decimals holds a QDoubleSpinBox instead, as on the performance
        // counter page, and these casts would yield null.
        auto* maxEdit = qobject_cast<QSpinBox*>(b.Control("prMaxCountEdit"));
        // With 1 and 10 on the page, raising the minimum to 12 sets the maximum to 12. That fires
        // the other handler, which finds 12 < 12 false and stops, so the two do not chase each
        // other.
        QObject::connect(minEdit, &QSpinBox::valueChanged, b.Page(), [minEdit, maxEdit](int v) {
            if (v > maxEdit->value()) maxEdit->setValue(v);
        });
        QObject::connect(maxEdit, &QSpinBox::valueChanged, b.Page(), [minEdit, maxEdit](int v) {
            if (v < minEdit->value()) minEdit->setValue(v);
        });
        // One of the two alerts stays on.
        auto* minChk = qobject_cast<QCheckBox*>(b.Control("prMinAlertChk"));
        // Like the spins, the two boxes are used unchecked in the handlers, so their rows must
        // stay of kind Check.
        auto* maxChk = qobject_cast<QCheckBox*>(b.Control("prMaxAlertChk"));
        // Clearing this box while the other is clear sets the other one. The other's handler then
        // runs, finds its own box set and does nothing, so the exchange ends after one step.
        QObject::connect(minChk, &QCheckBox::toggled, b.Page(), [minChk, maxChk] {
            if (!minChk->isChecked() && !maxChk->isChecked()) maxChk->setChecked(true);
        });
        QObject::connect(maxChk, &QCheckBox::toggled, b.Page(), [minChk, maxChk] {
            if (!minChk->isChecked() && !maxChk->isChecked()) minChk->setChecked(true);
        });
    };
    return p;
}

// ---------------------------------------------------------------- service (17)

TPageDesc ServicePage() {
    // Built like the process page, but neither the computer nor the service row trims what is
    // typed. The check, the title and the comment cope with surrounding spaces on their own.
    TPageDesc p;
    p.Method = 17;
    p.Sheet = "Service";
    p.HelpAnchor = "#chkService";
    p.Rows = {
        ComputerRow("srvCompCombo", "Check service on ", false),
        BrowseRow("BrowseNetBtn2", "srvCompCombo", true),
        {.Field = "Service", .Control = "srvServiceCombo", .Label = "Alert when service", .Kind = TRowControl::Combo,
         .Suffix = "doesn't answer",
         .DropDown =
             [](TPageBinder& b) {
                 // As on the process page, everything the read needs is copied from the controls
                 // here, before it may move to a worker.
                 const TOwnedSource from(BrowseSourceOf(b, "srvConnectChk", "srvUserCombo", "srvPswdEdit"));
                 const std::string computer = b.Text("srvCompCombo");
                 return DropReadList(b, "srvServiceCombo", from.Remote(computer), true,
                                     {"AgentCombo", "srvCompCombo"},
                                     [from, computer](TTexts& items, TTexts* messages, const TStop& stopped) {
                                         return FillServiceList(from.Get(), computer, items, messages, stopped);
                                     });
             }},
        {.Field = "UseUser", .Control = "srvConnectChk", .Label = "Connect as :", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "srvUserCombo", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "srvConnectChk", .Beside = true},
        {.Field = "Password", .Control = "srvPswdEdit", .Label = "", .Kind = TRowControl::Line,
         .EnabledBy = "srvConnectChk", .Beside = true},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("srvServiceCombo")); }, "Please, specify a service",
                 "srvServiceCombo"}};
    p.ProposeTitle = [](const TPageValues& v) { return Trim(v.Text("srvServiceCombo")); };
    // With the values of Setup this gives "Service eventsystem on <local computer>".
    p.ProposeComment = [](const TPageValues& v) {
        return "Service " + Trim(v.Text("srvServiceCombo")) + " on " + Trim(v.Text("srvCompCombo"));
    };
    p.History = {{"Computer", {"srvCompCombo"}}, {"Username", {"srvUserCombo"}}};
    p.KeyControls = {"srvCompCombo"};
    p.Warning = [] {
        return std::string(
            "Warning: This test works on Windows NT/2000/XP only\r\nNT services can be checked from a Windows 95/98 "
            "machine if the NT administration tools are installed on the system and are available to Norvane");
    };
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"srvCompCombo", "srvServiceCombo"}, 220);
        NarrowBrowseButtons(b);
        SetControlText(b, "srvCompCombo", kLocalComputer);
        SetControlText(b, "srvServiceCombo", "eventsystem");
        SetHint(b, "BrowseNetBtn2", "Browse network");
        SetHint(b, "srvServiceCombo", "process");
        MaskPassword(b, "srvPswdEdit");
    };
    return p;
}

// ---------------------------------------------------------------- NT event log (19)

std::string FormatEventFilter(int mode, const std::string& items, const std::string& quote) {
    // Joins the entries with ", " and puts quote on both sides of each. Entries 10 and 20 with an
    // empty quote become "10, 20" in mode 1 and "Except: 10, 20" in mode 2. The separator is added
    // only once list holds something, so none leads the text.
    std::string list;
    for (const auto& e : EventListEntries(items)) list += (list.empty() ? "" : ", ") + quote + e + quote;
    switch (mode) {
    case 1: return list;
    case 2: return "Except: " + list;
    case 3: return "All: " + list;
    // Mode 0 and any unknown mode ignore the entries, so a list left over from an earlier filter
    // does not show.
    default: return "Any";
    }
}

// Bit i of typeSet stands for names[i], so the order of the array is part of the stored format. 5
// is binary 101 and gives "Error, Information"; 0 gives an empty text, and bits above the fifth
// are ignored.
std::string EventTypeListText(int typeSet) {
    static const char* const names[] = {"Error", "Warning", "Information", "Success audit", "Failure audit"};
    std::string list;
    for (int i = 0; i < 5; ++i)
        if (typeSet & (1 << i)) list += (list.empty() ? "" : ", ") + std::string(names[i]);
    return list;
}

// The types have no "All:" form, unlike the lists in FormatEventFilter: mode 3 reads "Any" here.
// TypeSet 3 in mode 2 reads "Except: Error, Warning".
std::string FormatEventTypeFilter(int mode, int typeSet) {
    switch (mode) {
    case 1: return EventTypeListText(typeSet);
    case 2: return "Except: " + EventTypeListText(typeSet);
    default: return "Any";
    }
}

namespace {

// The event-log page remembers what its log and source lists were read for (one per dialog).
class TEventLogMemory : public QObject {
public:
    // The object name is the key by which the memory is found again, so nothing else on the page
    // may use it. The parent owns the object and deletes it with the page.
    explicit TEventLogMemory(QObject* parent) : QObject(parent) { setObjectName("EventLogMemory"); }
    TEventLogBrowse Browse;
};

// Works only once Setup has created the memory; the result of the search is not checked. The
// reference stays good as long as the page lives. The static_cast relies on the object name alone
// to tell the type.
TEventLogBrowse& EventLogMemoryOf(const TPageBinder& b) {
    return static_cast<TEventLogMemory*>(b.Page()->findChild<QObject*>("EventLogMemory"))->Browse;
}

// A list of the event-log page (logs or sources) dropped down: read by fill into a copy of the page's
// memory, which the page takes over with the items once they are in (a read dropped on the way leaves
// the memory as it was, so the next drop-down reads again).
bool DropEventLogList(TPageBinder& b, const char* comboName, bool remote,
                      std::function<bool(TEventLogBrowse&, TTexts&, TTexts*, const TStop&)> fill) {
    // The two lambdas below share this one copy: fill changes it, perhaps on a worker, and taken
    // carries it back to the page afterwards. The page's own memory is thus never touched from the
    // worker.
    auto memory = std::make_shared<TEventLogBrowse>(EventLogMemoryOf(b));
    QPointer<QWidget> page = b.Page();
    // The log combo is a source because the event sources depend on the chosen log. The hourglass
    // is off, so a local read keeps the normal cursor.
    return DropReadList(
        b, comboName, remote, false, {"AgentCombo", "LogCompCombo", "LogFilesCombo"},
        [memory, fill = std::move(fill)](TTexts& items, TTexts* messages, const TStop& stopped) {
            return fill(*memory, items, messages, stopped);
        },
        [memory, page] {
            // The memory is searched for again instead of kept by reference, as the page may have
            // been closed during the read; then the copy is simply discarded.
            if (QObject* kept = page ? page->findChild<QObject*>("EventLogMemory") : nullptr)
                static_cast<TEventLogMemory*>(kept)->Browse = *memory;
        });
}

// The order is shared by three places: the texts in ShowFilterTexts, the labels in Setup and the
// button numbers 1 to 4 that EditEventFilters switches on. Change one and the others must follow.
constexpr const char* kFilterEdits[] = {"logEvCompEdit", "logTypeEdit", "logIDEdit", "LogDescrEdit"};

// The three groups of the page, one shown at a time by the toggle buttons.
const std::vector<std::vector<const char*>>& LogGroups() {
    // One name per form row is enough for most rows, as hiding works on the whole row: the browse
    // button goes with LogCompCombo and the password with LogUserEdit, both being placed beside
    // them. The order of the groups matches the buttons in ShowLogGroup.
    static const std::vector<std::vector<const char*>> groups = {
        {"LogCompCombo", "LogFilesCombo", "LogSourceCombo"},
        {"logEvCompEdit", "logTypeEdit", "logIDEdit", "LogDescrEdit"},
        {"LogConnChk", "LogUserEdit"},
    };
    return groups;
}

// Works from the number of the group alone, with no record of the group shown before, so it may be
// called at any time and repeatedly.
void ShowLogGroup(const TPageBinder& b, int group) {
    auto* form = qobject_cast<QFormLayout*>(b.Page()->layout());
    const char* buttons[] = {"ShowLogSourceBtn", "ShowLogEventBtn", "ShowLogConnBtn"};
    for (int g = 0; g < 3; ++g) {
        // A click on a checkable button toggles it, so clicking the current group's button would
        // leave it unchecked. Setting all three from group puts that right.
        if (auto* button = qobject_cast<QPushButton*>(b.Control(buttons[g]))) button->setChecked(g == group);
        for (const char* name : LogGroups()[static_cast<size_t>(g)]) {
            QWidget* c = b.Control(name);
            // The filter edits are made in Setup and not from rows, so they are searched for by
            // object name when the binder does not give them.
            if (!c) c = b.Page()->findChild<QWidget*>(name);
            // The form knows the row by the widget laid out in it, which is the control's parent
            // and not the control itself. For the filter edits that is the line widget made in
            // Setup.
            if (c && form) form->setRowVisible(c->parentWidget(), g == group);
        }
    }
}

TNTLogRec* EventLogRecOf(const TPageBinder& b) {
    // The result points into the working test, so writing through it changes that test at once. It
    // is null when the working test is of another type, and the callers then leave everything
    // alone.
    auto* t = dynamic_cast<TRecordTest<TNTLogRec>*>(WorkingTestOf(b));
    return t ? &t->Rec : nullptr;
}

void ShowFilterTexts(const TPageBinder& b) {
    const TNTLogRec* r = EventLogRecOf(b);
    if (!r) return;
    // In the order of kFilterEdits. Only the description words are put in quotes, as they may
    // contain spaces or commas that would blur where one ends.
    const std::string texts[] = {FormatEventFilter(r->CheckComp, r->CompList, ""),
                                 FormatEventTypeFilter(r->CheckType, r->TypeSet),
                                 FormatEventFilter(r->CheckID, r->IDList, ""),
                                 FormatEventFilter(r->CheckDescr, r->DescrList, "\"")};
    // An edit that is not there is skipped, so the function does not depend on Setup having built
    // all four.
    for (int i = 0; i < 4; ++i)
        if (auto* e = LineOf(b, kFilterEdits[i])) e->setText(QString::fromStdString(texts[i]));
}

// The filter buttons: the page's fields go into the working test, the event-log dialog edits its
// filters, and after OK the page shows the test again.
void EditEventFilters(TPageBinder& b, int group) {
    // group is the number of the filter button, 1 to 4, and not a group of LogGroups.
    TNTLogRec* r = EventLogRecOf(b);
    if (!r) return;
    // What is typed on the page goes in first, so that the dialog opens on the current computer,
    // log and login. The computer is stored empty for this one, through the same conversion the
    // row uses.
    r->Computer = ComputerToField(Trim(b.Text("LogCompCombo")));
    r->Source = b.Text("LogSourceCombo");
    r->Log = b.Text("LogFilesCombo");
    r->UseUser = b.Number("LogConnChk") != 0;
    r->Username = b.Text("LogUserEdit");
    r->Password = b.Text("LogPswdEdit");
    TEventTestDlg dlg(b.Page()->window());
    dlg.setObjectName("EventTestDlg");
    SetComboItems(dlg.ComputerCombo(), ComboItems(ComboOf(b, "LogCompCombo")));
    // The dialog starts with what the page already knows of logs and sources; its own memory is
    // taken back only after OK.
    dlg.Browse() = EventLogMemoryOf(b);
    QWidget* focus = nullptr;
    // The focus goes to the first mode button of the filter whose "..." was clicked; 4, the
    // description, falls to the default.
    switch (group) {
    case 1: focus = dlg.CompMode()->button(0); break;
    case 2: focus = dlg.TypeMode()->button(0); break;
    case 3: focus = dlg.IdMode()->button(0); break;
    default: focus = dlg.DescrMode()->button(0); break;
    }
    if (focus) focus->setFocus();
    // On Cancel the page stays as it is, and the page's fields written above remain in the working
    // test.
    if (!dlg.Execute(*r)) return;
    EventLogMemoryOf(b) = dlg.Browse();
    // The dialog can change more than the filters, so the computer, log, source and login are all
    // shown again.
    SetControlText(b, "LogCompCombo", ComputerToControl(r->Computer));
    SetControlText(b, "LogFilesCombo", r->Log);
    SetControlText(b, "LogSourceCombo", r->Source);
    SetChecked(b, "LogConnChk", r->UseUser);
    SetControlText(b, "LogUserEdit", r->Username);
    SetControlText(b, "LogPswdEdit", r->Password);
    // The filters have no rows to carry them, so their texts must be made again from the record.
    ShowFilterTexts(b);
}

}  // namespace

// One form holds three groups of rows, of which ShowLogGroup shows one. The filters live only in
// the working test: the page shows them as read-only texts and EditEventFilters changes them
// through the dialog.
TPageDesc EventLogPage() {
    TPageDesc p;
    p.Method = 19;
    p.Sheet = "NT Event Log";
    p.HelpAnchor = "#chkNTLog";
    p.Rows = {
        {.Field = nullptr, .Control = "ShowLogSourceBtn", .Label = "Log Source", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ShowLogGroup(b, 0); }},
        {.Field = nullptr, .Control = "ShowLogEventBtn", .Label = "Alert condition", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ShowLogGroup(b, 1); }, .Beside = true},
        {.Field = nullptr, .Control = "ShowLogConnBtn", .Label = "Connect as..", .Kind = TRowControl::Button,
         .Clicked = [](TPageBinder& b) { ShowLogGroup(b, 2); }, .Beside = true},
        ComputerRow("LogCompCombo", "Computer (UNC)", true),
        BrowseRow("BrowseNetBtn3", "LogCompCombo", true),
        {.Field = "Log", .Control = "LogFilesCombo", .Label = "Log", .Kind = TRowControl::Combo,
         .Items = {"Application", "Security", "System"},
         .DropDown =
             [](TPageBinder& b) {
                 const TOwnedSource from(BrowseSourceOf(b, "LogConnChk", "LogUserEdit", "LogPswdEdit"));
                 const std::string computer = b.Text("LogCompCombo");
                 // When the logs of this computer are already in the list, it opens at once and
                 // nothing is read; returning true is what lets it open.
                 if (EventLogMemoryOf(b).KnowsLogsOf(computer)) return true;
                 return DropEventLogList(b, "LogFilesCombo", from.Remote(computer),
                                         [from, computer](TEventLogBrowse& memory, TTexts& items, TTexts* messages,
                                                          const TStop& stopped) {
                                             return memory.DropLogs(from.Get(), computer, items, messages, stopped);
                                         });
             }},
        {.Field = "Source", .Control = "LogSourceCombo", .Label = "Event source", .Kind = TRowControl::Combo,
         .DropDown =
             [](TPageBinder& b) {
                 const TOwnedSource from(BrowseSourceOf(b, "LogConnChk", "LogUserEdit", "LogPswdEdit"));
                 const std::string computer = b.Text("LogCompCombo");
                 const std::string log = b.Text("LogFilesCombo");
                 // The sources belong to a computer and a log together, so a change of either
                 // makes the next drop-down read again.
                 if (EventLogMemoryOf(b).KnowsSourcesOf(computer, log)) return true;
                 return DropEventLogList(b, "LogSourceCombo", from.Remote(computer),
                                         [from, computer, log](TEventLogBrowse& memory, TTexts& items,
                                                               TTexts* messages, const TStop& stopped) {
                                             return memory.DropSources(from.Get(), computer, log, items, messages,
                                                                       stopped);
                                         });
             }},
        {.Field = "UseUser", .Control = "LogConnChk", .Label = "Connect to remote machine as :",
         .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "LogUserEdit", .Label = "Login", .Kind = TRowControl::Line,
         .EnabledBy = "LogConnChk"},
        {.Field = "Password", .Control = "LogPswdEdit", .Label = "Password", .Kind = TRowControl::Line,
         .EnabledBy = "LogConnChk", .Beside = true},
    };
    // Fields of the test that no row stands for; they are named here because the page cannot
    // derive them from its controls. Most of them are set by the event-log dialog.
    p.OtherFields = {"CheckComp", "CompList", "CheckID", "IDList", "CheckDescr", "DescrList", "CheckType", "TypeSet",
                     "ReportMode"};
    p.Checks = {{[](const TPageValues& v) {
                     // This check also acts: on a missing log it brings the first group to the
                     // front, since LogFilesCombo may be hidden and could not take the focus.
                     if (!Empty(v.Text("LogFilesCombo"))) return false;
                     // The values need not come from a live page; without a binder there is no
                     // group to show and only the result counts.
                     if (auto* b = dynamic_cast<const TPageBinder*>(&v)) ShowLogGroup(*b, 0);
                     return true;
                 },
                 "Please, select a log", "LogFilesCombo"}};
    p.ProposeTitle = [](const TPageValues& v) {
        // For computer \\SRV and source Disk this gives "NTLog \\SRV:Disk"; without a source it
        // ends in the colon.
        return "NTLog " + Trim(v.Text("LogCompCombo")) + ":" + Trim(v.Text("LogSourceCombo"));
    };
    // Copies the function as it is now, so it must stay after the assignment of ProposeTitle.
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Computer", {"LogCompCombo"}}};
    // The page keeps its fields for the next test; the computer is focused in its group.
    p.AfterAdd = [](TPageBinder& b) {
        ShowLogGroup(b, 0);
        if (QWidget* c = b.Control("LogCompCombo")) c->setFocus();
    };
    p.Warning = [] {
        std::vector<std::string> logs;
        // Listing this computer's logs serves as the test whether event logs work here: an empty
        // text means no warning. The list itself is thrown away.
        return ListEventLogs("", logs) ? std::string() : std::string("Warning: This test works on Windows NT/2000/XP only");
    };
    p.Setup = [](TPageBinder& b) {
        // Needed before any list is dropped down or filter button clicked, as EventLogMemoryOf
        // does not check for it. The page owns it.
        new TEventLogMemory(b.Page());
        SetControlText(b, "LogCompCombo", kLocalComputer);
        MaskPassword(b, "LogPswdEdit");
        LimitTyping(b, "LogUserEdit", 63);
        for (const char* name : {"ShowLogSourceBtn", "ShowLogEventBtn", "ShowLogConnBtn"})
            if (auto* button = qobject_cast<QPushButton*>(b.Control(name))) button->setCheckable(true);
        // The log list of this computer, its first log selected.
        std::vector<std::string> logs;
        auto* logCombo = ComboOf(b, "LogFilesCombo");
        // When the logs cannot be listed, the preset items of the row stay, and the next line then
        // selects "Application".
        if (ListEventLogs("", logs)) SetComboItems(logCombo, logs);
        if (logCombo->count() > 0) logCombo->setEditText(logCombo->itemText(0));
        // The alert condition: the filters as texts, each edited in the event-log dialog.
        auto* form = qobject_cast<QFormLayout*>(b.Page()->layout());
        const char* labels[] = {"Computer", "Event type", "Event ID", "Description"};
        for (int i = 0; i < 4; ++i) {
            // The widgets are created without a parent; the box layout hands the edit and the
            // button to line, and addRow hands line to the page, which then owns them all.
            auto* line = new QWidget;
            auto* box = new QHBoxLayout(line);
            box->setContentsMargins(0, 0, 0, 0);
            auto* edit = AnyLength(new QLineEdit);
            // The name is how ShowLogGroup and ShowFilterTexts find this edit, so it must be the
            // one in kFilterEdits.
            edit->setObjectName(kFilterEdits[i]);
            edit->setReadOnly(true);
            auto* button = new QPushButton("...");
            button->setObjectName(QString("NtLogBtn%1").arg(i + 1));
            // b is captured by reference, so the binder must live as long as the page can send
            // clicks. i is captured by value and raised by one to give the 1 to 4 that
            // EditEventFilters expects.
            QObject::connect(button, &QPushButton::clicked, b.Page(), [&b, i] { EditEventFilters(b, i + 1); });
            box->addWidget(edit, 1);
            box->addWidget(button);
            form->addRow(labels[i], line);
        }
        Widen(b, {"LogCompCombo", "LogFilesCombo", "LogSourceCombo"}, 220);
        NarrowBrowseButtons(b);
        // Comes last: the filter rows must be in the form before they can be hidden, and the
        // buttons must be checkable before one can be shown as checked.
        ShowLogGroup(b, 0);
    };
    p.Changed = [](TPageBinder& b) { ShowFilterTexts(b); };
    return p;
}

// ---------------------------------------------------------------- CPU usage (20)

namespace {

// NT names a remote computer with two backslashes in front, NetWare without them.
void ApplyOsRule(const TPageBinder& b) {
    auto* comp = ComboOf(b, "cpuCompCombo");
    auto* os = ComboOf(b, "cpuOSCombo");
    if (!comp || !os) return;
    // Works on the trimmed text, and the trimmed form is written back even when no prefix is added
    // or removed.
    std::string c = Trim(comp->currentText().toStdString());
    if (!c.empty() && !IsLocalComputerText(c)) {
        // rfind from position 0 tests whether the text starts with the two backslashes. With NT
        // selected "SRV" becomes "\\SRV" and "\\SRV" stays; with NetWare "\\SRV" becomes "SRV",
        // cut to 200 characters. With no system selected the name is kept.
        if (os->currentIndex() == 0 && c.rfind("\\\\", 0) != 0) c = "\\\\" + c;
        else if (os->currentIndex() == 1 && c.rfind("\\\\", 0) == 0) c = c.substr(2, 200);
    }
    // The combo is written only when the text differs, which spares needless change signals and
    // keeps the cursor where the user has it.
    if (QString::fromStdString(c) != comp->currentText()) comp->setEditText(QString::fromStdString(c));
}

}  // namespace

// The choice of system governs the rest of the page: it decides the form of the computer name,
// through ApplyOsRule, and whether a login can be given, through Changed.
TPageDesc CpuPage() {
    TPageDesc p;
    p.Method = 20;
    p.Sheet = "CPU Usage";
    p.HelpAnchor = "#cpuUsage";
    // The OS is stored from 1 while the list counts from 0: stored 2 selects row 1, "Novell
    // Netware", and is saved as 2 again. Stored 0 or less gives -1, no selection, which is saved
    // as 0. The login rows have no EnabledBy because Changed enables them by computer and system
    // as well.
    p.Rows = {
        ComputerRow("cpuCompCombo", "Computer", true),
        BrowseRow("BitBtn2", "cpuCompCombo", false),
        {.Field = "OS", .Control = "cpuOSCombo", .Label = "OS", .Kind = TRowControl::List,
         .Items = {"Windows NT/2000/XP", "Novell Netware"},
         .ToControl = [](int64_t v) -> int64_t { return v > 0 ? v - 1 : -1; },
         .ToField = [](int64_t i) -> int64_t { return i + 1; }},
        {.Field = "MaxCPUUsage", .Control = "cpuMaxUsageEdit", .Label = "Alert when CPU usage more than ",
         .Kind = TRowControl::Spin, .Min = 1, .Max = 99, .Initial = 50, .Suffix = "%"},
        {.Field = "UseUser", .Control = "cpuConnectChk", .Label = "Connect as :", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "cpuUserEdit", .Label = "", .Kind = TRowControl::Line, .Beside = true},
        {.Field = "Password", .Control = "cpuPswdEdit", .Label = "", .Kind = TRowControl::Line, .Beside = true},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "CPU " + Trim(v.Text("cpuCompCombo")); };
    p.ProposeComment = [](const TPageValues& v) { return "CPU Usage on " + Trim(v.Text("cpuCompCombo")); };
    p.History = {{"Computer", {"cpuCompCombo"}}};
    p.AfterAdd = FocusAfterAdd("cpuCompCombo");
    p.Warning = [] {
        return std::string(
            "Warning: This test is implemented for Windows NT/2000/XP and Novell Netware\r\n\r\nTo check CPU Usage on "
            "a remote Windows NT/2000/XP computer you must have appropriate rights (administrator`s privileges on the "
            "remote system).\r\n\r\nTo check Novell Netware server Norvane uses the functionality of the Novell "
            "Netware client. Make sure you have the client software installed on your machine.");
    };
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"cpuCompCombo"}, 220);
        NarrowBrowseButtons(b);
        SetControlText(b, "cpuCompCombo", kLocalComputer);
        SetHint(b, "BitBtn2", "Browse network");
        MaskPassword(b, "cpuPswdEdit");
        auto* os = ComboOf(b, "cpuOSCombo");
        // Connected after the starting text is set, so a switch of system rewrites the computer
        // name at once, without waiting for Tidy. b is held by reference and must outlive the
        // page's signals.
        QObject::connect(os, &QComboBox::currentIndexChanged, b.Page(), [&b] { ApplyOsRule(b); });
    };
    // The steps build on each other: this computer forces the first system and locks the list, and
    // the login is then enabled only for a remote computer with NT selected. For this computer the
    // locked list alone already turns the login off.
    p.Changed = [](TPageBinder& b) {
        auto* os = ComboOf(b, "cpuOSCombo");
        const bool remote = b.Text("cpuCompCombo") != kLocalComputer;
        if (!remote) os->setCurrentIndex(0);
        os->setEnabled(remote);
        const bool connect = os->isEnabled() && os->currentIndex() == 0;
        // The login controls are used unchecked, so these names must match the rows.
        for (const char* name : {"cpuConnectChk", "cpuUserEdit", "cpuPswdEdit"}) b.Control(name)->setEnabled(connect);
    };
    // Typing in the computer field does not add or remove the backslashes; that happens here and
    // on a change of system.
    p.Tidy = [](TPageBinder& b) {
        ApplyOsRule(b);
        // This computer is always read the NT way.
        if (ComputerToField(Trim(b.Text("cpuCompCombo"))).empty()) ComboOf(b, "cpuOSCombo")->setCurrentIndex(0);
    };
    return p;
}

// ---------------------------------------------------------------- performance counter (31)

TPageDesc PerfCounterPage() {
    TPageDesc p;
    p.Method = 31;
    p.Sheet = "Performance Counter";
    p.HelpAnchor = "#perfcounter";
    // The condition list skips two stored numbers: rows 0 to 3 are stored unchanged, row 4
    // "increases by" as 6 and row 12 "changes /sec" as 14, and reading takes the 2 off again.
    // Items may therefore not be inserted or reordered without changing both lambdas.
    p.Rows = {
        {.Field = "PerfCounter", .Control = "perfCounterEdit", .Label = "Check counter", .Kind = TRowControl::Combo,
         .Trim = true},
        {.Field = nullptr, .Control = "perfBrowseBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 const std::string current = b.Text("perfCounterEdit");
                 // path starts as the current counter, so if the browser leaves it alone the
                 // comparison below sees no change.
                 std::string path = current, error;
                 BrowsePerfCounter("Select a counter to monitor", b.Page()->window(), current, error, true, path);
                 if (path != current) {
                     auto* combo = ComboOf(b, "perfCounterEdit");
                     // The old counter goes into the history before the new one, so a path typed
                     // by hand can still be picked after browsing. Blank texts are kept out of the
                     // history.
                     if (!Trim(current).empty()) AddComboHistory(combo, current);
                     if (!path.empty()) AddComboHistory(combo, path);
                     combo->setEditText(QString::fromStdString(path));
                 }
                 // Shown whether or not a counter was picked, as the browser may report an error
                 // and still leave the path alone.
                 if (!error.empty()) CurrentPrompt().ShowMessage(error);
             },
         .Beside = true},
        {.Field = "Condition", .Control = "perfConditionEdit", .Label = "Alert when value", .Kind = TRowControl::List,
         .Items = {"is < than", "is > than", "is = to", "is <> from", "increases by", "decreases by", "changes by  ",
                   "increases by (%) ", "decreases by (%) ", "changes by (%) ", "increases /sec ", "decreases /sec ",
                   "changes /sec"},
         // The SNMP conditions without "contains" and "doesn't contain" (4 and 5).
         .ToControl = [](int64_t v) -> int64_t { return v < 6 ? v : v - 2; },
         .ToField = [](int64_t i) -> int64_t { return i < 4 ? i : i + 2; }},
        {.Field = "Value", .Control = "perfValueEdit", .Label = "", .Kind = TRowControl::Spin, .Beside = true,
         .Decimals = 4},
        {.Field = "UseUser", .Control = "perfConnectChk", .Label = "Connect as:", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "perfUserEdit", .Label = "", .Kind = TRowControl::Line,
         .EnabledBy = "perfConnectChk", .Beside = true},
        {.Field = "Password", .Control = "PerfPswdEdit", .Label = "", .Kind = TRowControl::Line,
         .EnabledBy = "perfConnectChk", .Beside = true},
        {.Field = "DisplayMode", .Control = "perfDisplayCombo", .Label = "Display mode", .Kind = TRowControl::List,
         .Items = {"as is", "sec -> [days] hh:mm:ss", "msec -> [days] hh:mm:ss", "bytes -> Kb", "bytes -> Mb",
                   "bytes -> Gb"}},
        {.Field = nullptr, .Control = "perfGetValBtn", .Label = "Get current value", .Kind = TRowControl::Button,
         .Clicked =
             [](TPageBinder& b) {
                 // The same button starts and stops: a click during a request passes null as the
                 // work. This stands before the check for a counter, so a request can be stopped
                 // even when the field has been emptied meanwhile.
                 if (PageRequestBusy(b)) return RunPageRequest(b, "perfGetValBtn", nullptr);  // stops it
                 const std::string counter = Trim(b.Text("perfCounterEdit"));
                 if (counter.empty()) {
                     CurrentPrompt().ShowMessage("Please, select a counter");
                     return;
                 }
                 // The agent, or the collector of the counter's host, is waited for beside the window, on
                 // copies.
                 TBrowseSource from = BrowseSourceOf(b, "perfConnectChk", "perfUserEdit", "PerfPswdEdit");
                 // The agent is copied and the pointer cleared, so that nothing handed to the
                 // worker leads back into the agents list.
                 std::optional<TOXARec> agent;
                 if (from.Agent) agent = *from.Agent;
                 from.Agent = nullptr;
                 // The page may be closed before the value arrives; the pointer is null then and
                 // the value is dropped.
                 QPointer<QDoubleSpinBox> spin = qobject_cast<QDoubleSpinBox*>(b.Control("perfValueEdit"));
                 // The pointer to the agent is set only once the lambda runs, since only then is
                 // the address of its own copy final. Set before the capture, it would point to
                 // the local variable, gone when the click handler returns. This is also why the
                 // lambda is mutable.
                 RunPageRequest(b, "perfGetValBtn",
                                [from, agent, counter, spin](const TBackgroundRequest::TStopped& stopped) mutable {
                                    if (agent) from.Agent = &*agent;
                                    std::string value;
                                    std::vector<std::string> messages;
                                    const bool read = GetPerfCounterValue(from, counter, value, &messages, stopped);
                                    return TBackgroundRequest::TDelivery([messages, read, value, spin] {
                                        // Messages are shown even when the read failed, while the
                                        // spin keeps its old value then.
                                        for (const std::string& m : messages) CurrentPrompt().ShowMessage(m);
                                        // strtod takes the leading number of the text and gives 0
                                        // when there is none. The spin rounds to its 4 decimals,
                                        // so 12.34567 shows as 12.3457, and holds the value within
                                        // its range.
                                        if (read && spin) spin->setValue(std::strtod(value.c_str(), nullptr));
                                    });
                                });
             }},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("perfCounterEdit")); },
                 "Please, specify a performance counter", "perfCounterEdit"}};
    // The title keeps only the last part of the counter path to stay short; the comment below
    // carries the whole path.
    p.ProposeTitle = [](const TPageValues& v) { return "PerfCounter: " + LastPathElement(Trim(v.Text("perfCounterEdit"))); };
    p.ProposeComment = [](const TPageValues& v) { return "PerfCounter: " + Trim(v.Text("perfCounterEdit")); };
    p.History = {{"PerfCounter", {"perfCounterEdit"}}};
    p.Warning = [] { return std::string("Warning: This test works on Windows NT/2000/XP only"); };
    p.Setup = [](TPageBinder& b) {
        MaskPassword(b, "PerfPswdEdit");
        Widen(b, {"perfCounterEdit"}, 420);
        NarrowBrowseButtons(b);
    };
    return p;
}

// ---------------------------------------------------------------- dial-up (30)

TPageDesc RasPage() {
    // All fields are plain rows here, with no lists read on demand: the connections are filled
    // once, in Setup.
    TPageDesc p;
    p.Method = 30;
    p.Sheet = "RAS test";
    p.HelpAnchor = "#ras";
    p.Rows = {
        {.Field = "Connection", .Control = "rasConnectionCombo", .Label = "Connection", .Kind = TRowControl::Combo,
         .Trim = true},
        {.Field = "Username", .Control = "rasUserEdit", .Label = "User name:", .Kind = TRowControl::Combo},
        {.Field = "Password", .Control = "rasPswdEdit", .Label = "Password:", .Kind = TRowControl::Line},
        {.Field = "SavePassword", .Control = "rasSavePswdChk", .Label = "Save password", .Kind = TRowControl::Check},
        {.Field = "Retries", .Control = "rasRetriesEdit", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 30, .Initial = 3},
        {.Field = "Delay", .Control = "rasDelayEdit", .Label = "Wait between retries", .Kind = TRowControl::Spin,
         .Min = 0, .Max = 600, .Initial = 30, .Suffix = "sec"},
    };
    // The connection row is a combo that can be typed in, so blank text has to be caught here;
    // trimming happens before the comparison only in the helper.
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("rasConnectionCombo")); },
                 "Please, select a dial-up connection", "rasConnectionCombo"}};
    p.ProposeTitle = [](const TPageValues& v) { return "RAS: " + Trim(v.Text("rasConnectionCombo")); };
    // A copy of the title function, so it must follow the assignment above.
    p.ProposeComment = p.ProposeTitle;
    // Only user names are remembered; the connections come from the system's own list.
    p.History = {{"Username", {"rasUserEdit"}}};
    p.Setup = [](TPageBinder& b) {
        Widen(b, {"rasConnectionCombo", "rasUserEdit"}, 220);
        MaskPassword(b, "rasPswdEdit");
        SetChecked(b, "rasSavePswdChk", true);
        // The dial-up entries of this computer; none when they cannot be read.
        try {
            TYQRas ras;
            // If reading the entries throws, the combo is not touched and a name can still be
            // typed, so the page opens on a computer without dial-up.
            SetComboItems(ComboOf(b, "rasConnectionCombo"), ras.GetEntries());
        } catch (const std::exception&) {
        }
    };
    return p;
}

}  // namespace nv::dialogs

// The mail and directory pages: SMTP, POP3, IMAP and LDAP. IMAP shows one limit for two fields: the
// alert mode picks whether it is the total size (in MB) or the message count.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QVariant>

#include "core/base/product_basics.h"
#include "core/model/test_record_fields.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

namespace {

// Describes the pages of four network services as rows, checks and callbacks, and enters them in
// the caller's table. Small builders give the pages the same server, port and timeout rows,
// differing in control names, default port and suffix. Size limits are stored in bytes and shown
// in megabytes, converted with this constant. The IMAP page keeps the mode its limit is shown in
// as a property on the mode combo: setup and loading set it, and a change compares against it to
// tell a switch of mode from other edits.
constexpr int64_t kMegabyte = 1048576;

// Turns a field's name into its index in this record. The name must exist in the record's
// description, since the result is cast without a test.
size_t FieldOf(const TRecordView& r, const char* name) { return static_cast<size_t>(r.Desc().IndexOf(name)); }

TPageRow ServerRow(const char* control) {
    return {.Field = "Server", .Control = control, .Label = "Server", .Kind = TRowControl::Combo, .Trim = true};
}

// The range leaves out port 0; the caller gives the service's usual port as the starting value.
TPageRow PortRow(const char* control, int initial) {
    return {.Field = "Port", .Control = control, .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
            .Initial = initial};
}

// A null suffix shows no unit beside the number; the pages that pass one put "seconds" in a
// tooltip instead.
TPageRow TimeoutRow(const char* control, const char* suffix) {
    return {.Field = "Timeout", .Control = control, .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0, .Max = 600,
            .Initial = 60, .Suffix = suffix};
}

// The lambda keeps the pointer, not a copy of the text, so control must outlive the page
// description. String literals, as passed here, do.
TPageCheck ServerCheck(const char* control) {
    return {[control](const TPageValues& v) { return Empty(v.Text(control)); }, "Please, specify a server", control};
}

TPageDesc SmtpPage() {
    TPageDesc p;
    p.Method = 23;
    // The index must be the same number as Method, or the page would carry another test's name.
    p.Sheet = TestMethodNames[23];
    p.HelpAnchor = "#smtp";
    p.Rows = {
        ServerRow("smtpServerEdit"),
        PortRow("smtpPortEdit", 25),
        PortButtonRow("smtpPortBtn", "smtpPortEdit"),
        TimeoutRow("smtpTimeoutEdit", "sec"),
        {.Field = "VRFY", .Control = "smtpVRFYchk", .Label = "Perform VRFY test", .Kind = TRowControl::Check},
        {.Field = "Username", .Control = "smtpUserEdit", .Label = "User name", .Kind = TRowControl::Combo, .Trim = true,
         .EnabledBy = "smtpVRFYchk"},
    };
    // The user name is required only while the VRFY test is on.
    p.Checks = {
        ServerCheck("smtpServerEdit"),
        {[](const TPageValues& v) { return v.Number("smtpVRFYchk") && Empty(v.Text("smtpUserEdit")); },
         "Please, provide user name", "smtpUserEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "SMTP: " + v.Text("smtpServerEdit"); };
    // Copies the function just assigned, so this line has to come after it. Title and comment then
    // propose the same text.
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"smtpServerEdit"}}, {"Username", {"smtpUserEdit"}}};
    p.KeyControls = {"smtpServerEdit"};
    // EnabledBy names the box that governs the control; the row's label is switched here to match.
    p.Changed = [](TPageBinder& b) { EnableRowLabel(b, "smtpUserEdit", b.Number("smtpVRFYchk") != 0); };
    return p;
}

TPageDesc PopPage() {
    TPageDesc p;
    p.Method = 24;
    p.Sheet = TestMethodNames[24];
    p.HelpAnchor = "#pop3";
    // The two limits have a check box each and can both be on, unlike on the IMAP page. The size
    // limit is converted by its row: 50 MB is stored as 52428800 bytes. The largest entry, 1000000
    // MB, needs the 64-bit type used in the conversion.
    p.Rows = {
        ServerRow("popServerEdit"),
        PortRow("popPortEdit", 110),
        TimeoutRow("popTimeoutEdit", nullptr),
        {.Field = "Username", .Control = "popUserEdit", .Label = "Login", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Password", .Control = "popPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = "UseMsgsLimit", .Control = "popCntChk", .Label = "Alert when mailbox contains more than ",
         .Kind = TRowControl::Check},
        {.Field = "MsgsLimit", .Control = "popMsgLimit", .Label = "", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 1000000, .Initial = 100, .Suffix = "messages", .Beside = true},
        {.Field = "UseSizeLimit", .Control = "popSizeChk", .Label = "Alert when total size of messages bigger than",
         .Kind = TRowControl::Check},
        // Stored in bytes, shown in whole megabytes.
        {.Field = "SizeLimit", .Control = "popSizeLimit", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 1000000, .Initial = 50, .Suffix = "MB", .ToControl = [](int64_t v) { return v / kMegabyte; },
         .ToField = [](int64_t v) { return v * kMegabyte; }, .Beside = true},
    };
    p.Checks = {ServerCheck("popServerEdit")};
    p.ProposeTitle = [](const TPageValues& v) { return "POP3: " + v.Text("popServerEdit"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"popServerEdit"}}, {"Username", {"popUserEdit"}}};
    p.KeyControls = {"popServerEdit"};
    p.Setup = [](TPageBinder& b) {
        MaskControl(b, "popPswdEdit");
        b.Control("popTimeoutEdit")->setToolTip("seconds");
    };
    return p;
}

// The IMAP limit's mode: 0 total size in MB, 1 message count.
constexpr const char* kShownMode = "shownMode";

// Fills the limit from the field that belongs to the mode: a count as it is, a size divided down
// to whole megabytes. A SizeLimit of 52428800 shows 50, and one below a megabyte shows 0.
void ShowImapLimit(TPageBinder& b, const TRecordView& r, int mode) {
    auto* limit = qobject_cast<QSpinBox*>(b.Control("imapLimitEdit"));
    const int64_t v = mode == 1 ? r.GetInt(FieldOf(r, "MsgsLimit")) : r.GetInt(FieldOf(r, "SizeLimit")) / kMegabyte;
    // Clamping is done in 64 bits before the cast, so a huge stored value shows as the spin box's
    // maximum instead of wrapping around.
    limit->setValue(static_cast<int>(std::clamp<int64_t>(v, limit->minimum(), limit->maximum())));
}

// Sets the unit label and records the mode now shown. Both go together, because the page's Changed
// relies on the recorded mode to notice a switch.
void ShowImapUnit(TPageBinder& b, int mode) {
    if (auto* unit = b.Page()->findChild<QLabel*>("Label107")) unit->setText(mode == 1 ? "msgs" : "MB");
    b.Control("imapAlertCombo")->setProperty(kShownMode, mode);
}

TPageDesc ImapPage() {
    TPageDesc p;
    p.Method = 25;
    p.Sheet = TestMethodNames[25];
    p.HelpAnchor = "#imap";
    p.Rows = {
        ServerRow("imapServerEdit"),
        PortRow("imapPortEdit", 143),
        TimeoutRow("imapTimeoutEdit", nullptr),
        {.Field = "Username", .Control = "imapUserEdit", .Label = "Login", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Password", .Control = "imapPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = "CheckMailBox", .Control = "imapChk1", .Label = "Check mailbox", .Kind = TRowControl::Check},
        {.Field = "MailBox", .Control = "imapMailboxEdit", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "imapChk1", .Beside = true},
        {.Field = "RecentOnly", .Control = "imapRecentChk", .Label = "Recent msg only", .Kind = TRowControl::Check,
         .EnabledBy = "imapChk1"},
        // Mode and limit: moved by the page's own load and store below.
        {.Field = nullptr, .Control = "imapAlertCombo", .Label = "", .Kind = TRowControl::List, .Initial = 0,
         .Items = {"Alert when total size of messages bigger than", "Alert when mailbox contains more then"},
         .EnabledBy = "imapChk1"},
        {.Field = nullptr, .Control = "imapLimitEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 0, .Max = 1000000,
         .Initial = 100, .Suffix = "MB", .EnabledBy = "imapChk1", .Beside = true},
    };
    p.Checks = {
        ServerCheck("imapServerEdit"),
        {[](const TPageValues& v) { return v.Number("imapChk1") && Empty(v.Text("imapMailboxEdit")); },
         "Please, specify a mailbox", "imapMailboxEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "IMAP: " + v.Text("imapServerEdit"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"imapServerEdit"}}, {"Username", {"imapUserEdit"}}, {"MailBox", {"imapMailboxEdit"}}};
    p.KeyControls = {"imapServerEdit"};
    // These four fields have no rows; the mode and limit controls stand for them through the load
    // and store functions.
    p.OtherFields = {"UseMsgsLimit", "UseSizeLimit", "MsgsLimit", "SizeLimit"};
    p.Setup = [](TPageBinder& b) {
        MaskControl(b, "imapPswdEdit");
        b.Control("imapTimeoutEdit")->setToolTip("seconds");
        qobject_cast<QComboBox*>(b.Control("imapMailboxEdit"))->setEditText("Inbox");
        // The label needs its name before ShowImapUnit, which looks it up by that name.
        NameSuffixLabel(b, "imapLimitEdit", "Label107");
        // Mode 0 matches the combo's initial item, so the first change of another control isn't
        // taken for a switch of mode.
        ShowImapUnit(b, 0);
    };
    p.LoadFields = [](TPageBinder& b, const TRecordView& r) {
        // A set UseMsgsLimit decides for the count; anything else, even with neither flag set,
        // shows the size.
        const int mode = r.GetInt(FieldOf(r, "UseMsgsLimit")) != 0 ? 1 : 0;
        // The mode is recorded before the combo moves. If moving it triggers Changed, the two
        // already agree and Changed leaves the limit alone.
        ShowImapUnit(b, mode);
        qobject_cast<QComboBox*>(b.Control("imapAlertCombo"))->setCurrentIndex(mode);
        ShowImapLimit(b, r, mode);
    };
    p.Changed = [](TPageBinder& b) {
        EnableRowLabel(b, "imapLimitEdit", b.Number("imapChk1") != 0);
        if (auto* unit = b.Page()->findChild<QLabel*>("Label107")) unit->setEnabled(b.Number("imapChk1") != 0);
        // Another mode shows the stored limit of that mode.
        const int mode = b.Number("imapAlertCombo");
        // Any edit on the page may lead here. Without this return, typing a server name would
        // overwrite the limit the user has just entered. A negative index means no mode is
        // selected.
        if (mode < 0 || mode == b.Control("imapAlertCombo")->property(kShownMode).toInt()) return;
        ShowImapUnit(b, mode);
        // Without a record only the unit changes and the number stays.
        if (const TRecordView* r = b.Record()) ShowImapLimit(b, *r, mode);
    };
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        // Anything but item 1, including no selection, is stored as the size mode.
        const int mode = b.Number("imapAlertCombo") == 1 ? 1 : 0;
        const int64_t limit = b.Number("imapLimitEdit");
        // One flag is set and the other cleared, so the stored record names a single mode.
        r.SetInt(FieldOf(r, "UseSizeLimit"), mode == 0);
        r.SetInt(FieldOf(r, "UseMsgsLimit"), mode == 1);
        // Only the chosen mode's limit is written; the other field keeps its value for a later
        // switch. A limit of 20 is stored as 20971520 bytes, or as 20 messages.
        if (mode == 0) r.SetInt(FieldOf(r, "SizeLimit"), limit * kMegabyte);
        else r.SetInt(FieldOf(r, "MsgsLimit"), limit);
        // With the mailbox check off, this function leaves the MailBox field untouched.
        if (b.Number("imapChk1")) r.SetText(FieldOf(r, "MailBox"), TrimmedText(b.Text("imapMailboxEdit")));
    };
    return p;
}

TPageDesc LdapPage() {
    TPageDesc p;
    p.Method = 27;
    p.Sheet = TestMethodNames[27];
    p.HelpAnchor = "#ldap";
    p.Rows = {
        ServerRow("ldapServerEdit"),
        PortRow("ldapPortEdit", 389),
        PortButtonRow("ldapPortBtn", "ldapPortEdit"),
        TimeoutRow("ldapTimeoutEdit", "sec"),
        {.Field = "Password", .Control = "ldapPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = "Search", .Control = "ldapSearchChk", .Label = "Perform Search op.", .Kind = TRowControl::Check},
        {.Field = "BaseObject", .Control = "ldapObjectEdit", .Label = "Base object", .Kind = TRowControl::Combo,
         .EnabledBy = "ldapSearchChk"},
        {.Field = "SearchFilter", .Control = "ldapSFilterEdit", .Label = "Search filter", .Kind = TRowControl::Combo,
         .EnabledBy = "ldapSearchChk"},
        {.Field = "ResultsLimit", .Control = "ldapResLimitEdit", .Label = "Res limit", .Kind = TRowControl::Spin,
         .Min = 0, .Max = 2147483647, .Initial = 0},
    };
    // A search needs a filter, but no check asks for a base object, so that may stay empty.
    p.Checks = {
        ServerCheck("ldapServerEdit"),
        {[](const TPageValues& v) { return v.Number("ldapSearchChk") && Empty(v.Text("ldapSFilterEdit")); },
         "Please, provide search filter", "ldapSFilterEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "LDAP: " + v.Text("ldapServerEdit"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"ldapServerEdit"}}, {"BaseObject", {"ldapObjectEdit"}}, {"SearchFilter", {"ldapSFilterEdit"}}};
    p.KeyControls = {"ldapServerEdit", "ldapPswdEdit"};
    p.Setup = [](TPageBinder& b) { MaskControl(b, "ldapPswdEdit"); };
    p.Changed = [](TPageBinder& b) {
        const bool search = b.Number("ldapSearchChk") != 0;
        // The labels of all three search rows follow the check box, including the results limit,
        // whose row has no EnabledBy.
        for (const char* c : {"ldapObjectEdit", "ldapSFilterEdit", "ldapResLimitEdit"}) EnableRowLabel(b, c, search);
    };
    // The search's texts are trimmed only when the search is on; otherwise they are kept as typed.
    p.StoreFields = [](const TPageBinder& b, TRecordView& r) {
        // These writes replace the two texts with trimmed ones, so they must not run when the
        // search is off.
        if (!b.Number("ldapSearchChk")) return;
        r.SetText(FieldOf(r, "BaseObject"), TrimmedText(b.Text("ldapObjectEdit")));
        r.SetText(FieldOf(r, "SearchFilter"), TrimmedText(b.Text("ldapSFilterEdit")));
    };
    return p;
}

}  // namespace

// Enters the four pages in the caller's table. A new page of this group needs its own SetPage call
// here.
void AddMailAndDirectoryPages(std::vector<TPageDesc>& table) {
    SetPage(table, SmtpPage());
    SetPage(table, PopPage());
    SetPage(table, ImapPage());
    SetPage(table, LdapPage());
}

}  // namespace nv::dialogs

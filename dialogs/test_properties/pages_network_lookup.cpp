// The SNMP and DNS pages and their buttons: "Get current value" reads the OID from the agent (or this
// computer's own MIB-II), "Resolve" asks the name server for the host's addresses. Both wait beside the
// window, so the monitor's tests keep their intervals while an agent or server stays silent.
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <exception>
#include <string>
#include <vector>

#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/base/prompt.h"
#include "core/base/system_helpers.h"
#include "core/settings/settings.h"
#include "dialogs/test_properties/pages_network.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "dialogs/test_subdialogs/background_request.h"
#include "engine/probes/dns.h"
#include "engine/probes/snmp_mgr.h"
#include "widgets/widget_helpers.h"
#include "widgets/text_fields.h"

namespace nv::dialogs {

namespace {

// Stands in the agent field for an empty address. It must stay in lower case, because the Agent
// row compares it with the lowered input, which could not equal a text with capitals.
constexpr const char* kLocalComputer = "<local computer>";

// The bytes are taken as UTF-8, the encoding toStdString() produces on the way back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs fn when the watched control loses the focus.
class TFocusOutHook : public QObject {
public:
    // The parent owns the hook. The function may hold a plain pointer to that parent, since the
    // hook is destroyed along with it and is not called afterwards.
    TFocusOutHook(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    // Returning false lets the event go on to its target, so the hook watches the focus change
    // without swallowing it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) fn_();
        return false;
    }

private:
    // Called without a test, so it must not be empty; calling an empty std::function throws.
    std::function<void()> fn_;
};

// A plain OID names an object; with the setting on, leaving the field makes it name the object's
// single instance (".0").
void AppendSingleInstance(QComboBox* oid) {
    // The setting is read at each call, so a change takes effect the next time the field is left.
    if (!Settings()->Misc.snmpAutoSingleInstance) return;
    QString text = oid->currentText().trimmed();
    // "1.3.6.1.2.1.1.3" becomes "1.3.6.1.2.1.1.3.0". A text already ending in ".0" is kept, so a
    // second call for the same focus change adds nothing.
    if (!text.endsWith(".0")) text += ".0";
    // The field is written only when trimming or the suffix changed something, which avoids a
    // needless edit signal.
    if (text != oid->currentText()) oid->setEditText(text);
}

// Uses the parser as a validator: the parsed value is dropped, and the text of its exception
// becomes the result. An empty result means that the OID was accepted.
std::string OidError(const std::string& text) {
    try {
        ParseOid(text);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Copies the page's values first, then queries in the request's function, and finally returns a
// delivery that touches the widgets. The query part must use the copies alone, because widgets
// belong to the main thread.
void SnmpGetClick(TPageBinder& b) {
    // The combo may be destroyed while the agent is awaited; QPointer turns null in that case, and
    // the delivery tests it.
    QPointer<QComboBox> value = PageControl<QComboBox>(b, "snmpValue");
    const std::string agent = b.Text("snmpCompCombo");
    const std::string oid = b.Text("snmpOIDCombo");
    const std::string community = b.Text("snmpCommCombo");
    const int timeoutMs = b.Number("snmpTimeoutEdit");
    const int retries = b.Number("snmpRetriesEdit");
    RunPageRequest(b, "snmpGetBtn", [=](const TBackgroundRequest::TStopped&) {
        std::string message, got;
        // Success has its own flag because an empty string can be a proper value, which should
        // still replace the field's text.
        bool read = false;
        try {
            TSnmpVarBind bind;
            int result = 0;
            // The field holds the displayed text, so the local machine is recognised by its
            // placeholder and not by an empty name.
            const bool local = agent == kLocalComputer;
            if (local) {
                // The library is loaded before the call that depends on it. A failed load leaves a
                // message and no query is made.
                if (!LoadSnmpAgent()) {
                    message = "Error: Cannot load library inetmib1.dll";
                } else {
                    result = SnmpAgentGet(oid, bind);
                }
            } else {
                if (!LoadSnmpMgr()) {
                    message = "Error: Cannot load library mgmtapi.dll";
                } else {
                    result = SnmpMgrGet(agent, community, timeoutMs, retries, oid, bind);
                }
            }
            // This test has to come first. After a failed load result is still 0, and the next
            // branch would take that for success and show a value that was never read.
            if (!message.empty()) {
                // the library could not be loaded: nothing was asked
            } else if (result == 0) {
                read = true;
                got = SnmpValueText(bind.Value);
            } else if (result == kSnmpNoSuchName) {
                // Known causes get a sentence of their own; a missing session and a missing answer
                // share one, since both mean the agent was not reached.
                message = "Error: cannot retrieve data. Unknown variable (OID)";
            } else if (result == kSnmpNoSession || result == kSnmpNoAnswer) {
                message = "Error: cannot connect to remote SNMP agent";
            } else {
                // Any other code is shown as a number with the system's text for it. Code 5 starts
                // "Error: #5: " for the local agent and "Error #5: " for a remote one.
                message = std::string(local ? "Error: #" : "Error #") + std::to_string(result) + ": " +
                          SystemErrorText(result);
            }
        } catch (const std::exception& e) {
            // An exception is turned into a message here, so it reaches the user through the
            // delivery like the other errors.
            message = e.what();
        }
        // In the main thread, while the dialog shows this page and the request was not stopped.
        return TBackgroundRequest::TDelivery([value, read, got, message] {
            // Without a successful read the field keeps what the user had in it.
            if (read && value) value->setEditText(Q(got));
            if (!message.empty()) CurrentPrompt().ShowMessage(message);
        });
    });
}

// Checks and trims the two names, looks the host up away from the window, and puts the first
// record into the expected address. The request is tied to its button by the name "Button1", which
// must match the row in DnsPage.
void DnsResolveClick(TPageBinder& b) {
    // A click while the look-up runs stops it; the fields are not checked again for that.
    if (PageRequestBusy(b)) return RunPageRequest(b, "Button1", nullptr);
    // Shows the message first and then moves the focus, so the user returns to the field to be
    // filled. It returns nothing, which lets the callers leave with "return fail(...)".
    const auto fail = [&](const char* text, const char* focus) {
        CurrentPrompt().ShowMessage(text);
        if (QWidget* c = b.Control(focus)) c->setFocus();
    };
    auto* serverEdit = PageControl<QComboBox>(b, "dnsServerEdit");
    auto* hostEdit = PageControl<QComboBox>(b, "dnsQueryEdit");
    QPointer<QComboBox> result = PageControl<QComboBox>(b, "dnsResEdit");
    if (!serverEdit || !hostEdit || !result) return;
    // The trimmed text is written back, so the field shows exactly the name that is sent. A server
    // of blanks alone becomes empty and is caught by the next line.
    serverEdit->setEditText(serverEdit->currentText().trimmed());
    if (serverEdit->currentText().isEmpty()) return fail("Please, specify a server", "dnsServerEdit");
    hostEdit->setEditText(hostEdit->currentText().trimmed());
    if (hostEdit->currentText().isEmpty()) return fail("Please, provide host name", "dnsQueryEdit");
    const std::string server = serverEdit->currentText().toStdString();
    const std::string host = hostEdit->currentText().toStdString();
    const int port = b.Number("dnsPortEdit");
    // The protocol list has TCP at index 0 and UDP at 1, hence the comparison with 0.
    const bool tcp = b.Number("dnsProtoEdit") == 0;
    const int timeoutSec = b.Number("dnsTimeoutEdit");
    RunPageRequest(b, "Button1", [=](const TBackgroundRequest::TStopped&) {
        std::string message;
        std::vector<std::string> lines;
        try {
            std::string answer, error;
            const int got = DnsQuery(host, server, port, 1, tcp, 1, timeoutSec, answer, error);
            // A result below 1 means that there is no answer to parse; the reason is in error.
            if (got < 1) {
                message = error;
            } else {
                DnsParseAnswer(answer, 1, host, lines);
                // One record fills the field silently. None gives the warning and leaves the field
                // unchanged. Three give "Result contains 3 records:" followed by one line for
                // each.
                if (lines.empty()) {
                    message = "Warning: 0 records received";
                } else if (lines.size() > 1) {
                    message = "Result contains " + std::to_string(lines.size()) + " records:";
                    for (const std::string& l : lines) message += "\r\n" + l;
                }
            }
        } catch (const std::exception& e) {
            message = e.what();
            // Records parsed before the exception are dropped, so an error does not also overwrite
            // the field.
            lines.clear();
        }
        // In the main thread, while the dialog shows this page and the request was not stopped.
        return TBackgroundRequest::TDelivery([result, lines, message] {
            if (result && !lines.empty()) {
                // Several records all go into the drop-down list, so the user can choose another
                // one. The edit text is set after that, so the field ends up showing the first
                // record.
                if (lines.size() > 1)
                    for (const std::string& l : lines) AddComboHistory(result, Q(l));
                result->setEditText(Q(lines.front()));
            }
            if (!message.empty()) CurrentPrompt().ShowMessage(message);
        });
    });
}

}  // namespace

// The agent field shows a placeholder where the record has an empty string, and the value can be
// fetched with the button instead of being typed.
TPageDesc SnmpPage() {
    TPageDesc p;
    p.Method = 18;
    p.Sheet = TestMethodNames[18];
    p.HelpAnchor = "#chksnmp";
    // The Agent conversions mirror each other: an empty record value is shown as "<local
    // computer>", and that text in any letter case is stored as empty. Other names pass unchanged.
    // The button row has no field, so it stands for nothing in the record.
    p.Rows = {
        {.Field = "Agent", .Control = "snmpCompCombo", .Label = "Agent address", .Kind = TRowControl::Combo,
         .Items = {kLocalComputer},
         .TextToControl = [](const std::string& t) { return t.empty() ? std::string(kLocalComputer) : t; },
         .TextToField = [](const std::string& t) { return LowerAscii(t) == kLocalComputer ? std::string() : t; }},
        {.Field = "Community", .Control = "snmpCommCombo", .Label = "Community str", .Kind = TRowControl::Combo},
        {.Field = "OID", .Control = "snmpOIDCombo", .Label = "Alert when OID", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Condition", .Control = "snmpCompareCombo", .Label = "", .Kind = TRowControl::List,
         .Items = {"is < than", "is > than", "is = to", "is <> from", "contains", "doesn't contain", "increases by .. ",
                   "decreases by .. ", "changes by .. ", "increases by ..(%) ", "decreases by ..(%) ",
                   "changes by ..(%) ", "increases /sec ", "decreases /sec ", "changes /sec"},
         .Beside = true},
        {.Field = "Value", .Control = "snmpValue", .Label = "(value)", .Kind = TRowControl::Combo},
        {.Field = nullptr, .Control = "snmpGetBtn", .Label = "Get current value", .Kind = TRowControl::Button,
         .Clicked = SnmpGetClick, .Beside = true},
        {.Field = "Timeout", .Control = "snmpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 60000, .Step = 500, .Initial = 2000},
        {.Field = "Retries", .Control = "snmpRetriesEdit", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 16, .Initial = 1},
    };
    // The empty case is tested first to give it a plain request for an OID. The second check has
    // no fixed text: its last member runs the parser again and supplies the parser's own message.
    p.Checks = {
        {[](const TPageValues& v) { return v.Text("snmpOIDCombo").empty(); }, "Please, provide OID", "snmpOIDCombo"},
        {[](const TPageValues& v) { return !OidError(v.Text("snmpOIDCombo")).empty(); }, "", "snmpOIDCombo",
         [](const TPageValues& v) { return OidError(v.Text("snmpOIDCombo")); }},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "SNMP " + v.Text("snmpOIDCombo"); };
    // The text comes from the control, so for an empty agent field in the record the comment ends
    // in "from <local computer>".
    p.ProposeComment = [](const TPageValues& v) {
        return "SNMP: get " + v.Text("snmpOIDCombo") + " from " + v.Text("snmpCompCombo");
    };
    p.History = {{"Agent", {"snmpCompCombo"}},
                 {"Community", {"snmpCommCombo"}},
                 {"OID", {"snmpOIDCombo"}},
                 {"Value", {"snmpValue"}}};
    p.KeyControls = {"snmpCompCombo"};
    // The libraries are tried in order and the first failure decides the text, so the manager is
    // not tried when the agent library fails. An empty string means there is nothing to warn
    // about.
    p.Warning = [] {
        if (!LoadSnmpAgent())
            return std::string(
                "Warning: Cannot load inetmib1.dll\r\nFor more information see help topic: Details->Other->Known "
                "problems");
        if (!LoadSnmpMgr()) return std::string("Warning: On Windows 95/98 systems this test can retrieve data only from the local computer");
        return std::string();
    };
    p.Setup = [](TPageBinder& b) {
        const std::pair<const char*, int> lengths[] = {
            {"snmpCompCombo", 126}, {"snmpCommCombo", 126}, {"snmpOIDCombo", 255}, {"snmpValue", 126}};
        // The limits are set before the default texts are entered; a control that is absent is
        // passed over.
        for (const auto& [name, length] : lengths)
            if (auto* c = PageControl<QComboBox>(b, name)) LimitLength(c, length);
        if (auto* c = PageControl<QComboBox>(b, "snmpCompCombo")) c->setEditText(kLocalComputer);
        if (auto* c = PageControl<QComboBox>(b, "snmpCommCombo")) c->setEditText("public");
        if (auto* c = PageControl<QComboBox>(b, "snmpOIDCombo")) {
            c->setEditText("1.3.6.1.2.1.1.3.0");
            // The lambda keeps a plain pointer to the combo. Making the combo the hook's parent
            // ensures that the two go away together.
            auto* hook = new TFocusOutHook(c, [c] { AppendSingleInstance(c); });
            c->installEventFilter(hook);
            // An editable combo has an inner line edit that can receive focus events itself, so
            // both objects are watched. A combo that is not editable has none, hence the test.
            if (c->lineEdit()) c->lineEdit()->installEventFilter(hook);
        }
    };
    return p;
}

// Besides the visible rows, the record has two query fields without a control, which StoreFields
// fills.
TPageDesc DnsPage() {
    TPageDesc p;
    p.Method = 26;
    p.Sheet = TestMethodNames[26];
    p.HelpAnchor = "#dns";
    // The protocol list needs no conversion, because its index is already the UseUDP flag: 0 for
    // TCP and 1 for UDP, the initial choice. Swapping the items would invert the flag and the
    // comparison in DnsResolveClick.
    p.Rows = {
        {.Field = "Server", .Control = "dnsServerEdit", .Label = "Server", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Port", .Control = "dnsPortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 53},
        PortButtonRow("dnsPortBtn", "dnsPortEdit"),
        {.Field = "Timeout", .Control = "dnsTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600, .Initial = 60, .Suffix = "sec"},
        {.Field = "UseUDP", .Control = "dnsProtoEdit", .Label = "Protocol", .Kind = TRowControl::List, .Initial = 1,
         .Items = {"TCP", "UDP"}},
        {.Field = "Hostname", .Control = "dnsQueryEdit", .Label = "Host name to resolve ", .Kind = TRowControl::Combo,
         .Trim = true},
        {.Field = nullptr, .Control = "Button1", .Label = "Resolve", .Kind = TRowControl::Button,
         .Clicked = DnsResolveClick, .Beside = true},
        {.Field = "CheckResult", .Control = "dnsResChk", .Label = "Check result address", .Kind = TRowControl::Check},
        {.Field = "ExpectedResult", .Control = "dnsResEdit", .Label = "", .Kind = TRowControl::Combo, .Trim = true,
         .Beside = true},
    };
    // The expected address is required only while "Check result address" is ticked. It is tested
    // for being present, not for its form.
    p.Checks = {
        {[](const TPageValues& v) { return v.Text("dnsServerEdit").empty(); }, "Please, specify a server",
         "dnsServerEdit"},
        {[](const TPageValues& v) { return v.Text("dnsQueryEdit").empty(); }, "Please, provide host name",
         "dnsQueryEdit"},
        {[](const TPageValues& v) { return v.Number("dnsResChk") && v.Text("dnsResEdit").empty(); },
         "Please, provide IP address", "dnsResEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "DNS:  " + v.Text("dnsServerEdit"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"dnsServerEdit"}}, {"Hostname", {"dnsQueryEdit"}}, {"ExpectedResult", {"dnsResEdit"}}};
    p.KeyControls = {"dnsServerEdit"};
    // The test asks for address records with recursion desired.
    p.OtherFields = {"QueryFlags", "QueryType"};
    // Both values are constants, so whatever the record held before is overwritten on storing. The
    // fields are looked up by name at run time, so the names must match the record's description
    // and the OtherFields list.
    p.StoreFields = [](const TPageBinder&, TRecordView& r) {
        r.SetInt(static_cast<size_t>(r.Desc().IndexOf("QueryType")), 1);
        r.SetInt(static_cast<size_t>(r.Desc().IndexOf("QueryFlags")), 1);
    };
    return p;
}

}  // namespace nv::dialogs

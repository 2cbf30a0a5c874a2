/*
 * Builds page descriptions for the ping, TCP connect, trace, UDP, NTP and RADIUS tests and enters
 * them, together with the URL, SNMP, DNS and HTTP pages, in the table the caller passes. A page is
 * plain data plus a few callbacks: rows tie a record field to a named control, checks reject bad
 * input, and proposals derive a title or comment. The callbacks capture nothing and reach controls
 * by name through the values or binder they are given, so a control renamed in a row must be
 * renamed in the checks, proposals, history and hooks too.
 */
#include "dialogs/test_properties/pages_network.h"

#include <arpa/inet.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "core/base/product_basics.h"
#include "front/ui/port_list_form.h"

namespace nv::dialogs {

namespace {

// Shared by the TCP and UDP alert lists. The position of an item is the number the checks see: 0
// and 1 need no text to compare with, 2 and above do. Reordering or inserting items therefore
// breaks the "> 1" tests and changes the meaning of the chosen mode.
const std::vector<const char*> kReplyAlertItems = {"no reply",        "any reply",      "reply contains",
                                                   "reply doesn't contain", "reply equal to", "reply not equal to"};
// Offered as a ready item in the packet lists of both the TCP and the UDP page. It is kept as
// printable text with percent codes, because a raw zero byte would end a C string early.
constexpr const char* kTftpPacket = "%00%01filename%00%00netascii%00";

// The UDP, NTP and RADIUS server checks share this test. The checks on packet and comparison data
// call std::string::empty() instead, so that a blank can count as data there.
bool ServerEmpty(const TPageValues& v, const char* control) { return Empty(v.Text(control)); }

// A label added at the end of a control's line (before the line's closing stretch).
QLabel* AddLabelToLine(const TPageBinder& b, const char* control, const char* name) {
    // The layout is reached through the control's parent widget. A missing control, or a parent
    // laid out by something other than a QHBoxLayout, leaves the line null and nothing is
    // inserted.
    QWidget* c = b.Control(control);
    auto* line = c ? qobject_cast<QHBoxLayout*>(c->parentWidget()->layout()) : nullptr;
    // Created without a parent; inserting it into the layout hands it to the widget that the
    // layout belongs to.
    auto* label = new QLabel;
    label->setObjectName(name);
    // The last layout item is the stretch, so count() - 1 is the place just before it. With a
    // caption, a field, a button and the stretch (count 4) the label goes in at index 3 and stays
    // next to the button.
    if (line) line->insertWidget(line->count() - 1, label);
    return label;
}

}  // namespace

// The host serves as the proposed title without a prefix, and no comment is proposed.
TPageDesc PingPage() {
    TPageDesc p;
    p.Method = 0;
    p.Sheet = "Ping";
    p.HelpAnchor = "#ping";
    // Values pairs with Items and ObjectNames by position, so the three lists must keep the same
    // length and order. The display mode is not the button's index: the third button, "% of
    // received", stands for 4, not 2.
    p.Rows = {
        {.Field = "Host", .Control = "PingHostEd", .Label = "Address", .Kind = TRowControl::Combo, .Trim = true,
         .TakesTitle = true},
        {.Field = "Timeout", .Control = "PingTimeOutEd", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600000, .Step = 1000, .Initial = 2000, .Suffix = "ms"},
        {.Field = "Retries", .Control = "PingRetriesEd", .Label = "Packets", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 100, .Initial = 4},
        {.Field = "PacketSize", .Control = "pingSizeEdit", .Label = "Packet size", .Kind = TRowControl::Spin,
         .Min = 0, .Max = 2048, .Initial = 0},
        {.Field = "MaxLostRatio", .Control = "pingLimitEdit", .Label = "Status is bad when", .Kind = TRowControl::Spin,
         .Min = 1, .Max = 100, .Initial = 100, .Suffix = "(or more) % of packets lost"},
        {.Field = "DisplayMode", .Control = "pingDisplayGroup", .Label = "Display", .Kind = TRowControl::Radio,
         .Items = {"Reply time", "% of lost", "% of received"}, .Values = {1, 2, 4},
         .ObjectNames = {"pingRadio1", "pingRadio2", "pingRadio3"}},
    };
    p.Checks = {{[](const TPageValues& v) { return Empty(v.Text("PingHostEd")); }, "Please, specify a host", "PingHostEd"}};
    p.ProposeTitle = [](const TPageValues& v) { return v.Text("PingHostEd"); };
    // The TCP page declares the same pair of controls for its Host field. A change to one of the
    // two lists belongs in the other as well.
    p.History = {{"Host", {"PingHostEd", "TCPHostEd"}}};
    p.KeyControls = {"PingHostEd"};
    // This names a field of the record, while KeyControls above names a control.
    p.RangeField = "Host";
    return p;
}

// Sending data and checking the reply are both optional here. Each has a check box, and the rows
// naming it in EnabledBy depend on it, as do the matching checks.
TPageDesc TcpPage() {
    TPageDesc p;
    p.Method = 1;
    p.Sheet = "TCP connect";
    p.HelpAnchor = "#tcp";
    // The time-out is in milliseconds, as on the ping page, whereas the UDP, NTP and RADIUS pages
    // count in seconds; 5 here and 5 there differ by a factor of 1000. The combo and list rows
    // with an empty label continue the check box row before them.
    p.Rows = {
        {.Field = "Host", .Control = "TCPHostEd", .Label = "Host", .Kind = TRowControl::Combo, .Trim = true,
         .TakesTitle = true},
        {.Field = "Port", .Control = "PortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 80},
        PortButtonRow("SelectPortBtn", "PortEdit"),
        {.Field = "Timeout", .Control = "tcpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600000, .Step = 100, .Initial = 0, .Suffix = "msec"},
        {.Field = "SendData", .Control = "tcpSendData", .Label = "Send data", .Kind = TRowControl::Check},
        {.Field = "DataToSend", .Control = "tcpInitPacketEdit", .Label = "", .Kind = TRowControl::Combo,
         .Items = {kTftpPacket}, .EnabledBy = "tcpSendData"},
        {.Field = "CheckReply", .Control = "tcpCheckReply", .Label = "Alert when", .Kind = TRowControl::Check},
        {.Field = "ReplyCheckMode", .Control = "tcpAlertCombo", .Label = "", .Kind = TRowControl::List,
         .Items = kReplyAlertItems, .EnabledBy = "tcpCheckReply"},
        {.Field = "ExpectedReply", .Control = "tcpCheckValEdit", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "tcpCheckReply"},
    };
    // The data checks look at their check box first, so an empty packet or comparison text is
    // accepted while its box is off.
    p.Checks = {
        {[](const TPageValues& v) { return Empty(v.Text("TCPHostEd")); }, "Please, specify a host", "TCPHostEd"},
        {[](const TPageValues& v) { return v.Number("tcpSendData") && v.Text("tcpInitPacketEdit").empty(); },
         "Please, provide data to send", "tcpInitPacketEdit"},
        {[](const TPageValues& v) {
             // With "any reply" (1) an empty text passes; with "reply contains" (2) it is refused,
             // since there would be nothing to compare.
             return v.Number("tcpCheckReply") && v.Number("tcpAlertCombo") > 1 && v.Text("tcpCheckValEdit").empty();
         },
         "Please, provide data to compare", "tcpCheckValEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return v.Text("TCPHostEd"); };
    p.History = {{"Host", {"PingHostEd", "TCPHostEd"}}};
    p.KeyControls = {"TCPHostEd"};
    p.RangeField = "Host";
    // The description label belongs to no row, so it is added by hand. Its object name is the link
    // to Changed, which looks it up again.
    p.Setup = [](TPageBinder& b) { AddLabelToLine(b, "PortEdit", "PortDescrLbl"); };
    // The port's description follows every change of the port (and of the time-out).
    p.Changed = [](TPageBinder& b) {
        // The search goes by the object name given in Setup. It yields null when there is no such
        // label, and the update is then skipped.
        auto* label = b.Page()->findChild<QLabel*>("PortDescrLbl");
        if (label) label->setText(QString::fromStdString(TPortListForm::GetPortDescription(b.Number("PortEdit"))));
    };
    return p;
}

// The alert condition decides which of two value fields applies, the number or the address. Both
// are rows of the page, and Changed shows the one that fits the selected mode.
TPageDesc TracePage() {
    TPageDesc p;
    p.Method = 28;
    // The name is looked up under the same number as Method, so the two have to be changed
    // together.
    p.Sheet = TestMethodNames[28];
    p.HelpAnchor = "#trace";
    // The order of the CheckMode items is relied on by the address check and by Changed, which
    // compare the index with fixed numbers. An empty stored address is shown as a prompt text;
    // that text is no address, so the check stops it in modes 5 and 6.
    p.Rows = {
        {.Field = "Host", .Control = "traceHost", .Label = "Address", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Timeout", .Control = "traceTimeout", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 10,
         .Max = 60000, .Step = 1000, .Initial = 4000},
        {.Field = "PacketSize", .Control = "traceSize", .Label = "Packet size", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 2048, .Initial = 64},
        {.Field = "Retries", .Control = "traceRetries", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 32, .Initial = 6},
        {.Field = "CheckMode", .Control = "traceCheckCombo", .Label = "Alert when", .Kind = TRowControl::List,
         .Items = {"route was changed", "number of hops different from", "number of hops greater than",
                   "number of hops less than", "maximum reply time longer than", "traffic thru the host",
                   "traffic bypass host"}},
        {.Field = "CheckValue", .Control = "traceNumeric", .Label = "", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 60000, .Initial = 10, .Beside = true},
        {.Field = "CheckValueText", .Control = "traceStringEdit", .Label = "", .Kind = TRowControl::Line, .Trim = true,
         .TextToControl = [](const std::string& t) { return t.empty() ? std::string("enter IP address") : t; },
         .Beside = true},
        {.Field = "DisplayMode", .Control = "traceDisplayCombo", .Label = "Display", .Kind = TRowControl::List,
         .Items = {"Total time", "Average reply time", "Maximum reply time", "Number of hops",
                   "Number of non-responding devices", "Route, brief mode (list of IP addresses only)",
                   "Route, full mode (hop, IP address, time)"}},
    };
    // A broadcast address reads as no address at all, as the system's address parser has it.
    p.Checks = {{[](const TPageValues& v) {
                     // The mode is tested first, so in modes 0 to 4 the hidden address field is
                     // not examined. In modes 5 and 6 a host name such as "router" is refused too,
                     // because inet_addr parses numeric addresses and looks up no names.
                     const int mode = v.Number("traceCheckCombo");
                     return (mode == 5 || mode == 6) && ::inet_addr(v.Text("traceStringEdit").c_str()) == INADDR_NONE;
                 },
                 "Please, provide IP address", "traceStringEdit"}};
    p.ProposeTitle = [](const TPageValues& v) { return "Trace: " + v.Text("traceHost"); };
    // This copies the function just assigned, so it must come after the title's line; before it,
    // the copy would be empty.
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Host", {"traceHost"}}};
    p.KeyControls = {"traceHost"};
    p.Setup = [](TPageBinder& b) {
        if (auto* e = PageControl<QLineEdit>(b, "traceStringEdit")) {
            // The same prompt as in the row's TextToControl, for a field that has not been filled
            // from a record.
            e->setText("enter IP address");
            e->setToolTip("IP address");
        }
    };
    // Mode 0 compares the route and needs no value; 1-4 a number; 5 and 6 an address. The mode list
    // ends 5 pixels before the value field shown, or as wide as the display list without one.
    p.Changed = [](TPageBinder& b) {
        const int mode = b.Number("traceCheckCombo");
        auto* check = PageControl<QComboBox>(b, "traceCheckCombo");
        auto* display = PageControl<QComboBox>(b, "traceDisplayCombo");
        auto* numeric = PageControl<QSpinBox>(b, "traceNumeric");
        auto* text = PageControl<QLineEdit>(b, "traceStringEdit");
        // All four controls are dereferenced below, so the layout is left alone unless every one
        // of them was found.
        if (!check || !display || !numeric || !text) return;
        numeric->setVisible(mode >= 1 && mode <= 4);
        text->setVisible(mode == 5 || mode == 6);
        // Mode 4 compares a reply time, while 1 to 3 compare a count of hops in the same spin box.
        numeric->setToolTip(mode == 4 ? "miliseconds" : "number of hops");
        // The cast gives the conditional a common type; QSpinBox* and QLineEdit* have none of
        // their own.
        QWidget* value = mode >= 1 && mode <= 4 ? static_cast<QWidget*>(numeric) : mode >= 5 ? text : nullptr;
        const int full = display->sizeHint().width();
        // If the display list wants 300 pixels and the value field 80, the mode list gets 300 - 80
        // - 5 = 215, and both lines end at the same right edge. The width comes from size hints,
        // not from current widths, so repeated calls do not shrink the list step by step.
        int width = value ? full - value->sizeHint().width() - 5 : full;
        // A wide value field could leave too little room, or even a negative width; the list's own
        // minimum wins then.
        width = std::max(width, check->minimumSizeHint().width());
        check->setFixedWidth(width);
        display->setFixedWidth(full);
    };
    return p;
}

// Unlike on the TCP page, a packet is always required here, as no check box turns sending off.
TPageDesc UdpPage() {
    TPageDesc p;
    p.Method = 33;
    p.Sheet = TestMethodNames[33];
    p.HelpAnchor = "#udp";
    p.Rows = {
        {.Field = "Server", .Control = "udpServerCombo", .Label = "Server", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Port", .Control = "udpPortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 69},
        PortButtonRow("udpPortBtn", "udpPortEdit"),
        {.Field = "Timeout", .Control = "udpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600, .Initial = 5, .Suffix = "sec"},
        {.Field = "Retries", .Control = "udpRetriesEdit", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 60, .Initial = 3},
        {.Field = "DataToSend", .Control = "udpInitPacketEdit", .Label = "Packet to send", .Kind = TRowControl::Combo,
         .Items = {kTftpPacket}},
        {.Field = "AlertMode", .Control = "udpAlertCombo", .Label = "Alert when", .Kind = TRowControl::List,
         .Items = kReplyAlertItems},
        {.Field = "CheckData", .Control = "udpCheckValEdit", .Label = "", .Kind = TRowControl::Combo},
    };
    // The same limit as on the TCP page: alert modes 2 and above need comparison text, while "no
    // reply" and "any reply" do not.
    p.Checks = {
        {[](const TPageValues& v) { return ServerEmpty(v, "udpServerCombo"); }, "Please, specify a server",
         "udpServerCombo"},
        {[](const TPageValues& v) { return v.Text("udpInitPacketEdit").empty(); }, "Please, provide data to send",
         "udpInitPacketEdit"},
        {[](const TPageValues& v) { return v.Number("udpAlertCombo") > 1 && v.Text("udpCheckValEdit").empty(); },
         "Please, provide data to compare", "udpCheckValEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return "UDP: " + v.Text("udpServerCombo"); };
    // The port goes into the comment because the title holds the server alone, for example "UDP:
    // host1" with "Port 69".
    p.ProposeComment = [](const TPageValues& v) { return "Port " + std::to_string(v.Number("udpPortEdit")); };
    p.History = {{"Server", {"udpServerCombo"}}, {"DataToSend", {"udpInitPacketEdit"}}, {"CheckData", {"udpCheckValEdit"}}};
    return p;
}

// The difference limit sits beside its check box and depends on it; its range starts at 0, so no
// separate check of the number is made.
TPageDesc NtpPage() {
    TPageDesc p;
    p.Method = 34;
    p.Sheet = TestMethodNames[34];
    p.HelpAnchor = "#ntp";
    p.Rows = {
        {.Field = "Server", .Control = "ntpServerEdit", .Label = "Server", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Port", .Control = "ntpPortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 123},
        PortButtonRow("ntpPortBtn", "ntpPortEdit"),
        {.Field = "Timeout", .Control = "ntpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600, .Initial = 5, .Suffix = "sec"},
        {.Field = "Retries", .Control = "ntpRetriesEdit", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 60, .Initial = 3},
        {.Field = "UseDifferenceLimit", .Control = "ntpDiffisBadChk",
         .Label = "Alert when difference in time greater than", .Kind = TRowControl::Check},
        {.Field = "DifferenceLimit", .Control = "ntpDiffLimitEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 3600, .Initial = 10, .Suffix = "sec", .EnabledBy = "ntpDiffisBadChk", .Beside = true},
        {.Field = "DisplayMode", .Control = "ntpDModeCombo", .Label = "Display mode", .Kind = TRowControl::List,
         .Items = {"Reply time", "Remote time (UNC)", "Difference in time"}},
    };
    p.Checks = {{[](const TPageValues& v) { return ServerEmpty(v, "ntpServerEdit"); }, "Please, specify a server",
                 "ntpServerEdit"}};
    p.ProposeTitle = [](const TPageValues& v) { return "NTP: " + v.Text("ntpServerEdit"); };
    // Title and comment are the same text, "NTP: " and the server.
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"ntpServerEdit"}}};
    return p;
}

// The list at the end edits a yes/no flag whose values run opposite to the item positions, so the
// row converts in both directions.
TPageDesc RadiusPage() {
    TPageDesc p;
    p.Method = 35;
    p.Sheet = TestMethodNames[35];
    p.HelpAnchor = "#radius";
    // ToControl and ToField must remain inverse to each other: flag 1 selects item 0 and is
    // written back as 1, flag 0 selects item 1 and is written back as 0. Any other nonzero flag
    // also selects item 0 and comes back as 1.
    p.Rows = {
        {.Field = "Server", .Control = "radServerEdit", .Label = "Server", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Port", .Control = "radPortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 1812},
        PortButtonRow("radPortBtn", "radPortEdit"),
        {.Field = "Timeout", .Control = "radTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600, .Initial = 5, .Suffix = "sec"},
        {.Field = "Retries", .Control = "radRetriesEdit", .Label = "Retries", .Kind = TRowControl::Spin, .Min = 1,
         .Max = 60, .Initial = 3},
        {.Field = "Username", .Control = "radUserEdit", .Label = "Login", .Kind = TRowControl::Line},
        {.Field = "Password", .Control = "radPswdEdit", .Label = "Password", .Kind = TRowControl::Line},
        {.Field = "Secret", .Control = "radSecretEdit", .Label = "Secret", .Kind = TRowControl::Line},
        // The flag is set for the first item.
        {.Field = "RejectIsBad", .Control = "radAlertCombo", .Label = "", .Kind = TRowControl::List,
         .Items = {"\"Reject\" reply is Bad", "\"Reject\" reply is Good"},
         .ToControl = [](int64_t flag) -> int64_t { return flag ? 0 : 1; },
         .ToField = [](int64_t index) -> int64_t { return index == 0 ? 1 : 0; }},
    };
    p.Checks = {{[](const TPageValues& v) { return ServerEmpty(v, "radServerEdit"); }, "Please, specify a server",
                 "radServerEdit"}};
    p.ProposeTitle = [](const TPageValues& v) { return "Radius: " + v.Text("radServerEdit"); };
    p.ProposeComment = p.ProposeTitle;
    p.History = {{"Server", {"radServerEdit"}}};
    // The rows describe password and secret as ordinary line fields, so the masking is applied
    // here; the login gets none.
    p.Setup = [](TPageBinder& b) {
        MaskControl(b, "radPswdEdit");
        MaskControl(b, "radSecretEdit");
    };
    return p;
}

// The table is changed in place, one SetPage call per page. A new page function of this group
// needs its own call here to be entered with the others.
void AddNetworkPages(std::vector<TPageDesc>& table) {
    SetPage(table, PingPage());
    SetPage(table, TcpPage());
    SetPage(table, UrlPage());
    SetPage(table, SnmpPage());
    SetPage(table, DnsPage());
    SetPage(table, TracePage());
    SetPage(table, UdpPage());
    SetPage(table, NtpPage());
    SetPage(table, RadiusPage());
    SetPage(table, HttpPage());
}

}  // namespace nv::dialogs

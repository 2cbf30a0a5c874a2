#include <string>

#include "dialogs/test_properties/page_groups.h"

namespace nv::dialogs {

namespace {

TPageDesc PingPage() {
    TPageDesc p;
    p.Method = 0;
    p.Sheet = "Ping";
    p.HelpAnchor = "#ping";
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
    p.History = {{"Host", {"PingHostEd", "TCPHostEd"}}};
    p.KeyControls = {"PingHostEd"};
    p.RangeField = "Host";
    return p;
}

TPageDesc TcpPage() {
    TPageDesc p;
    p.Method = 1;
    p.Sheet = "TCP connect";
    p.HelpAnchor = "#tcp";
    p.Rows = {
        {.Field = "Host", .Control = "TCPHostEd", .Label = "Host", .Kind = TRowControl::Combo, .Trim = true,
         .TakesTitle = true},
        {.Field = "Port", .Control = "PortEdit", .Label = "Port", .Kind = TRowControl::Spin, .Min = 1, .Max = 65535,
         .Initial = 80},
        {.Field = "Timeout", .Control = "tcpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = 600000, .Step = 100, .Initial = 0, .Suffix = "msec"},
        {.Field = "SendData", .Control = "tcpSendData", .Label = "Send data", .Kind = TRowControl::Check},
        {.Field = "DataToSend", .Control = "tcpInitPacketEdit", .Label = "", .Kind = TRowControl::Combo,
         .Items = {"%00%01filename%00%00netascii%00"}, .EnabledBy = "tcpSendData"},
        {.Field = "CheckReply", .Control = "tcpCheckReply", .Label = "Alert when", .Kind = TRowControl::Check},
        {.Field = "ReplyCheckMode", .Control = "tcpAlertCombo", .Label = "", .Kind = TRowControl::List,
         .Items = {"no reply", "any reply", "reply contains", "reply doesn't contain", "reply equal to",
                   "reply not equal to"},
         .EnabledBy = "tcpCheckReply"},
        {.Field = "ExpectedReply", .Control = "tcpCheckValEdit", .Label = "", .Kind = TRowControl::Combo,
         .EnabledBy = "tcpCheckReply"},
    };
    p.Checks = {
        {[](const TPageValues& v) { return Empty(v.Text("TCPHostEd")); }, "Please, specify a host", "TCPHostEd"},
        {[](const TPageValues& v) { return v.Number("tcpSendData") && v.Text("tcpInitPacketEdit").empty(); },
         "Please, provide data to send", "tcpInitPacketEdit"},
        {[](const TPageValues& v) {
             return v.Number("tcpCheckReply") && v.Number("tcpAlertCombo") > 1 && v.Text("tcpCheckValEdit").empty();
         },
         "Please, provide data to compare", "tcpCheckValEdit"},
    };
    p.ProposeTitle = [](const TPageValues& v) { return v.Text("TCPHostEd"); };
    p.History = {{"Host", {"PingHostEd", "TCPHostEd"}}};
    p.KeyControls = {"TCPHostEd"};
    p.RangeField = "Host";
    return p;
}

}  // namespace

void AddNetworkPages(std::vector<TPageDesc>& table) {
    SetPage(table, PingPage());
    SetPage(table, TcpPage());
}

}  // namespace nv::dialogs

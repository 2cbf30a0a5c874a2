// The network pages of the test properties dialog driven as a user would: their checks as one table,
// proposed titles and comments as one table, the unit conversions and mode switches, the sub-dialogs
// behind "Advanced" and the proxy button, and the SNMP and DNS buttons against real servers (snmpd
// with snmpget, nsd with dig as the independent verdict).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "front/ui/port_list_form.h"
#include "tests/dialogs/test_properties/page_check_cases.h"
#include "tests/support/child_process.h"
#include "tests/support/nsd_server.h"
#include "tests/support/snmp_servers.h"
#include "tests/support/qt_wait.h"
#include "dialogs/test_properties/page_control_helpers.h"
#include "tests/support/loopback_servers.h"
#include "engine/cycle/synchronize.h"
#include "core/model/test_classes.h"
#include <QTimer>

using namespace nv;
using namespace nv::dialogs;
using nvtest::Messages;

namespace {

// Drives the dialog's network pages by control name and compares the outcome with the test
// records, read by field name. Most cases go through the inherited RunNew or RunEdit, which hand
// an open dialog to a lambda; the DNS and SNMP server cases bind a single page without the dialog.
// Two pieces of inherited state link the steps: `prompt` collects the messages shown and `tests`
// holds the tests added. Both grow as a case runs, so loops clear `prompt.asked` before each row
// and count on earlier tests still being in the list.
class NetworkPagesTest : public nvtest::PageChecksTest {
protected:
    static void Title(TNorvanDlg& d) { SetText(d, "HostTitleEd", "t"); }
    // The name must be a field of this method's own record, since the index found is handed to the
    // view unchecked. The test stays unchanged, so the helper can be called before and after the
    // dialog has run.
    static int64_t Field(TCustomTest& t, const char* name) {
        TRecordView r = t.Params();
        return r.GetInt(static_cast<size_t>(r.Desc().IndexOf(name)));
    }
    static std::string Text(TCustomTest& t, const char* name) {
        TRecordView r = t.Params();
        return r.GetText(static_cast<size_t>(r.Desc().IndexOf(name)));
    }
    // Writes through a temporary view, and the cases rely on the value reaching the test's own
    // record. Call it before RunEdit, so that the page loads the prepared value.
    static void SetField(TCustomTest& t, const char* name, int64_t v) {
        TRecordView r = t.Params();
        r.SetInt(static_cast<size_t>(r.Desc().IndexOf(name)), v);
    }
    static void SetFieldText(TCustomTest& t, const char* name, const std::string& v) {
        TRecordView r = t.Params();
        r.SetText(static_cast<size_t>(r.Desc().IndexOf(name)), v);
    }
    // Reads a combo box or a line edit under one name, trying the combo first. An unknown name
    // records a failure and yields an empty text, so the test goes on; a fatal assertion could not
    // be used here, because it returns without a value.
    static std::string Shown(TNorvanDlg& d, const char* name) {
        if (auto* c = d.findChild<QComboBox*>(name)) return c->currentText().toStdString();
        if (auto* l = d.findChild<QLineEdit*>(name)) return l->text().toStdString();
        ADD_FAILURE() << name;
        return {};
    }
};

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

TEST_F(NetworkPagesTest, ChecksGiveTheirMessageAndFocusFirstFailureWins) {
    // Each row gives a name, the method number, the input, the message expected and the control
    // that must have the focus. Judging by the controls, the methods are 1 TCP, 2 URL, 18 SNMP, 26
    // DNS, 28 trace, 33 UDP, 34 NTP, 35 RADIUS and 36 HTTP. Rows for one page fill in a little
    // more each time, which pins the order of its checks.
    RunChecks({
        {"url without a scheme", 2, [](TNorvanDlg& d) { SetText(d, "URLEdit", "www.example.org"); },
         "Protocol omitted or not one of the supported (HTTP, HTTPS, FTP or Gopher). Will be set to default: HTTP",
         "URLEdit"},
        {"url of another scheme", 2, [](TNorvanDlg& d) { SetText(d, "URLEdit", "file:///etc/hosts"); },
         "Protocol omitted or not one of the supported (HTTP, HTTPS, FTP or Gopher). Will be set to default: HTTP",
         "URLEdit"},
        {"snmp oid empty", 18, [](TNorvanDlg& d) { SetText(d, "snmpOIDCombo", "  "); }, "Please, provide OID",
         "snmpOIDCombo"},
        {"snmp oid that does not read", 18, [](TNorvanDlg& d) { SetText(d, "snmpOIDCombo", "1.3.x.6"); },
         "incorrect OID value `1.3.x.6`", "snmpOIDCombo"},
        {"dns server and host empty: the server first", 26, [](TNorvanDlg&) {}, "Please, specify a server",
         "dnsServerEdit"},
        {"dns host empty", 26, [](TNorvanDlg& d) { SetText(d, "dnsServerEdit", "ns"); }, "Please, provide host name",
         "dnsQueryEdit"},
        {"dns check without an address", 26,
         [](TNorvanDlg& d) {
             // Server and host are filled in so that the checks get past them. Ticking the result
             // check is what makes the address required: without it, an empty address would not be
             // the thing at fault.
             SetText(d, "dnsServerEdit", "ns");
             SetText(d, "dnsQueryEdit", "www");
             Find<QCheckBox>(d, "dnsResChk")->setChecked(true);
         },
         "Please, provide IP address", "dnsResEdit"},
        {"trace address is the prompt", 28, [](TNorvanDlg& d) { Find<QComboBox>(d, "traceCheckCombo")->setCurrentIndex(5); },
         "Please, provide IP address", "traceStringEdit"},
        {"trace broadcast address", 28,
         [](TNorvanDlg& d) {
             // Modes 5 and 6 both compare with an address. This one reads as four valid numbers
             // and is still refused, with the same message as a missing address, so the page must
             // test for it separately.
             Find<QComboBox>(d, "traceCheckCombo")->setCurrentIndex(6);
             SetText(d, "traceStringEdit", "255.255.255.255");
         },
         "Please, provide IP address", "traceStringEdit"},
        {"udp server, data and compare value empty: the server first", 33,
         [](TNorvanDlg& d) {
             // Leaves several things wrong at once: no server, no data, and a compare mode that
             // wants a value. Only the server's message is expected, so this row fails if the
             // order of the checks changes.
             SetText(d, "udpInitPacketEdit", "");
             Find<QComboBox>(d, "udpAlertCombo")->setCurrentIndex(2);
         },
         "Please, specify a server", "udpServerCombo"},
        {"udp data empty", 33,
         [](TNorvanDlg& d) {
             SetText(d, "udpServerCombo", "s");
             SetText(d, "udpInitPacketEdit", "");
         },
         "Please, provide data to send", "udpInitPacketEdit"},
        {"udp reply equal to nothing", 33,
         [](TNorvanDlg& d) {
             // With server and data in place the check reaches the compare value. Mode 4 needs
             // one; mode 1, any reply, passes without it in AcceptedEdgesOfTheChecks.
             SetText(d, "udpServerCombo", "s");
             SetText(d, "udpInitPacketEdit", "x");
             Find<QComboBox>(d, "udpAlertCombo")->setCurrentIndex(4);
         },
         "Please, provide data to compare", "udpCheckValEdit"},
        {"ntp server blank", 34, [](TNorvanDlg& d) { SetText(d, "ntpServerEdit", "   "); }, "Please, specify a server",
         "ntpServerEdit"},
        {"radius server empty", 35, [](TNorvanDlg&) {}, "Please, specify a server", "radServerEdit"},
        {"http url empty", 36, [](TNorvanDlg&) {}, "Please, provide URL", "httpURLEdit"},
        {"tcp reply contains nothing", 1,
         [](TNorvanDlg& d) {
             // The same setup with mode 1 is accepted in AcceptedEdgesOfTheChecks, so it is the
             // choice of mode 2 that makes the empty compare value an error.
             SetText(d, "TCPHostEd", "h");
             Find<QCheckBox>(d, "tcpCheckReply")->setChecked(true);
             Find<QComboBox>(d, "tcpAlertCombo")->setCurrentIndex(2);
             SetText(d, "tcpCheckValEdit", "");
         },
         "Please, provide data to compare", "tcpCheckValEdit"},
    });
}

// What each page accepts that a check could be thought to refuse.
TEST_F(NetworkPagesTest, AcceptedEdgesOfTheChecks) {
    struct Case {
        const char* name;
        int method;
        std::function<void(TNorvanDlg&)> set;
    };
    // The order of these rows matters: each adds one test, and the last assertion reads the test
    // at index 2, the "trace address" row. A row put in front of it means changing that index.
    const std::vector<Case> cases = {
        {"tcp any reply with nothing to compare", 1,
         [](TNorvanDlg& d) {
             SetText(d, "TCPHostEd", "h");
             Find<QCheckBox>(d, "tcpCheckReply")->setChecked(true);
             Find<QComboBox>(d, "tcpAlertCombo")->setCurrentIndex(1);
         }},
        {"trace host may stay empty", 28, [](TNorvanDlg&) {}},
        {"trace address", 28,
         [](TNorvanDlg& d) {
             Find<QComboBox>(d, "traceCheckCombo")->setCurrentIndex(5);
             // The spaces around the address are deliberate. The page must accept them and store
             // the address without them, which the last line of the test checks.
             SetText(d, "traceStringEdit", " 192.0.2.1 ");
         }},
        {"url scheme in capitals", 2, [](TNorvanDlg& d) { SetText(d, "URLEdit", "HTTPS://Example.org/"); }},
        {"udp any reply", 33,
         [](TNorvanDlg& d) {
             SetText(d, "udpServerCombo", "s");
             SetText(d, "udpInitPacketEdit", "x");
             Find<QComboBox>(d, "udpAlertCombo")->setCurrentIndex(1);
         }},
    };
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        RunNew(c.method, [&](TNorvanDlg& d) {
            Title(d);
            // Replaces the fixed title with t0, t1 and so on, so that the tests gathered in the
            // list do not share one. At this point `added` still holds the count from before this
            // row.
            SetText(d, "HostTitleEd", QString("t%1").arg(added));
            c.set(d);
            Ok(d);
            // A refused OK leaves the dialog open, as the URL test below shows, so a hidden dialog
            // is the sign that the checks let the input through.
            EXPECT_FALSE(d.isVisible());
        });
        // The streamed text is evaluated only when the expectation fails, and then the list has at
        // least one message. That is why front() may be called here although the list is expected
        // to be empty.
        EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
        // Tests from earlier rows stay in the list, so the count expected rises from 1 to 5 over
        // the five rows. A row that closes the dialog without adding a test is caught here.
        EXPECT_EQ(tests.Count(), ++added);
    }
    EXPECT_EQ(Text(*tests.GetTest(2), "CheckValueText"), "192.0.2.1");
}

TEST_F(NetworkPagesTest, ProposedTitlesAndComments) {
    struct Case {
        int method;
        std::function<void(TNorvanDlg&)> set;
        std::string title, comment;
    };
    const std::vector<Case> cases = {
        {0, [](TNorvanDlg& d) { SetText(d, "PingHostEd", "pinged.example.org"); }, "pinged.example.org", ""},
        {1, [](TNorvanDlg& d) { SetText(d, "TCPHostEd", "tcp.example.org"); }, "tcp.example.org", ""},
        {2, [](TNorvanDlg& d) { SetText(d, "URLEdit", "http://h.example.org/dir/\"page.html\""); }, "page.html",
         "http://h.example.org/dir/\"page.html\""},
        {18,
         [](TNorvanDlg& d) {
             // Both fields are needed to see the difference: the title names the OID alone, while
             // the comment names the agent as well.
             SetText(d, "snmpCompCombo", "agent.example.org");
             SetText(d, "snmpOIDCombo", "1.3.6.1.2.1.1.5.0");
         },
         "SNMP 1.3.6.1.2.1.1.5.0", "SNMP: get 1.3.6.1.2.1.1.5.0 from agent.example.org"},
        {26, [](TNorvanDlg& d) { SetText(d, "dnsServerEdit", "ns1"); }, "DNS:  ns1", "DNS:  ns1"},
        {28, [](TNorvanDlg& d) { SetText(d, "traceHost", "far.example.org"); }, "Trace: far.example.org",
         "Trace: far.example.org"},
        {33,
         [](TNorvanDlg& d) {
             // The server goes into the title and the port into the comment, so title and comment
             // differ here, unlike in the trace, NTP and RADIUS rows.
             SetText(d, "udpServerCombo", "tftp1");
             Find<QSpinBox>(d, "udpPortEdit")->setValue(6969);
         },
         "UDP: tftp1", "Port 6969"},
        {34, [](TNorvanDlg& d) { SetText(d, "ntpServerEdit", "clock"); }, "NTP: clock", "NTP: clock"},
        {35, [](TNorvanDlg& d) { SetText(d, "radServerEdit", "aaa"); }, "Radius: aaa", "Radius: aaa"},
        {36, [](TNorvanDlg& d) { SetText(d, "httpURLEdit", "https://web.example.org/a/b\\c.php"); }, "HTTP: c.php",
         "HTTP: https://web.example.org/a/b\\c.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        RunNew(c.method, [&](TNorvanDlg& d) {
            c.set(d);
            // Leaving the page is what fills in the proposals, so it is called directly and no OK
            // is needed. The second call below repeats it with a title already typed, which must
            // not be replaced.
            d.TestMethodPageExit();
            EXPECT_EQ(Shown(d, "HostTitleEd"), c.title);
            EXPECT_EQ(Shown(d, "CommentEdit"), c.comment);
            nvtest::SaveShot(d, ("test_page_" + std::to_string(c.method)).c_str());
            // A title the user gave stays.
            SetText(d, "HostTitleEd", "mine");
            d.TestMethodPageExit();
            EXPECT_EQ(Shown(d, "HostTitleEd"), "mine");
        });
    }
}

TEST_F(NetworkPagesTest, UrlGetsHttpInFrontOnTheFirstOkAndIsStoredOnTheSecond) {
    RunNew(2, [&](TNorvanDlg& d) {
        Title(d);
        SetText(d, "URLEdit", "www.example.org/index.html");
        Ok(d);
        // The first OK is refused, but it also corrects the field. The user sees the address with
        // its new scheme and confirms it with a second OK, instead of having a changed address
        // stored unseen.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Shown(d, "URLEdit"), "http://www.example.org/index.html");
        Ok(d);
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(tests.Count(), 1);
    // One message for two presses of OK: the second found the scheme in place and had nothing to
    // ask.
    EXPECT_EQ(prompt.asked.size(), 1u);
    TCustomTest& t = *tests.GetTest(0);
    EXPECT_EQ(Text(t, "URL"), "http://www.example.org/index.html");
    // A new URL test takes a redirect as good; with the seconds left alone it keeps the system's time-outs.
    EXPECT_EQ(Field(t, "is302ok"), 1);
    EXPECT_EQ(Field(t, "UseTimeout"), 0);
    // The number is stored even while UseTimeout is 0, and in milliseconds: 5000 stands for 5 s.
    EXPECT_EQ(Field(t, "Timeout"), 5000);
}

TEST_F(NetworkPagesTest, TimeoutsInSecondsOnThePageAndMillisecondsInTheRecord) {
    struct Case {
        const char* name;
        int method;
        const char* field;
        int64_t stored;
        const char* control;
        int shown;
        // What the record holds after OK with nothing edited. It differs from `stored` where
        // showing the value in seconds loses a fraction, or where the control's limits change it.
        int64_t storedAfterOk;
    };
    // The URL and HTTP pages divide by 1000 and drop the rest, so 2500 ms shows as 2 and is saved
    // as 2000. Limits come on top: 900000 ms would be 900 s, is shown as 600 and saved as 600000.
    // A stored 0 becomes 15 s on the URL page but stays 0 on the HTTP page. DNS and ping use the
    // stored number without conversion.
    const std::vector<Case> cases = {
        {"url 0 is 15 s", 2, "Timeout", 0, "URLTimeoutEdit", 15, 15000},
        {"url 7 s", 2, "Timeout", 7000, "URLTimeoutEdit", 7, 7000},
        {"url above the range", 2, "Timeout", 900000, "URLTimeoutEdit", 600, 600000},
        {"http 2500 ms", 36, "Timeout", 2500, "httpTimeoutEdit", 2, 2000},
        {"http 0", 36, "Timeout", 0, "httpTimeoutEdit", 0, 0},
        // A stored value past the longest wait (a day) is shown and saved as that day.
        {"http largest", 36, "Timeout", 2147483647, "httpTimeoutEdit", 86400, 86400000},
        {"dns seconds as stored", 26, "Timeout", 600, "dnsTimeoutEdit", 600, 600},
        {"ping milliseconds as stored", 0, "Timeout", 1500, "PingTimeOutEd", 1500, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomTest& test = AddFixtureTest(c.method, c.name);
        SetField(test, c.field, c.stored);
        // Starts from "not set", so that a radio button switched merely by filling the seconds
        // during loading is noticed. A change made by the user does switch it, as the end of this
        // test shows.
        if (c.method == 2) SetField(test, "UseTimeout", 0);
        RunEdit(test, [&](TNorvanDlg& d) {
            EXPECT_EQ(Find<QSpinBox>(d, c.control)->value(), c.shown);
            // Loading the seconds does not select "set timeout to".
            if (c.method == 2) {
                EXPECT_FALSE(Find<QRadioButton>(d, "URLTimeOutRadio1")->isChecked());
            }
            Ok(d);
            EXPECT_FALSE(d.isVisible());
        });
        // Read from the record after the dialog has closed, so loading, the control's limits and
        // saving are tested together as one round trip.
        EXPECT_EQ(Field(test, c.field), c.storedAfterOk);
        if (c.method == 2) {
            EXPECT_EQ(Field(test, "UseTimeout"), 0);
        }
    }
    // The field stops at the longest wait a test is given (a day), which the import takes as it is.
    RunNew(36, [&](TNorvanDlg& d) { EXPECT_EQ(Find<QSpinBox>(d, "httpTimeoutEdit")->maximum(), 86400); });
    // Changing the URL seconds selects "set timeout to".
    TCustomTest& url = AddFixtureTest(2, "url seconds");
    // Cleared first, so that the 1 found at the end can come only from the change of the seconds.
    SetField(url, "UseTimeout", 0);
    RunEdit(url, [&](TNorvanDlg& d) {
        // Does what a user's edit does: the new value selects the radio button at once, before OK,
        // and is saved as 30 * 1000 = 30000.
        Find<QSpinBox>(d, "URLTimeoutEdit")->setValue(30);
        EXPECT_TRUE(Find<QRadioButton>(d, "URLTimeOutRadio1")->isChecked());
        Ok(d);
    });
    EXPECT_EQ(Field(url, "UseTimeout"), 1);
    EXPECT_EQ(Field(url, "Timeout"), 30000);
}

TEST_F(NetworkPagesTest, StoredValuesTheControlsShowOtherwise) {
    // SNMP: an empty agent is this computer, and that name in any case is stored empty.
    TCustomTest& snmp = AddFixtureTest(18, "snmp local");
    SetFieldText(snmp, "Agent", "");
    RunEdit(snmp, [&](TNorvanDlg& d) {
        EXPECT_EQ(Shown(d, "snmpCompCombo"), "<local computer>");
        // Typed in another case than the page shows it, to prove that the name is compared without
        // regard to case before it is stored as an empty agent.
        SetText(d, "snmpCompCombo", "<LOCAL Computer>");
        Ok(d);
    });
    EXPECT_EQ(Text(snmp, "Agent"), "");
    // Trace: an empty address shows the prompt.
    TCustomTest& trace = AddFixtureTest(28, "trace prompt");
    SetFieldText(trace, "CheckValueText", "");
    RunEdit(trace, [&](TNorvanDlg& d) { EXPECT_EQ(Shown(d, "traceStringEdit"), "enter IP address"); });
    // RADIUS: "Reject" is bad for the first item.
    TCustomTest& radius = AddFixtureTest(35, "radius reject");
    // The list runs opposite to the field: a stored 0 shows item 1, and choosing item 0 stores 1.
    // Whoever reorders the list must keep this mapping.
    SetField(radius, "RejectIsBad", 0);
    RunEdit(radius, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QComboBox>(d, "radAlertCombo")->currentIndex(), 1);
        EXPECT_EQ(Find<QLineEdit>(d, "radPswdEdit")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Find<QLineEdit>(d, "radSecretEdit")->echoMode(), QLineEdit::Password);
        Find<QComboBox>(d, "radAlertCombo")->setCurrentIndex(0);
        Ok(d);
    });
    EXPECT_EQ(Field(radius, "RejectIsBad"), 1);
    // DNS: the query is always for addresses with recursion desired.
    TCustomTest& dns = AddFixtureTest(26, "dns query");
    // Both fields get values the page does not offer. Opening the dialog and pressing OK, with
    // nothing edited, is enough to replace them, so a stored query of another kind does not
    // survive an edit.
    SetField(dns, "QueryType", 15);
    SetField(dns, "QueryFlags", 0);
    RunEdit(dns, [&](TNorvanDlg& d) { Ok(d); });
    EXPECT_EQ(Field(dns, "QueryType"), 1);
    EXPECT_EQ(Field(dns, "QueryFlags"), 1);
    // HTTP: a proxy no longer in the list is none.
    TCustomTest& http = AddFixtureTest(36, "http proxy gone");
    SetField(http, "ProxyId", 999);
    RunEdit(http, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QComboBox>(d, "httpProxyEdit")->currentText().toStdString(), "<none>");
        Ok(d);
    });
    EXPECT_EQ(Field(http, "ProxyId"), -1);
    // New tests start from the page's initial values.
    RunNew(18, [&](TNorvanDlg& d) {
        EXPECT_EQ(Shown(d, "snmpCompCombo"), "<local computer>");
        EXPECT_EQ(Shown(d, "snmpCommCombo"), "public");
        EXPECT_EQ(Shown(d, "snmpOIDCombo"), "1.3.6.1.2.1.1.3.0");
        EXPECT_EQ(Find<QSpinBox>(d, "snmpTimeoutEdit")->value(), 2000);
        // The controls from here on belong to other pages than the one chosen. They exist in the
        // same dialog and already hold their initial values, so one dialog is enough to read them.
        EXPECT_EQ(Find<QComboBox>(d, "dnsProtoEdit")->currentText().toStdString(), "UDP");
        EXPECT_EQ(Find<QSpinBox>(d, "radPortEdit")->value(), 1812);
        EXPECT_EQ(Find<QSpinBox>(d, "ntpPortEdit")->value(), 123);
        EXPECT_EQ(Find<QSpinBox>(d, "udpPortEdit")->value(), 69);
        EXPECT_EQ(Find<QSpinBox>(d, "dnsPortEdit")->value(), 53);
    });
}

TEST_F(NetworkPagesTest, SnmpOidLeftNamesTheSingleInstanceWhenTheSettingIsOn) {
    struct Case {
        const char* typed;
        bool setting;
        const char* left;
    };
    // With the setting on, spaces are trimmed and ".0" is added, but an OID that already ends in
    // it does not get a second one. An empty field is no exception and becomes ".0". With the
    // setting off, the text stays as typed.
    const std::vector<Case> cases = {
        {"1.3.6.1.2.1.1.3", true, "1.3.6.1.2.1.1.3.0"},
        {" 1.3.6.1.2.1.1.3.0 ", true, "1.3.6.1.2.1.1.3.0"},
        {"", true, ".0"},
        {"1.3.6.1.2.1.1.3", false, "1.3.6.1.2.1.1.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts from default settings in each row, so nothing carries over from the row before,
        // and publishes them before the dialog is opened.
        TSettings s;
        s.Misc.snmpAutoSingleInstance = c.setting;
        PublishSettings(s);
        RunNew(18, [&](TNorvanDlg& d) {
            auto* oid = Find<QComboBox>(d, "snmpOIDCombo");
            oid->setEditText(c.typed);
            // The event is made by hand, so the test does not depend on the window really having
            // the keyboard focus. sendEvent delivers it before returning and does not take
            // ownership, so it may live on the stack and the text can be read right after.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(oid, &out);
            EXPECT_EQ(oid->currentText().toStdString(), c.left);
        });
    }
}

TEST_F(NetworkPagesTest, TraceModesShowTheirValueField) {
    RunNew(28, [&](TNorvanDlg& d) {
        auto* mode = Find<QComboBox>(d, "traceCheckCombo");
        auto* numeric = Find<QSpinBox>(d, "traceNumeric");
        auto* text = Find<QLineEdit>(d, "traceStringEdit");
        auto* display = Find<QComboBox>(d, "traceDisplayCombo");
        // Goes through the modes in one dialog, so each is reached from the one before it and a
        // field left visible by the previous mode is noticed. Mode 0 has no value field, 1 to 4
        // use the number and 5 and 6 the text.
        for (int m = 0; m <= 6; ++m) {
            SCOPED_TRACE(m);
            mode->setCurrentIndex(m);
            // isVisibleTo asks whether the field is shown within the dialog, so the answer does
            // not depend on the window itself being on the screen.
            EXPECT_EQ(numeric->isVisibleTo(&d), m >= 1 && m <= 4);
            EXPECT_EQ(text->isVisibleTo(&d), m >= 5);
            if (m >= 1 && m <= 4) {
                // One spin box serves two units: a time in mode 4 and a hop count in modes 1 to 3.
                // The tool tip is what tells them apart.
                EXPECT_EQ(numeric->toolTip().toStdString(), m == 4 ? "miliseconds" : "number of hops");
            }
            // Without a value field the mode list is as wide as the display list; with one it leaves room.
            if (m == 0) {
                EXPECT_EQ(mode->width(), display->width());
            } else {
                EXPECT_LT(mode->width(), display->width());
            }
            // Lets pending layout and paint events run first, so that the picture shows the
            // current mode and not the one before.
            QApplication::processEvents();
            nvtest::SaveShot(d, ("test_page_28_mode" + std::to_string(m)).c_str());
        }
    });
}

TEST_F(NetworkPagesTest, TcpPortDescriptionAndPortButtons) {
    RunNew(1, [&](TNorvanDlg& d) {
        auto* label = Find<QLabel>(d, "PortDescrLbl");
        auto* port = Find<QSpinBox>(d, "PortEdit");
        port->setValue(443);
        // Compared with the port list's own text, so a change of wording there does not break this
        // test; what counts is that the label follows the port.
        EXPECT_EQ(label->text().toStdString(), TPortListForm::GetPortDescription(443));
        for (const char* b : {"SelectPortBtn", "dnsPortBtn", "udpPortBtn", "ntpPortBtn", "radPortBtn"})
            EXPECT_TRUE(Find<QPushButton>(d, b)->isEnabled()) << b;
    });
    // A cancelled pick keeps the port.
    TPageBinder page(PageDesc(33));
    // The page is bound without the dialog here. Control finds a widget by its name, and the cast
    // gives it back its type.
    auto* port = qobject_cast<QSpinBox*>(page.Control("udpPortEdit"));
    port->setValue(1234);
    nvtest::ModalDriver cancel;
    // The step has to be queued before the click. A modal dialog runs its own event loop, so the
    // click does not return until this step has closed the dialog.
    cancel.Then([](QWidget* w) {
        if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
    });
    qobject_cast<QPushButton*>(page.Control("udpPortBtn"))->click();
    EXPECT_EQ(port->value(), 1234);
}

TEST_F(NetworkPagesTest, UrlAdvancedEditsTheOptionsOnOkOnly) {
    TCustomTest& test = AddFixtureTest(2, "url options");
    // The cases below clear this option and look for the effect. If the fixture started with it
    // off, a change that was wrongly kept could not be told from one that was dropped.
    ASSERT_EQ(Field(test, "IgnoreUnknCA"), 1);
    RunEdit(test, [&](TNorvanDlg& d) {
        // Get CRC in the options dialog fetches with the time-out the page shows: none of its own while
        // "use default time-outs" is chosen, the seconds once a time-out is set.
        Find<QRadioButton>(d, "URLTimeOutRadio0")->setChecked(true);
        // Cancel drops what was changed in the options dialog.
        {
            nvtest::ModalDriver inner;
            inner.Then([](QWidget* w) {
            auto* dlg = qobject_cast<TURLDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Timeout(), 0);
            // The dialog shows the URL with its parts (the port made explicit).
                EXPECT_NE(dlg->Url().find("url.example.org"), std::string::npos) << dlg->Url();
            // Changed and then thrown away: the second opening below expects the box ticked again,
            // which proves that Cancel left the options alone.
            dlg->IgnoreCa()->setChecked(false);
            dlg->reject();
        });
            Click(d, "BitBtn1");
            // Without this, the test would pass even if no dialog had opened, because the
            // expectations inside the step would never have run.
            EXPECT_TRUE(inner.Done());
        }
        // OK brings the options and the URL back.
        auto* seconds = Find<QSpinBox>(d, "URLTimeoutEdit");
        // setValue sends no signal when the number stays the same, so the new value is taken one
        // above the one shown.
        seconds->setValue(seconds->value() + 1);  // selects "set timeout to"
        {
            nvtest::ModalDriver inner;
            inner.Then([seconds](QWidget* w) {
            auto* dlg = qobject_cast<TURLDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            // The options dialog takes milliseconds while the page shows seconds, so 7 on the page
            // would arrive as 7000.
            EXPECT_EQ(dlg->Timeout(), seconds->value() * 1000);
            EXPECT_TRUE(dlg->IgnoreCa()->isChecked());
            dlg->IgnoreCa()->setChecked(false);
            dlg->Frames()->setChecked(false);
            dlg->UrlEdit()->setText("http://other.example.org/x.html");
            dlg->accept();
        });
            // A different button from the one above, but it opens the same options dialog.
            Click(d, "EditUrlBtn");
            EXPECT_TRUE(inner.Done());
        }
        EXPECT_EQ(Shown(d, "URLEdit"), "http://other.example.org/x.html");
        Ok(d);
    });
    EXPECT_EQ(Field(test, "IgnoreUnknCA"), 0);
    EXPECT_EQ(Field(test, "UseFrames"), 0);
    EXPECT_EQ(Text(test, "URL"), "http://other.example.org/x.html");
    // A new test: the options go into the test that is added.
    RunNew(2, [&](TNorvanDlg& d) {
        Title(d);
        SetText(d, "URLEdit", "http://new.example.org/");
        {
            nvtest::ModalDriver inner;
            inner.Then([](QWidget* w) {
            auto* dlg = qobject_cast<TURLDlg*>(w);
            ASSERT_NE(dlg, nullptr);
            // Agrees with the record of a new URL test, where is302ok is 1: the dialog starts from
            // the options of the test about to be added.
            EXPECT_TRUE(dlg->Redirect302()->isChecked());
            dlg->Images()->setChecked(true);
            dlg->accept();
        });
            Click(d, "BitBtn1");
            EXPECT_TRUE(inner.Done());
        }
        Ok(d);
    });
    // The fixture test edited above is still at index 0, so the new one is at index 1.
    ASSERT_EQ(tests.Count(), 2);
    EXPECT_EQ(Field(*tests.GetTest(1), "UseImages"), 1);
}

TEST_F(NetworkPagesTest, HttpAdvancedAndProxies) {
    TCustomTest& test = AddFixtureTest(36, "http options");
    RunEdit(test, [&](TNorvanDlg& d) {
        EXPECT_EQ(Find<QComboBox>(d, "httpProxyEdit")->currentText().toStdString(), "office");
        // Set on the page but not saved yet. The form below must show 9, which proves that it is
        // filled from the controls and not from the stored record.
        Find<QSpinBox>(d, "httpTimeoutEdit")->setValue(9);
        // The page's fields go into the dialog; what it changes comes back to the page.
        {
            nvtest::ModalDriver inner;
            inner.Then([](QWidget* w) {
            auto* form = qobject_cast<ThttpTestForm*>(w);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->Timeout()->value(), 9);
            form->Agent()->setEditText("agent-x");
            form->Url()->setText("http://changed.example.org/y.html");
            form->accept();
        });
            Click(d, "httpAdvancedBtn");
            EXPECT_TRUE(inner.Done());
        }
        EXPECT_EQ(Shown(d, "httpURLEdit"), "http://changed.example.org/y.html");
        // The form did not touch the time-out, so the unsaved 9 must come back unchanged along
        // with the new address.
        EXPECT_EQ(Find<QSpinBox>(d, "httpTimeoutEdit")->value(), 9);
        // The proxies list: Cancel keeps the choice, OK selects the chosen profile.
        {
            nvtest::ModalDriver inner;
            inner.Then([](QWidget* w) {
            auto* form = qobject_cast<TProxyForm*>(w);
            ASSERT_NE(form, nullptr);
            form->List()->setCurrentRow(1);
            form->reject();
        });
            Click(d, "httpProxyBtn");
            EXPECT_TRUE(inner.Done());
        }
        // Still "office", the choice from before. The same profile is row 0 in the proxies list,
        // as the next opening shows, so the two indexes differ by one and must not be mixed up.
        EXPECT_EQ(Find<QComboBox>(d, "httpProxyEdit")->currentIndex(), 1);
        {
            nvtest::ModalDriver inner;
            inner.Then([](QWidget* w) {
            auto* form = qobject_cast<TProxyForm*>(w);
            ASSERT_NE(form, nullptr);
            // The list opens on the profile chosen on the page, not on the row that was selected
            // when it was last cancelled.
            EXPECT_EQ(form->List()->currentRow(), 0);
            form->List()->setCurrentRow(1);
            form->accept();
        });
            Click(d, "httpProxyBtn");
            EXPECT_TRUE(inner.Done());
        }
        EXPECT_EQ(Find<QComboBox>(d, "httpProxyEdit")->currentText().toStdString(), "lab");
        Ok(d);
    });
    EXPECT_EQ(Text(test, "Agent"), "agent-x");
    EXPECT_EQ(Text(test, "URL"), "http://changed.example.org/y.html");
    EXPECT_EQ(Field(test, "Timeout"), 9000);
    // The record keeps the profile's id and not its place in the list, so reordering the profiles
    // would not change which one a test uses.
    EXPECT_EQ(Field(test, "ProxyId"), 4322);
    // A new test: the dialog edits the test that is added, which starts with the default user agent; a
    // second test added with "New test" is edited in its turn.
    RunNew(36, [&](TNorvanDlg& d) {
        Title(d);
        SetText(d, "httpURLEdit", "http://new.example.org/");
        // Both passes run in the same open dialog. The first edits the options and adds its test,
        // the second does the same for the next one, so options that stuck to the first test would
        // show up at the end.
        for (const char* agent : {"agent-first", "agent-second"}) {
            nvtest::ModalDriver inner;
            inner.Then([agent](QWidget* w) {
                auto* form = qobject_cast<ThttpTestForm*>(w);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(form->Url()->text().toStdString(), "http://new.example.org/");
                // The default agent is checked on the first pass only, before anything has been
                // typed into the form.
                if (std::string(agent) == "agent-first") {
                    EXPECT_EQ(form->Agent()->currentText().toStdString(), Settings()->Misc.DefAgentName);
                }
                form->Agent()->setEditText(agent);
                form->accept();
            });
            Click(d, "httpAdvancedBtn");
            EXPECT_TRUE(inner.Done());
            if (std::string(agent) == "agent-first") {
                // Adds the first test and leaves the dialog open for another. Title and address
                // are then set again for the second one.
                Click(d, "AddBtn");
                SetText(d, "HostTitleEd", "second");
                SetText(d, "httpURLEdit", "http://new.example.org/");
            }
        }
        Ok(d);
    });
    ASSERT_EQ(tests.Count(), 3);
    // The two agents differ, so this fails if the second opening of the form had edited the first
    // test once more.
    EXPECT_EQ(Text(*tests.GetTest(1), "Agent"), "agent-first");
    EXPECT_EQ(Text(*tests.GetTest(2), "Agent"), "agent-second");
}

// "Resolve" against nsd; dig gives the independent answer.
TEST_F(NetworkPagesTest, DnsResolveAgainstARealServer) {
    if (!nvtest::NsdServer::Installed()) GTEST_SKIP() << "nsd is not installed";
    nvtest::NsdServer nsd;
    ASSERT_TRUE(nsd.Ready()) << nsd.Log();
    // Gives the addresses as a set, because a server may send its records in any order. With
    // +short, dig prints one result per line, and blank lines are left out.
    const auto dig = [&](const std::string& name) {
        std::set<std::string> out;
        std::istringstream in(nvtest::RunTool("dig @127.0.0.1 -p " + std::to_string(nsd.Port()) + " +short +time=5 " +
                                              name + " A"));
        for (std::string l; std::getline(in, l);)
            if (!Trimmed(l).empty()) out.insert(Trimmed(l));
        return out;
    };
    TPageBinder page(PageDesc(26));
    const auto set = [&](const char* name, const std::string& text) {
        qobject_cast<QComboBox*>(page.Control(name))->setEditText(QString::fromStdString(text));
    };
    auto* result = qobject_cast<QComboBox*>(page.Control("dnsResEdit"));
    qobject_cast<QSpinBox*>(page.Control("dnsPortEdit"))->setValue(nsd.Port());
    // Well below the 20 s allowed for each row, so a request that gets no answer ends by itself
    // before the wait gives up.
    qobject_cast<QSpinBox*>(page.Control("dnsTimeoutEdit"))->setValue(5);
    auto* resolve = qobject_cast<QPushButton*>(page.Control("Button1"));
    struct Case {
        const char* name;
        std::string server, host;
        int protocol;  // 0 TCP, 1 UDP
        std::string message;  // the start of the message; none when empty
    };
    // The spaces around the first host name test trimming by the page; dig is given the trimmed
    // name. An empty message means that the answer goes into the field without any prompt.
    const std::vector<Case> cases = {
        {"one record fills the field quietly", "127.0.0.1", " www.example.test ", 1, ""},
        {"one record over TCP", "127.0.0.1", "www.example.test", 0, ""},
        {"two records", "127.0.0.1", "multi.example.test", 1, "Result contains 2 records:\r\n"},
        {"no address record", "127.0.0.1", "box.example.test", 1, "Warning: 0 records received"},
        {"no server", " ", "www.example.test", 1, "Please, specify a server"},
        {"no host", "127.0.0.1", "", 1, "Please, provide host name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        // The page is shared by the rows, so offered addresses and text are cleared. Otherwise a
        // result left from an earlier row could pass for an answer.
        result->clear();
        result->setEditText("");
        set("dnsServerEdit", c.server);
        set("dnsQueryEdit", c.host);
        qobject_cast<QComboBox*>(page.Control("dnsProtoEdit"))->setCurrentIndex(c.protocol);
        resolve->click();
        // The click only starts the request. Its result arrives through the event loop, so events
        // must be processed until the page is no longer busy.
        ASSERT_TRUE(nvtest::ProcessEventsUntil([&page] { return !PageRequestBusy(page); }, 20000));
        EXPECT_EQ(resolve->text(), "Resolve");
        if (c.message.empty()) {
            EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
        } else {
            ASSERT_EQ(prompt.asked.size(), 1u);
            // rfind with position 0 tests for a prefix. Only the start is compared, because the
            // addresses that follow are checked against dig below.
            EXPECT_EQ(prompt.asked[0].text.rfind(c.message, 0), 0u) << prompt.asked[0].text;
        }
        // Two kinds of row have addresses to compare: the quiet ones and the one that reports
        // several records. The others end in an error or a warning and must leave the field empty.
        if (c.message.empty() || c.message.rfind("Result", 0) == 0) {
            const auto expected = dig(Trimmed(c.host));
            // Checks the independent side first: without an answer from dig there would be nothing
            // to compare the field with.
            ASSERT_FALSE(expected.empty());
            // The field shows one of the addresses; with several, all of them are offered and listed.
            EXPECT_TRUE(expected.count(result->currentText().toStdString())) << result->currentText().toStdString();
            if (expected.size() > 1) {
                std::set<std::string> offered;
                for (int i = 0; i < result->count(); ++i) offered.insert(result->itemText(i).toStdString());
                EXPECT_EQ(offered, expected);
                for (const std::string& a : expected) EXPECT_NE(prompt.asked[0].text.find(a), std::string::npos) << a;
            }
        } else {
            EXPECT_EQ(result->currentText().toStdString(), "");
        }
    }
}

// "Get current value" against snmpd; snmpget gives the independent answer.
TEST_F(NetworkPagesTest, SnmpGetAgainstARealAgentAndThisComputer) {
    nvtest::SnmpAgent agent;
    ASSERT_TRUE(agent.Ok()) << agent.Log();
    TPageBinder page(PageDesc(18));
    const auto set = [&](const char* name, const std::string& text) {
        qobject_cast<QComboBox*>(page.Control(name))->setEditText(QString::fromStdString(text));
    };
    auto* value = qobject_cast<QComboBox*>(page.Control("snmpValue"));
    // The row with the wrong community gets no reply and ends only when its time-out has run out,
    // so a short one keeps the test quick.
    qobject_cast<QSpinBox*>(page.Control("snmpTimeoutEdit"))->setValue(1000);
    auto* get = qobject_cast<QPushButton*>(page.Control("snmpGetBtn"));
    // The value part of snmpget's "OID = TYPE: value" line, quotes removed.
    const auto oracle = [&](const std::string& oid) {
        const std::string line = Trimmed(agent.Get(oid).Output);
        // The search for the colon starts at " = ", so nothing in the OID is taken for the type.
        // For a line ending in "= Gauge32: 7" the result is 7; a line without these marks is
        // returned whole.
        const auto colon = line.find(": ", line.find(" = "));
        std::string v = colon == std::string::npos ? line : line.substr(colon + 2);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    };
    struct Case {
        const char* name;
        std::string agent, community, oid;
        std::string message;  // none: the value is snmpget's
    };
    const std::vector<Case> cases = {
        {"text", agent.Address(), "public", nvtest::SnmpAgent::Oid(nvtest::SnmpAgent::kText), ""},
        {"integer", agent.Address(), "public", nvtest::SnmpAgent::Oid(nvtest::SnmpAgent::kNumber), ""},
        {"gauge", agent.Address(), "public", nvtest::SnmpAgent::Oid(nvtest::SnmpAgent::kGauge), ""},
        {"unknown variable", agent.Address(), "public", "1.3.6.1.4.1.99999.77.0",
         "Error: cannot retrieve data. Unknown variable (OID)"},
        {"wrong community: nobody answers", agent.Address(), "nobody", nvtest::SnmpAgent::Oid(nvtest::SnmpAgent::kText),
         "Error: cannot connect to remote SNMP agent"},
        {"oid that does not read", agent.Address(), "public", "1..3", "incorrect OID value `1..3`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        // A marker text: a successful request must replace it, and a failed one must leave it
        // standing.
        value->setEditText("before");
        set("snmpCompCombo", c.agent);
        set("snmpCommCombo", c.community);
        set("snmpOIDCombo", c.oid);
        get->click();
        ASSERT_TRUE(nvtest::ProcessEventsUntil([&page] { return !PageRequestBusy(page); }, 20000));
        EXPECT_EQ(get->text(), "Get current value");
        if (c.message.empty()) {
            EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
            EXPECT_EQ(value->currentText().toStdString(), oracle(c.oid));
        } else {
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_EQ(prompt.asked[0].text, c.message);
            EXPECT_EQ(value->currentText().toStdString(), "before");
        }
    }
    // "<local computer>" asks this computer's own MIB-II: ifNumber counts the network interfaces.
    prompt.asked.clear();
    set("snmpCompCombo", "<local computer>");
    set("snmpOIDCombo", "1.3.6.1.2.1.2.1.0");
    // The community is still "public" from the last row of the loop, so only the agent and the OID
    // had to be set.
    get->click();
    ASSERT_TRUE(nvtest::ProcessEventsUntil([&page] { return !PageRequestBusy(page); }, 20000));
    EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
    // Linux keeps one entry per network interface in this directory. A default-constructed
    // iterator marks the end, so the distance is the number of entries.
    const auto interfaces = std::distance(std::filesystem::directory_iterator("/sys/class/net"),
                                          std::filesystem::directory_iterator());
    EXPECT_EQ(value->currentText().toStdString(), std::to_string(interfaces));
    // Both SNMP ways work here, so the page warns of nothing.
    EXPECT_EQ(PageDesc(18).Warning(), "");
}

// "Resolve" and "Get current value" at a server that never answers wait beside the window: the event
// loop goes on, the button reads "Stop" over the busy cursor and the rest of the page takes input. A
// click on "Stop", another test loaded into the page, another method chosen, or the dialog closed drops
// the request: no message and the field as it was, even once the worker's own time-out has ended it.
// Left alone, the request ends in the message it always gave.
TEST_F(NetworkPagesTest, ResolveAndGetValueWaitBesideTheWindowAndStop) {
    // The empty reply stands for no answer at all. The server still records what it receives,
    // which lets the test prove at the end that requests were really sent.
    nvtest::FakeUdpServer silent([](const std::string&) { return std::string(); });
    // The SNMP page takes the port as part of the agent's address, so it is needed as text; the
    // DNS page has a control of its own for it.
    const QString port = QString::number(silent.Port());
    struct Case {
        const char* name;
        int method;
        const char* button;
        const char* caption;
        const char* field;
        std::function<void(TNorvanDlg&)> set;
        std::string timedOut;  // the message of a request left to run out its time-out
    };
    const std::vector<Case> cases = {
        {"resolve", 26, "Button1", "Resolve", "dnsResEdit",
         [&](TNorvanDlg& d) {
             SetText(d, "dnsServerEdit", "127.0.0.1");
             SetText(d, "dnsQueryEdit", "www.example.test");
             Find<QSpinBox>(d, "dnsPortEdit")->setValue(silent.Port());
             Find<QComboBox>(d, "dnsProtoEdit")->setCurrentIndex(1);  // UDP
             Find<QSpinBox>(d, "dnsTimeoutEdit")->setValue(2);
         },
         "Timeout"},
        {"get current value", 18, "snmpGetBtn", "Get current value", "snmpValue",
         [&](TNorvanDlg& d) {
             SetText(d, "snmpCompCombo", "127.0.0.1:" + port);
             SetText(d, "snmpOIDCombo", "1.3.6.1.2.1.1.1.0");
             Find<QSpinBox>(d, "snmpTimeoutEdit")->setValue(1000);
             // One retry means two tries of 1000 ms, so this request lasts about as long as the 2
             // s of the DNS row.
             Find<QSpinBox>(d, "snmpRetriesEdit")->setValue(1);
         },
         "Error: cannot connect to remote SNMP agent"},
    };
    const auto workersDone = [] {
        // Remembers whether the workers ended in time, then waits a little longer. Dropping a
        // request frees the page at once, but its worker may run on, and its result must not reach
        // the page afterwards.
        const bool done = nvtest::ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 15000);
        nvtest::ProcessEventsUntil([] { return false; }, 300);  // a late delivery would come now
        return done;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.asked.clear();
        // The server counts over both rows, so the number heard so far is noted. Each row starts
        // five requests: one stopped, one ended by a load, one by a change of method, one left
        // alone and one closed with the dialog.
        const size_t heardBefore = silent.Requests().size();
        RunNew(c.method, [&](TNorvanDlg& d) {
            TPageBinder& page = d.Page(c.method);
            auto* button = Find<QPushButton>(d, c.button);
            const auto other = CreateTestByMethod(c.method);  // outlives the page's hold on its record
            c.set(d);
            SetText(d, c.field, "before");
            // Stopped by its own button.
            Click(d, c.button);
            ASSERT_TRUE(PageRequestBusy(page));
            // A 50 ms timer could fire about 20 times in the second that follows. Ten are enough
            // as proof that the event loop keeps running, with room for a slow machine; a blocked
            // loop would give next to none.
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
            ticker.start(50);
            // A condition that is never true turns this into a plain wait of one second with
            // events being processed.
            nvtest::ProcessEventsUntil([] { return false; }, 1000);
            EXPECT_GE(ticks, 10);
            EXPECT_EQ(button->text(), "Stop");
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(d.cursor().shape(), Qt::BusyCursor);
            SetText(d, "HostTitleEd", "typed meanwhile");
            EXPECT_EQ(Shown(d, "HostTitleEd"), "typed meanwhile");
            Click(d, c.button);
            EXPECT_FALSE(PageRequestBusy(page));
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
            // The page was free as soon as "Stop" was clicked; this waits for the worker as well.
            // Only then do the next checks show that its late end brings no message and leaves the
            // field alone.
            EXPECT_TRUE(workersDone());
            EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
            EXPECT_EQ(Shown(d, c.field), "before");

            // Another test loaded into the page drops what was asked for the one shown before.
            Click(d, c.button);
            ASSERT_TRUE(PageRequestBusy(page));
            // The other record is for the same method, so the page stays the same and only its
            // contents change. The typed values are replaced, which is why they are set again
            // before the next request.
            page.Load(other->Params());
            EXPECT_FALSE(PageRequestBusy(page));
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_TRUE(workersDone());
            EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();

            // Another method chosen: the page is left, and with it the request.
            c.set(d);
            Click(d, c.button);
            ASSERT_TRUE(PageRequestBusy(page));
            auto* method = Find<QComboBox>(d, "TestMethodRadio");
            const int shown = method->currentIndex();
            // Picks an index that differs from the current one whichever method is shown, since
            // choosing the same entry again would change nothing.
            method->setCurrentIndex(shown == 0 ? 1 : 0);
            EXPECT_FALSE(page.Page()->isVisible());
            EXPECT_FALSE(PageRequestBusy(page));
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
            // Goes back to the page, because the remaining steps need it. Returning must not
            // revive the dropped request either, which the wait for the workers confirms.
            method->setCurrentIndex(shown);
            ASSERT_TRUE(page.Page()->isVisible());
            EXPECT_TRUE(workersDone());
            EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();

            // Left alone: the message of today.
            c.set(d);
            SetText(d, c.field, "before");
            Click(d, c.button);
            EXPECT_TRUE(nvtest::ProcessEventsUntil([&page] { return !PageRequestBusy(page); }, 15000));
            // The whole list is compared, so the message must have come exactly once.
            EXPECT_EQ(Messages(prompt), std::vector<std::string>{c.timedOut});
            EXPECT_EQ(Shown(d, c.field), "before");
            EXPECT_EQ(button->text(), c.caption);
            EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
            // Emptied so that the check after the dialog has closed can demand that no message
            // came at all.
            prompt.asked.clear();

            // Closing the dialog drops it too.
            Click(d, c.button);
            ASSERT_TRUE(PageRequestBusy(page));
            d.reject();
            EXPECT_FALSE(PageRequestBusy(page));
            EXPECT_EQ(button->text(), c.caption);
        });
        // Waits once more after RunNew has returned, so a worker that ends after the dialog was
        // closed is covered too.
        EXPECT_TRUE(workersDone());
        EXPECT_TRUE(prompt.asked.empty()) << Messages(prompt).front();
        // Each request reached the silent server (SNMP tries twice: one retry).
        EXPECT_GE(silent.Requests().size(), heardBefore + 5);
    }
}

}  // namespace

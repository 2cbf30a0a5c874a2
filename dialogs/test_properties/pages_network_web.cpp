// The URL and HTTP pages: the URL test's options live in the URL dialog, the HTTP test's in its own
// dialog; the page holds the fields a user changes most and the proxy choice.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "core/base/product_basics.h"
#include "core/base/strings.h"
#include "core/lists/proxy_list.h"
#include "core/model/test_records.h"
#include "core/model/test_timeouts.h"
#include "dialogs/test_properties/pages_network.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "engine/net/http_transfer.h"

namespace nv::dialogs {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The longest wait a test is given; more would be cut to it when the test runs.
constexpr int kMaxHttpTimeoutSec = kMaxTimeoutSeconds;

// "Advanced": the URL goes into the options dialog; after OK its URL and options come back, after
// Cancel nothing changes (the dialog is filled from the test again on every opening).
void EditUrlClick(TPageBinder& b) {
    TRecordView* record = b.Record();
    auto* url = PageControl<QLineEdit>(b, "URLEdit");
    if (!record || !url) return;
    TURLRec rec = TypedRecord<TURLRec>(*record);
    TURLDlg dlg(b.Page());
    dlg.SetUrl(url->text().toStdString());
    // "Get CRC" waits as the test will: the time-out the page shows now, when one of its own is chosen.
    auto* own = b.Page()->findChild<QRadioButton*>("URLTimeOutRadio1");
    auto* seconds = PageControl<QSpinBox>(b, "URLTimeoutEdit");
    if (own && seconds && own->isChecked()) dlg.SetTimeout(seconds->value() * 1000);
    dlg.LoadAdvanced(rec);
    if (dlg.exec() != QDialog::Accepted) return;
    dlg.StoreAdvanced(rec);
    url->setText(Q(dlg.Url()));
    rec.URL = dlg.Url();
    StoreTypedRecord(rec, *record);
}

bool UrlSchemeMissing(const std::string& url) {
    const std::string lower = LowerAscii(url);
    for (const char* scheme : {"http://", "https://", "ftp://", "gopher://"})
        if (lower.rfind(scheme, 0) == 0) return false;
    return true;
}

// "<none>" and the proxies' names; the selection is left to the caller.
void FillProxies(QComboBox* combo) {
    std::vector<std::string> names;
    FillProxyCombo(names);
    combo->clear();
    for (const std::string& n : names) combo->addItem(Q(n));
}

void ProxyClick(TPageBinder& b) {
    auto* combo = PageControl<QComboBox>(b, "httpProxyEdit");
    if (!combo) return;
    TProxyForm form(b.Page());
    const int chosen = form.Execute(combo->currentIndex() - 1);
    if (chosen == -2) return;
    FillProxies(combo);
    combo->setCurrentIndex(chosen + 1 < combo->count() ? chosen + 1 : 0);
}

// The page's fields go into the test, the HTTP dialog edits it, and the page shows the test again
// (the dialog may have changed them, and the proxies list).
void HttpAdvancedClick(TPageBinder& b) {
    TRecordView* record = b.Record();
    if (!record) return;
    b.Store(*record);
    THTTPRec rec = TypedRecord<THTTPRec>(*record);
    ThttpTestForm form(b.Page());
    if (form.Execute(rec)) StoreTypedRecord(rec, *record);
    if (auto* combo = PageControl<QComboBox>(b, "httpProxyEdit")) FillProxies(combo);
    b.Load(*record);
}

// The title a new URL test takes: the page's name, else the site's host (an address ending in "/" names
// no page), else the text as typed.
std::string UrlTitle(const std::string& url) {
    if (std::string name = LastNameOfPath(url); !Empty(name) && name.find(':') == std::string::npos) return name;
    if (std::string host = UrlHost(url); !host.empty()) return host;
    return Trim(url);
}

}  // namespace

TPageDesc UrlPage() {
    TPageDesc p;
    p.Method = 2;
    p.Sheet = TestMethodNames[2];
    p.HelpAnchor = "#url";
    p.Rows = {
        {.Field = "URL", .Control = "URLEdit", .Label = "URL", .Kind = TRowControl::Line},
        {.Field = nullptr, .Control = "EditUrlBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = EditUrlClick, .Beside = true},
        {.Field = "UseTimeout", .Control = "URLTimeOutRadio", .Label = " Timeout  ", .Kind = TRowControl::Radio,
         .Items = {"use  default  time-outs (60 s to connect, 60 s without data, 120 s in all)", "set timeout to"}, .Values = {0, 1},
         .ObjectNames = {"URLTimeOutRadio0", "URLTimeOutRadio1"}},
        // A stored 0 is shown, and stored on OK, as 15 seconds; unless "set timeout to" is chosen the test
        // keeps the default time-outs named above.
        {.Field = "Timeout", .Control = "URLTimeoutEdit", .Label = "", .Kind = TRowControl::Spin, .Min = 1, .Max = 600,
         .Initial = 5, .Suffix = "sec", .ToControl = [](int64_t ms) -> int64_t { return ms == 0 ? 15 : ms / 1000; },
         .ToField = [](int64_t sec) -> int64_t { return sec * 1000; }, .Beside = true},
        {.Field = nullptr, .Control = "BitBtn1", .Label = "Advanced", .Kind = TRowControl::Button,
         .Clicked = EditUrlClick},
    };
    // A URL without a known scheme gets "http://" in front and the user sees it before it is stored.
    p.Checks = {{[](const TPageValues& v) {
                     const std::string url = v.Text("URLEdit");
                     if (!UrlSchemeMissing(url)) return false;
                     if (const auto* b = dynamic_cast<const TPageBinder*>(&v))
                         if (auto* edit = PageControl<QLineEdit>(*b, "URLEdit")) edit->setText(Q("http://" + url));
                     return true;
                 },
                 "Protocol omitted or not one of the supported (HTTP, HTTPS, FTP or Gopher). Will be set to "
                 "default: HTTP",
                 "URLEdit"}};
    p.ProposeTitle = [](const TPageValues& v) { return UrlTitle(v.Text("URLEdit")); };
    p.ProposeComment = [](const TPageValues& v) { return v.Text("URLEdit"); };
    p.UnknownIsBadEnabled = false;
    p.KeyControls = {"URLEdit"};
    p.OtherFields = {"CheckCRC",     "CRC",           "is302ok",        "Expression", "CheckContents", "ContentsMode",
                     "CaseSensitive", "WholeWordsOnly", "UseFrames",      "UseImages",  "IgnoreUnknCA"};
    // Changing the seconds means the user wants them used.
    p.Setup = [](TPageBinder& b) {
        auto* spin = PageControl<QSpinBox>(b, "URLTimeoutEdit");
        auto* own = b.Page()->findChild<QRadioButton*>("URLTimeOutRadio1");
        if (!spin || !own) return;
        QObject::connect(spin, &QSpinBox::valueChanged, own, [&b, own] {
            if (!b.Loading()) own->setChecked(true);
        });
    };
    return p;
}

TPageDesc HttpPage() {
    TPageDesc p;
    p.Method = 36;
    p.Sheet = TestMethodNames[36];
    p.HelpAnchor = "#http";
    p.Rows = {
        // Item 0 is "<none>" (-1), item i the proxy at index i - 1 of the list, stored by its id.
        {.Field = "ProxyId", .Control = "httpProxyEdit", .Label = "Proxy", .Kind = TRowControl::List,
         .ToControl = [](int64_t id) -> int64_t {
             return ProxiesList ? ProxiesList->IndexOfID(static_cast<int32_t>(id)) + 1 : 0;
         },
         .ToField = [](int64_t index) -> int64_t {
             if (index <= 0 || !ProxiesList || index > ProxiesList->Count()) return -1;
             return ProxiesList->Item(static_cast<int>(index - 1))->ID;
         }},
        {.Field = nullptr, .Control = "httpProxyBtn", .Label = "...", .Kind = TRowControl::Button,
         .Clicked = ProxyClick, .Beside = true},
        {.Field = "URL", .Control = "httpURLEdit", .Label = "URL", .Kind = TRowControl::Combo, .Trim = true},
        {.Field = "Request", .Control = "httpMethodCombo", .Label = "Request", .Kind = TRowControl::List,
         .Items = {"HEADER", "GET", "POST"}},
        {.Field = "Redirect", .Control = "httpRedirectChk", .Label = "Follow redirect", .Kind = TRowControl::Check},
        {.Field = "Timeout", .Control = "httpTimeoutEdit", .Label = "Timeout", .Kind = TRowControl::Spin, .Min = 0,
         .Max = kMaxHttpTimeoutSec, .Initial = 0, .Suffix = "sec",
         .ToControl = [](int64_t ms) -> int64_t { return ms / 1000; },
         .ToField = [](int64_t sec) -> int64_t { return sec * 1000; }},
        {.Field = nullptr, .Control = "httpAdvancedBtn", .Label = "Advanced...", .Kind = TRowControl::Button,
         .Clicked = HttpAdvancedClick},
    };
    p.Checks = {{[](const TPageValues& v) { return v.Text("httpURLEdit").empty(); }, "Please, provide URL",
                 "httpURLEdit"}};
    p.ProposeTitle = [](const TPageValues& v) { return "HTTP: " + LastNameOfPath(v.Text("httpURLEdit")); };
    p.ProposeComment = [](const TPageValues& v) { return "HTTP: " + v.Text("httpURLEdit"); };
    p.History = {{"URL", {"httpURLEdit"}}};
    p.OtherFields = {"PostData",   "Agent",        "OtherHeaders",  "Username",  "Password",   "AllowCookies",
                     "UseCheckTime", "CheckTime",   "AuthMethod",    "HExpression", "CheckHeader", "HeaderMode",
                     "HMatchCase", "HWholeWord",   "CExpression",   "CheckContents", "ContentsMode", "CMatchCase",
                     "CWholeWord", "UseFrames",    "UseImages",     "CheckCRC",  "CRC",        "ResetCRC",
                     "TranslateMacros"};
    p.Setup = [](TPageBinder& b) {
        if (auto* combo = PageControl<QComboBox>(b, "httpProxyEdit")) {
            FillProxies(combo);
            combo->setCurrentIndex(0);
        }
    };
    return p;
}

}  // namespace nv::dialogs

// The HTTP test dialog on the builder's record (OK without change byte for byte, each control its own
// field), its edge cases (time-out 1500 ms, CRC "12a", Content-Type line, authorization mode 2), Test and
// Get CRC against nginx (CRC verdict from Python's zlib), and the proxies list's all-or-nothing file.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/prompt.h"
#include "core/lists/global_lists.h"
#include "core/lists/proxy_list.h"
#include "dialogs/test_subdialogs/http_test_form.h"
#include "dialogs/test_subdialogs/proxy_form.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "engine/cycle/synchronize.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/qt_app.h"
#include "tests/support/run_tool.h"
#include "tests/support/modal_driver.h"
#include "tests/support/silent_peer.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"
#include "tests/support/x_input.h"
#include "tests/support/qt_wait.h"

using namespace nv;

namespace {

struct Fixture {
    nvtest::TempHome home;
    ScriptedPrompt prompt;
    std::string file = home.File("proxies.lst");
    Fixture() {
        nvtest::QtApp();
        CreateGlobalLists();
        ProxiesList->Clear();
        TProxyRec a;
        a.Name = "office";
        a.Address = "10.0.0.1";
        a.Port = 3128;
        TProxyRec b;
        b.Name = "lab";
        b.Address = "10.0.0.2";
        b.Port = 8080;
        b.AuthMode = pamString;
        b.AuthString = "Bearer xyz";
        ProxiesList->Add(a, false);
        ProxiesList->Add(b, false);
        ProxiesList->SaveToFile(file);
        SetPrompt(&prompt);
    }
    ~Fixture() {
        SetPrompt(nullptr);
        DestroyGlobalLists();
    }
};

bool WaitFor(const std::function<bool()>& cond, int ms = 5000) { return nvtest::ProcessEventsUntil(cond, ms); }

QPoint CentreOnScreen(QWidget* w) { return w->mapToGlobal(w->rect().center()); }

std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(HttpTestForm, OkWithoutChangeKeepsTheRecordAndEachControlChangesItsField) {
    Fixture fx;
    THTTPRec base = nvtest::BuilderRecord<THTTPRec>(36);
    // A proxy of the list and a whole number of seconds, as a stored test has them.
    base.ProxyId = ProxiesList->Item(1)->ID;
    base.Timeout = 15000;
    auto run = [&](const std::function<void(ThttpTestForm&)>& act) {
        ThttpTestForm f;
        f.LoadFrom(base);
        act(f);
        EXPECT_TRUE(f.TryAccept());
        THTTPRec out = base;
        f.StoreTo(out);
        return nvtest::RecordBytes(out);
    };
    EXPECT_EQ(run([](ThttpTestForm&) {}), nvtest::RecordBytes(base));
    struct Change {
        const char* what;
        std::function<void(ThttpTestForm&)> act;
        std::function<void(THTTPRec&)> expect;
    };
    const int officeId = ProxiesList->Item(0)->ID;
    const std::vector<Change> changes = {
        {"url", [](ThttpTestForm& f) { f.Url()->setText("http://x/"); }, [](THTTPRec& r) { r.URL = "http://x/"; }},
        {"proxy", [](ThttpTestForm& f) { f.Proxy()->setCurrentIndex(1); }, [=](THTTPRec& r) { r.ProxyId = officeId; }},
        {"no proxy", [](ThttpTestForm& f) { f.Proxy()->setCurrentIndex(0); }, [](THTTPRec& r) { r.ProxyId = -1; }},
        {"request", [](ThttpTestForm& f) { f.Request()->setCurrentIndex(1); }, [](THTTPRec& r) { r.Request = 1; }},
        {"redirect", [](ThttpTestForm& f) { f.Redirect()->setChecked(false); }, [](THTTPRec& r) { r.Redirect = false; }},
        {"post", [](ThttpTestForm& f) { f.PostData()->setEditText("a=1"); }, [](THTTPRec& r) { r.PostData = "a=1"; }},
        {"agent", [](ThttpTestForm& f) { f.Agent()->setEditText(" FlashGet "); }, [](THTTPRec& r) { r.Agent = "FlashGet"; }},
        {"timeout", [](ThttpTestForm& f) { f.Timeout()->setValue(3); }, [](THTTPRec& r) { r.Timeout = 3000; }},
        {"use time", [](ThttpTestForm& f) { f.UseCheckTime()->setChecked(false); }, [](THTTPRec& r) { r.UseCheckTime = false; }},
        {"time", [](ThttpTestForm& f) { f.CheckTime()->setValue(777); }, [](THTTPRec& r) { r.CheckTime = 777; }},
        {"cookies", [](ThttpTestForm& f) { f.Cookies()->setChecked(false); }, [](THTTPRec& r) { r.AllowCookies = false; }},
        {"headers", [](ThttpTestForm& f) { f.Headers()->setPlainText("X-A: 1"); }, [](THTTPRec& r) { r.OtherHeaders = "X-A: 1"; }},
        {"auth", [](ThttpTestForm& f) { f.Auth()->setCurrentIndex(1); }, [](THTTPRec& r) { r.AuthMethod = 1; }},
        {"user", [](ThttpTestForm& f) { f.User()->setText("joe"); }, [](THTTPRec& r) { r.Username = "joe"; }},
        {"password", [](ThttpTestForm& f) { f.Password()->setText("pw"); }, [](THTTPRec& r) { r.Password = "pw"; }},
        {"check header", [](ThttpTestForm& f) { f.CheckHeader()->setChecked(false); }, [](THTTPRec& r) { r.CheckHeader = false; }},
        {"header mode", [](ThttpTestForm& f) { f.HeaderMode()->setCurrentIndex(1); }, [](THTTPRec& r) { r.HeaderMode = 1; }},
        {"header text", [](ThttpTestForm& f) { f.HeaderText()->setText("h"); }, [](THTTPRec& r) { r.HExpression = "h"; }},
        {"header case", [](ThttpTestForm& f) { f.HeaderCase()->setChecked(false); }, [](THTTPRec& r) { r.HMatchCase = false; }},
        {"header whole", [](ThttpTestForm& f) { f.HeaderWhole()->setChecked(false); }, [](THTTPRec& r) { r.HWholeWord = false; }},
        {"check contents", [](ThttpTestForm& f) { f.CheckContents()->setChecked(false); }, [](THTTPRec& r) { r.CheckContents = false; }},
        {"contents mode", [](ThttpTestForm& f) { f.ContentsMode()->setCurrentIndex(0); }, [](THTTPRec& r) { r.ContentsMode = 0; }},
        {"contents text", [](ThttpTestForm& f) { f.ContentsText()->setText("c"); }, [](THTTPRec& r) { r.CExpression = "c"; }},
        {"contents case", [](ThttpTestForm& f) { f.ContentsCase()->setChecked(false); }, [](THTTPRec& r) { r.CMatchCase = false; }},
        {"contents whole", [](ThttpTestForm& f) { f.ContentsWhole()->setChecked(false); }, [](THTTPRec& r) { r.CWholeWord = false; }},
        {"date macros", [](ThttpTestForm& f) { f.DateMacros()->setChecked(false); }, [](THTTPRec& r) { r.TranslateMacros = false; }},
        {"frames", [](ThttpTestForm& f) { f.Frames()->setChecked(false); }, [](THTTPRec& r) { r.UseFrames = false; }},
        {"images", [](ThttpTestForm& f) { f.Images()->setChecked(false); }, [](THTTPRec& r) { r.UseImages = false; }},
        {"check crc", [](ThttpTestForm& f) { f.CheckCrc()->setChecked(false); }, [](THTTPRec& r) { r.CheckCRC = false; }},
        {"crc", [](ThttpTestForm& f) { f.Crc()->setText("-5"); }, [](THTTPRec& r) { r.CRC = -5; }},
        {"reset crc", [](ThttpTestForm& f) { f.ResetCrc()->setChecked(false); }, [](THTTPRec& r) { r.ResetCRC = false; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        THTTPRec want = base;
        c.expect(want);
        EXPECT_EQ(run(c.act), nvtest::RecordBytes(want));
    }
}

TEST(HttpTestForm, EdgeCases) {
    Fixture fx;
    ThttpTestForm f;
    THTTPRec rec{};
    rec.Timeout = 1500;
    rec.ProxyId = 999;  // not in the list
    rec.CRC = 55;
    rec.Request = 1;
    rec.AuthMethod = 2;
    f.LoadFrom(rec);
    EXPECT_EQ(f.Timeout()->value(), 1);
    EXPECT_EQ(f.Proxy()->currentText().toStdString(), "<none>");
    // The list offers "None" and "Basic" only; a stored mode 2 opens with no entry chosen, its string
    // shown, and is kept on store.
    EXPECT_EQ(f.Auth()->count(), 2);
    EXPECT_EQ(f.Auth()->itemText(0).toStdString(), "None");
    EXPECT_EQ(f.Auth()->itemText(1).toStdString(), "Basic");
    EXPECT_EQ(f.Auth()->currentIndex(), -1);
    EXPECT_TRUE(f.AuthString()->isVisibleTo(&f));
    EXPECT_FALSE(f.User()->isVisibleTo(&f));
    nvtest::SaveShot(f, "http_test_form_auth_string");
    THTTPRec out = rec;
    f.StoreTo(out);
    EXPECT_EQ(out.Timeout, 1000);
    EXPECT_EQ(out.ProxyId, -1);
    EXPECT_EQ(out.AuthMethod, 2);
    f.Auth()->setCurrentIndex(1);
    EXPECT_TRUE(f.User()->isVisibleTo(&f) && f.User()->isEnabled());
    nvtest::SaveShot(f, "http_test_form_basic");
    f.Auth()->setCurrentIndex(0);
    EXPECT_TRUE(f.User()->isVisibleTo(&f) && !f.User()->isEnabled());
    nvtest::SaveShot(f, "http_test_form_none");

    // CRC "12a": OK blocked with "Check CRC" on; with it off the record keeps its CRC.
    f.CheckCrc()->setChecked(true);
    f.Crc()->setText("12a");
    EXPECT_FALSE(f.TryAccept());
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    EXPECT_EQ(fx.prompt.asked[0].text, "Error: invalid CRC value\r\nTo retrieve CRC value click the \"Get CRC\" button");
    f.CheckCrc()->setChecked(false);
    EXPECT_TRUE(f.TryAccept());
    f.StoreTo(out);
    EXPECT_EQ(out.CRC, 55);
    f.CheckHeader()->setChecked(true);
    f.HeaderText()->clear();
    EXPECT_FALSE(f.TryAccept());
    EXPECT_EQ(fx.prompt.asked.back().text, "Error: Option \"Check header\" is enabled but search string not entered");

    // Post data typed under GET adds no header; under POST the next change adds it once.
    f.Headers()->setPlainText("X-A: 1");
    f.PostData()->setEditText("a=1");
    EXPECT_EQ(f.Headers()->toPlainText().toStdString(), "X-A: 1");
    f.Request()->setCurrentIndex(2);
    EXPECT_EQ(f.Headers()->toPlainText().toStdString(), "X-A: 1");
    f.PostData()->setEditText("a=12");
    f.PostData()->setEditText("a=123");
    EXPECT_EQ(f.Headers()->toPlainText().toStdString(), "X-A: 1\nContent-Type: application/x-www-form-urlencoded");
    for (int i = 0; i < 3; ++i) {
        f.Request()->setCurrentIndex(i);
        nvtest::SaveShot(f, (std::string("http_test_form_request_") + std::to_string(i)).c_str());
    }
}

TEST(HttpTestForm, TestAndGetCrcAgainstARealServer) {
    if (!nvtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    Fixture fx;
    nvtest::NginxServer web;
    const int port = web.NewPort();
    const std::string page = "<html><body>hello page</body></html>\n";
    web.WriteFile("p.html", page);
    web.Start("server { listen 127.0.0.1:" + std::to_string(port) + "; }");
    std::string oracle = nvtest::RunTool("python3 -c \"import zlib,sys; print(zlib.crc32(open(sys.argv[1],'rb').read()) ^ 0xFFFFFFFF)\" " +
                                         web.Root() + "/p.html");
    while (!oracle.empty() && oracle.back() == '\n') oracle.pop_back();
    ThttpTestForm f;
    THTTPRec rec{};
    rec.URL = "http://127.0.0.1:" + std::to_string(port) + "/p.html";
    rec.Request = 1;
    rec.Timeout = 5000;
    rec.ProxyId = -1;
    f.LoadFrom(rec);
    f.CheckCrc()->setChecked(true);
    const auto ended = [&f] { return WaitFor([&f] { return !f.Fetching(); }, 30000); };
    f.GetCrcButton()->click();
    ASSERT_TRUE(ended());
    EXPECT_TRUE(fx.prompt.asked.empty());
    EXPECT_EQ(f.Crc()->text().toStdString(), oracle);
    f.RunTest();
    ASSERT_TRUE(ended());
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    const std::string& m = fx.prompt.asked[0].text;
    EXPECT_EQ(m.rfind("Test status: ", 0), 0u) << m;
    EXPECT_NE(m.find("\r\nError code: "), std::string::npos) << m;
    EXPECT_NE(m.find("\r\n\r\n\r\nHTTP header: \r\n\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("200"), std::string::npos) << m;
    f.Url()->setText("http://127.0.0.1:" + QString::number(port) + "/missing.html");
    f.GetCrcButton()->click();
    ASSERT_TRUE(ended());
    ASSERT_EQ(fx.prompt.asked.size(), 2u);
    EXPECT_EQ(fx.prompt.asked[1].text.rfind("Error: ", 0), 0u) << fx.prompt.asked[1].text;
}

// Test and Get CRC run beside the window, one at a time: at a server that never answers the event loop
// goes on, the button that started the fetch reads "Stop" (the other one waits, disabled) over a busy
// cursor, and a click on it brings the dialog back at once with no message and the CRC as it was; the
// worker's transfer ends soon after. A fetch that the test's own time-out stops says so.
TEST(HttpTestForm, TestAndGetCrcRunBesideTheWindowAndCancel) {
    Fixture fx;
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    THTTPRec rec{};
    rec.URL = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    rec.Request = 1;
    rec.Timeout = 60000;
    rec.ProxyId = -1;
    rec.CheckCRC = true;
    rec.CRC = 77;
    ThttpTestForm f;
    f.LoadFrom(rec);
    for (const bool crc : {false, true}) {
        SCOPED_TRACE(crc ? "Get CRC" : "Test");
        QPushButton* button = crc ? f.GetCrcButton() : f.TestButton();
        QPushButton* other = crc ? f.TestButton() : f.GetCrcButton();
        const QString caption = button->text();
        button->click();
        ASSERT_TRUE(f.Fetching());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        WaitFor([] { return false; }, 1500);
        EXPECT_GE(ticks, 10);
        EXPECT_EQ(button->text(), "Stop");
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(other->isEnabled());
        EXPECT_EQ(f.cursor().shape(), Qt::BusyCursor);
        // A second click on the waiting button starts nothing.
        other->click();
        EXPECT_EQ(button->text(), "Stop");
        button->click();
        EXPECT_FALSE(f.Fetching());
        EXPECT_EQ(button->text(), caption);
        EXPECT_TRUE(other->isEnabled());
        EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(WaitFor([] { return ProcessWorkers().Running() == 0; }, 5000));
        WaitFor([] { return false; }, 300);
        EXPECT_TRUE(fx.prompt.asked.empty());
        EXPECT_EQ(f.Crc()->text(), "77");
    }

    // A request without a body switched on while Get CRC runs ends that fetch: its button goes with the
    // contents group and could no longer cancel it.
    f.GetCrcButton()->click();
    ASSERT_TRUE(f.Fetching());
    f.Request()->setCurrentIndex(0);
    EXPECT_FALSE(f.Fetching());
    EXPECT_EQ(f.GetCrcButton()->text(), "Get CRC");
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(f.TestButton()->isEnabled());
    EXPECT_TRUE(WaitFor([] { return ProcessWorkers().Running() == 0; }, 5000));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(fx.prompt.asked.empty());
    EXPECT_EQ(f.Crc()->text(), "77");
    f.Request()->setCurrentIndex(1);

    f.Timeout()->setValue(1);
    const struct {
        bool crc;
        std::string message;
    } limited[] = {
        {false, "Test status: No answer\r\nError code: 1006\r\nError msg: Not complete within 1 s"},
        {true, "Error: cannot retrieve data\r\nNot complete within 1 s"},
    };
    for (const auto& c : limited) {
        SCOPED_TRACE(c.message);
        fx.prompt.asked.clear();
        (c.crc ? f.GetCrcButton() : f.TestButton())->click();
        ASSERT_TRUE(WaitFor([&f] { return !f.Fetching(); }, 30000));
        ASSERT_EQ(fx.prompt.asked.size(), 1u);
        EXPECT_EQ(fx.prompt.asked[0].text, c.message);
        EXPECT_EQ(f.Crc()->text(), "77");
    }
}

// OK pressed while a fetch runs stops the fetch first, then checks as always: with "Check CRC" on and
// no CRC the message names "Get CRC" while that button reads so again, and the dialog stays open; with a
// CRC the dialog closes. Either way no fetch runs on and no message of it comes later. Both page
// dialogs, each of their fetch buttons.
TEST(HttpTestForm, OkDuringAFetchStopsItAndThenChecks) {
    Fixture fx;
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    const std::string noCrc = "Error: invalid CRC value\r\nTo retrieve CRC value click the \"Get CRC\" button";
    struct Case {
        const char* name;
        bool http;      // else the URL dialog
        bool viaTest;   // the HTTP dialog's Test rather than Get CRC
        const char* crc;
        bool closes;
    };
    const Case cases[] = {
        {"http, Get CRC, no CRC", true, false, "", false},
        {"http, Get CRC, a CRC", true, false, "77", true},
        {"http, Test, no CRC", true, true, "", false},
        {"url, Get CRC, no CRC", false, false, "", false},
        {"url, Get CRC, a CRC", false, false, "77", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.prompt.asked.clear();
        std::unique_ptr<QDialog> dialog;
        QPushButton* button = nullptr;
        QPushButton* getCrc = nullptr;
        std::function<bool()> fetching;
        if (c.http) {
            auto f = std::make_unique<ThttpTestForm>();
            THTTPRec rec{};
            rec.URL = url;
            rec.Request = 1;
            rec.Timeout = 60000;
            rec.ProxyId = -1;
            rec.CheckCRC = true;
            f->LoadFrom(rec);
            f->Crc()->setText(c.crc);
            getCrc = f->GetCrcButton();
            button = c.viaTest ? f->TestButton() : getCrc;
            fetching = [p = f.get()] { return p->Fetching(); };
            dialog = std::move(f);
        } else {
            auto d = std::make_unique<TURLDlg>();
            d->SetTimeout(60000);
            d->SetUrl(url);
            d->OpenUrl();
            d->CheckCrc()->setChecked(true);
            d->CrcEdit()->setText(c.crc);
            getCrc = button = d->GetCrcButton();
            fetching = [p = d.get()] { return p->Fetching(); };
            dialog = std::move(d);
        }
        dialog->show();
        const QString caption = button->text();
        button->click();
        ASSERT_TRUE(fetching());
        EXPECT_EQ(button->text(), "Stop");
        WaitFor([] { return false; }, 300);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(fetching());
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(getCrc->text(), "Get CRC");
        EXPECT_EQ(dialog->isVisible(), !c.closes);
        EXPECT_EQ(dialog->result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
        std::vector<std::string> shown;
        for (const auto& m : fx.prompt.asked) shown.push_back(m.text);
        EXPECT_EQ(shown, c.closes ? std::vector<std::string>{} : std::vector<std::string>{noCrc});
        // The worker's transfer ends soon after; nothing of it comes later.
        EXPECT_TRUE(WaitFor([] { return ProcessWorkers().Running() == 0; }, 5000));
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(fx.prompt.asked.size(), c.closes ? 0u : 1u);
    }
}

TEST(ProxyForm, CancelAfterAddAndRenameLeavesTheFileAndList) {
    Fixture fx;
    const std::string before = FileBytes(fx.file);
    TProxyForm f;
    f.FileName = fx.file;
    std::deque<std::string> answers = {"new  proxy   one", "renamed"};
    f.InputQuery = [&](const std::string&, const std::string&, std::string& value) {
        value = answers.front();
        answers.pop_front();
        return true;
    };
    f.Begin(-1);
    EXPECT_EQ(f.List()->currentRow(), 0);
    f.NewRecord();
    EXPECT_EQ(ProxiesList->Count(), 3);
    EXPECT_EQ(ProxiesList->Item(2)->Name, "new proxy one");
    EXPECT_EQ(ProxiesList->Item(2)->Address, "new proxy one");
    EXPECT_EQ(ProxiesList->Item(2)->Port, 1080);
    f.RenameRecord();
    EXPECT_EQ(ProxiesList->Item(2)->Name, "renamed");
    f.Select(0);
    f.Address()->setText("changed");
    EXPECT_EQ(f.Finish(false), -2);
    EXPECT_EQ(FileBytes(fx.file), before);
    ASSERT_EQ(ProxiesList->Count(), 2);
    EXPECT_EQ(ProxiesList->Item(0)->Address, "10.0.0.1");
}

// The list file broken under the open window (cut short after its first record): Cancel, clicked in the
// window opened from the HTTP dialog's proxy button, says why and leaves the proxies as they were when the
// window opened, never a cleared or half-read list that a later save elsewhere would write.
TEST(ProxyForm, CancelOverAFileCutShortKeepsTheProxiesOfTheOpening) {
    Fixture fx;
    const std::string whole = FileBytes(fx.file);
    ThttpTestForm http;
    http.ProxiesFileName = fx.file;
    http.LoadFrom(nvtest::BuilderRecord<THTTPRec>(36));
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* form = qobject_cast<TProxyForm*>(w);
        ASSERT_NE(form, nullptr) << w->windowTitle().toStdString();
        form->Address()->setText("changed");
        form->Select(1);
        std::filesystem::resize_file(fx.file, whole.size() - 12);
        auto* cancel = form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    http.EditProxies();
    EXPECT_TRUE(driver.Done());
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    EXPECT_FALSE(fx.prompt.asked[0].text.empty());
    ASSERT_EQ(ProxiesList->Count(), 2);
    EXPECT_EQ(ProxiesList->Item(0)->Name, "office");
    EXPECT_EQ(ProxiesList->Item(0)->Address, "10.0.0.1");
    EXPECT_EQ(ProxiesList->Item(1)->Name, "lab");
    EXPECT_EQ(ProxiesList->Item(1)->AuthString, "Bearer xyz");
    // A new profile gets a fresh id, not one of those kept.
    TProxyRec next;
    next.Name = "third";
    ASSERT_EQ(ProxiesList->Add(next, false), 2);
    EXPECT_GT(ProxiesList->Item(2)->ID, ProxiesList->Item(1)->ID);
}

TEST(ProxyForm, OkStoresAndSavesNamesAreUniqueModeTwoIsKept) {
    Fixture fx;
    TProxyForm f;
    f.FileName = fx.file;
    std::string answer;
    f.InputQuery = [&](const std::string&, const std::string&, std::string& value) {
        value = answer;
        return true;
    };
    f.Begin(1);
    EXPECT_EQ(f.AuthMode()->count(), 2);
    EXPECT_EQ(f.AuthMode()->currentIndex(), -1);
    EXPECT_TRUE(f.AuthString()->isVisibleTo(&f));
    EXPECT_EQ(f.AuthString()->text().toStdString(), "Bearer xyz");
    nvtest::SaveShot(f, "proxy_form");
    answer = "LAB";
    f.RenameRecord();
    answer = "Office";
    f.NewRecord();
    ASSERT_EQ(fx.prompt.asked.size(), 2u);
    EXPECT_EQ(fx.prompt.asked[0].text, "Proxy record \"LAB\" already exists");
    EXPECT_EQ(fx.prompt.asked[1].text, "Proxy record \"Office\" already exists");
    f.Port()->setValue(9090);
    f.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Finish(true), 1);
    TProxiesList reread;
    reread.LoadFromFile(fx.file);
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.Item(1)->Port, 9090);
    EXPECT_EQ(reread.Item(1)->AuthMode, pamString);
    EXPECT_EQ(reread.Item(1)->AuthString, "Bearer xyz");
    // Delete moves the selection to the same index, else the new last one.
    fx.prompt.answers = {mrYes};
    f.Begin(1);
    f.DeleteRecord();
    EXPECT_EQ(ProxiesList->Count(), 1);
    EXPECT_EQ(f.List()->currentRow(), 0);
}

// OK clicked with the mouse on a virtual X display while proxies.lst cannot be written (a folder stands in
// its place): the reason is said and the window stays open with what was typed; once the file can be
// written, the same OK writes it and closes the window, and the HTTP dialog takes the chosen proxy.
TEST(ProxyForm, OkThatCannotWriteTheFileKeepsTheWindowOpenOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of ProxyFormUnderX only";
    Fixture fx;
    ThttpTestForm http;
    http.ProxiesFileName = fx.file;
    http.LoadFrom(nvtest::BuilderRecord<THTTPRec>(36));
    std::filesystem::remove(fx.file);
    std::filesystem::create_directory(fx.file);
    bool stepped = false;
    nvtest::ModalDriver driver;
    driver.Then([&](QWidget* w) {
        stepped = true;
        auto* form = qobject_cast<TProxyForm*>(w);
        ASSERT_NE(form, nullptr) << w->windowTitle().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        nvtest::XClick(form->List()->viewport()->mapToGlobal(form->List()->visualItemRect(form->List()->item(1)).center()));
        ASSERT_TRUE(WaitFor([&] { return form->List()->currentRow() == 1; }));
        nvtest::XClick(CentreOnScreen(form->Address()));
        nvtest::XKey("ctrl+a");
        nvtest::RunTool("timeout 10 xdotool type 10.9.9.9");
        ASSERT_TRUE(WaitFor([&] { return form->Address()->text() == "10.9.9.9"; }));
        QPushButton* ok = form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        nvtest::XClick(CentreOnScreen(ok));
        ASSERT_TRUE(WaitFor([&] { return fx.prompt.asked.size() == 1; }));
        QTest::qWait(200);
        EXPECT_FALSE(fx.prompt.asked[0].text.empty());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), form);
        EXPECT_EQ(form->List()->currentRow(), 1);
        EXPECT_EQ(form->Address()->text(), "10.9.9.9");
        nvtest::SaveShot(*form, "proxy_form_ok_unwritable");
        std::filesystem::remove(fx.file);
        nvtest::XClick(CentreOnScreen(ok));
        EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    });
    http.EditProxies();
    EXPECT_TRUE(stepped);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(fx.prompt.asked.size(), 1u);
    TProxiesList reread;
    reread.LoadFromFile(fx.file);
    ASSERT_EQ(reread.Count(), 2);
    EXPECT_EQ(reread.Item(1)->Address, "10.9.9.9");
    EXPECT_EQ(http.Proxy()->currentText(), "lab");
}

TEST(ProxyFormUnderX, AnOkThatCannotWriteTheFileKeepsTheWindowOpen) {
    if (!nvtest::ExpectCasePassesOnVirtualDisplay("ProxyForm.OkThatCannotWriteTheFileKeepsTheWindowOpenOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool or no virtual X display (Xvfb)";
}

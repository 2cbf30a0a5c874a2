// The URL dialog: parts taken apart and rebuilt as Python's urllib.parse reads them, credentials encoded
// once, the advanced controls over the builder's URL record, the OK checks, and Get CRC against nginx
// with Python's zlib.crc32 (complemented) as the verdict.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "core/base/prompt.h"
#include "dialogs/test_subdialogs/url_dlg.h"
#include "engine/cycle/synchronize.h"
#include "front/ui/port_list_form.h"
#include "tests/dialogs/test_subdialogs/builder_records.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_wait.h"
#include "tests/support/run_tool.h"
#include "tests/support/silent_peer.h"
#include "tests/support/temp_home.h"
#include "tests/support/web_servers.h"

using namespace nv;

namespace {

// A program folder with an (empty) port list, as an installed program has one: the dialog's port
// description reads it without a warning.
struct PortListHome {
    nvtest::TempHome home;
    PortListHome() {
        std::ofstream(home.File("services.lst"));
        TPortListForm::Discard();
    }
    ~PortListHome() { TPortListForm::Discard(); }
};

struct PromptScope {
    PortListHome folder;
    ScriptedPrompt prompt;
    PromptScope() { SetPrompt(&prompt); }
    ~PromptScope() { SetPrompt(nullptr); }
};

// scheme|user|password|host|port|path of each url as urllib.parse.urlsplit reads it, one line each.
std::vector<std::string> PythonSplit(const std::vector<std::string>& urls) {
    const std::string script =
        "import sys, urllib.parse as u\n"
        "for a in sys.argv[1:]:\n"
        "    p = u.urlsplit(a)\n"
        "    print('|'.join(str(x) for x in (p.scheme, p.username or None, p.password or None, p.hostname, p.port, p.path)))\n";
    std::string command = "python3 -c \"" + script + "\"";
    for (const auto& url : urls) command += " '" + url + "'";
    std::vector<std::string> lines;
    std::istringstream s(nvtest::RunTool(command));
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// A click on Get CRC and the event loop run until the fetch beside the window has ended (its result
// delivered); false when it did not end in time.
bool GetCrcAndWait(TURLDlg& d, int ms = 30000) {
    d.GetCrcButton()->click();
    return nvtest::ProcessEventsUntil([&d] { return !d.Fetching(); }, ms);
}

std::string OurSplit(const std::string& url) {
    const TUrlParts p = SplitUrl(url);
    const char* schemes[] = {"ftp", "gopher", "http", "https"};
    return std::string(schemes[p.Type]) + "|" + (p.User.empty() ? "None" : p.User) + "|" +
           (p.Password.empty() ? "None" : p.Password) + "|" + p.Server + "|" + std::to_string(p.Port) + "|/" + p.Path;
}

}  // namespace

TEST(UrlDialog, SplitAndRebuildAgreeWithUrllib) {
    struct Case {
        std::string url;     // as the dialog opens it
        std::string python;  // what urllib should read in it (the scheme added where it has none)
        std::string rebuilt;
    };
    const std::vector<Case> cases = {
        {"HTTP://joe:s3cret@www.example.com:8080/dir/page.html", "http://joe:s3cret@www.example.com:8080/dir/page.html",
         "http://joe:s3cret@www.example.com:8080/dir/page.html"},
        {"www.example.com/file.html", "http://www.example.com:80/file.html", "http://www.example.com:80/file.html"},
        {"https://secure.example.org/", "https://secure.example.org:443/", "https://secure.example.org:443/"},
        {"FTP://anon@ftp.example.net/pub", "ftp://anon@ftp.example.net:21/pub", "ftp://anon:@ftp.example.net:21/pub"},
    };
    std::vector<std::string> urls;
    for (const auto& c : cases) urls.push_back(c.python);
    const auto python = PythonSplit(urls);
    ASSERT_EQ(python.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OurSplit(c.url), python[i]);
        const TUrlParts p = SplitUrl(c.url);
        const std::string rebuilt = BuildUrl(p, true);
        EXPECT_EQ(rebuilt, c.rebuilt);
        EXPECT_EQ(OurSplit(rebuilt), python[i]);
    }
    // Through the dialog: the field is rebuilt as it opens.
    nvtest::QtApp();
    TURLDlg d;
    d.SetUrl("  HTTP://joe:s3cret@www.example.com:8080/dir/page.html ");
    d.OpenUrl();
    EXPECT_EQ(d.TypeCombo()->currentIndex(), 2);
    EXPECT_TRUE(d.ProtectedCheck()->isChecked());
    EXPECT_EQ(d.PortSpin()->value(), 8080);
    EXPECT_EQ(d.Url(), "http://joe:s3cret@www.example.com:8080/dir/page.html");
    d.ProtectedCheck()->setChecked(false);
    EXPECT_EQ(d.Url(), "http://www.example.com:8080/dir/page.html");
    d.TypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(d.Url(), "ftp://www.example.com:21/dir/page.html");
    EXPECT_FALSE(d.Frames()->isEnabled());
    EXPECT_FALSE(d.Frames()->isChecked());
    nvtest::SaveShot(d, "url_dlg");
}

TEST(UrlDialog, CredentialsAreEncodedOnceWhenTheFieldIsLeft) {
    EXPECT_EQ(EncodeUrlCredential("a b"), "a%20b");
    EXPECT_EQ(EncodeUrlCredential("a%20b"), "a%20b");
    EXPECT_EQ(EncodeUrlCredential("100%"), "100%25");
    EXPECT_EQ(EncodeUrlCredential("%zz@"), "%25zz%40");
    nvtest::QtApp();
    TURLDlg d;
    d.SetUrl("http://host/");
    d.show();
    d.ProtectedCheck()->setChecked(true);
    auto leave = [&] {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(d.UserEdit(), &out);
    };
    d.UserEdit()->setText("joe doe");
    leave();
    EXPECT_EQ(d.UserEdit()->text().toStdString(), "joe%20doe");
    leave();
    EXPECT_EQ(d.UserEdit()->text().toStdString(), "joe%20doe");
    EXPECT_EQ(d.Url(), "http://joe%20doe:@host:80/");
}

TEST(UrlDialog, AdvancedControlsKeepTheBuilderRecordAndChangeOneFieldEach) {
    nvtest::QtApp();
    TURLRec base = nvtest::BuilderRecord<TURLRec>(2);
    base.URL = "http://www.example.com:8080/index.html";
    const std::string bytes = nvtest::RecordBytes(base);
    auto run = [&](const std::function<void(TURLDlg&)>& act) {
        PromptScope p;
        TURLDlg d;
        d.LoadAdvanced(base);
        d.SetUrl(base.URL);
        d.OpenUrl();
        act(d);
        EXPECT_TRUE(d.TryAccept());
        TURLRec out = base;
        out.URL = d.Url();
        d.StoreAdvanced(out);
        return out;
    };
    EXPECT_EQ(nvtest::RecordBytes(run([](TURLDlg&) {})), bytes);
    struct Change {
        const char* what;
        std::function<void(TURLDlg&)> act;
        std::function<void(TURLRec&)> expect;
    };
    const std::vector<Change> changes = {
        {"server", [](TURLDlg& d) { d.ServerCombo()->setEditText("other.example.com"); },
         [](TURLRec& r) { r.URL = "http://other.example.com:8080/index.html"; }},
        {"type", [](TURLDlg& d) { d.TypeCombo()->setCurrentIndex(3); },
         [](TURLRec& r) { r.URL = "https://www.example.com:443/index.html"; }},
        {"port", [](TURLDlg& d) { d.PortSpin()->setValue(81); }, [](TURLRec& r) { r.URL = "http://www.example.com:81/index.html"; }},
        {"path", [](TURLDlg& d) { d.PathEdit()->setText("a.htm"); }, [](TURLRec& r) { r.URL = "http://www.example.com:8080/a.htm"; }},
        {"check crc", [](TURLDlg& d) { d.CheckCrc()->setChecked(false); }, [](TURLRec& r) { r.CheckCRC = false; }},
        {"crc", [](TURLDlg& d) { d.CrcEdit()->setText("-42"); }, [](TURLRec& r) { r.CRC = -42; }},
        {"302", [](TURLDlg& d) { d.Redirect302()->setChecked(false); }, [](TURLRec& r) { r.is302ok = false; }},
        {"check contents", [](TURLDlg& d) { d.CheckContents()->setChecked(false); }, [](TURLRec& r) { r.CheckContents = false; }},
        {"mode", [](TURLDlg& d) { d.ContentsMode()->setCurrentIndex(1); }, [](TURLRec& r) { r.ContentsMode = 1; }},
        {"text", [](TURLDlg& d) { d.ContentsText()->setText("needle"); }, [](TURLRec& r) { r.Expression = "needle"; }},
        {"case", [](TURLDlg& d) { d.CaseSensitive()->setChecked(false); }, [](TURLRec& r) { r.CaseSensitive = false; }},
        {"whole", [](TURLDlg& d) { d.WholeWords()->setChecked(false); }, [](TURLRec& r) { r.WholeWordsOnly = false; }},
        {"frames", [](TURLDlg& d) { d.Frames()->setChecked(false); }, [](TURLRec& r) { r.UseFrames = false; }},
        {"images", [](TURLDlg& d) { d.Images()->setChecked(false); }, [](TURLRec& r) { r.UseImages = false; }},
        {"ca", [](TURLDlg& d) { d.IgnoreCa()->setChecked(false); }, [](TURLRec& r) { r.IgnoreUnknCA = false; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TURLRec want = base;
        c.expect(want);
        EXPECT_EQ(nvtest::RecordBytes(run(c.act)), nvtest::RecordBytes(want));
    }
}

TEST(UrlDialog, OkChecks) {
    nvtest::QtApp();
    struct Case {
        std::function<void(TURLDlg&)> act;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[](TURLDlg& d) { d.ServerCombo()->setEditText("  "); }, "Error: Server name is undefined"},
        {[](TURLDlg& d) { d.CheckCrc()->setChecked(true), d.CrcEdit()->setText("12a"); },
         "Error: invalid CRC value\r\nTo retrieve CRC value click the \"Get CRC\" button"},
        {[](TURLDlg& d) { d.CheckContents()->setChecked(true), d.ContentsText()->clear(); },
         "Error: Option \"Check contents\" is enabled but search string not entered"},
        // The expression is checked even with "Check contents" off.
        {[](TURLDlg& d) { d.ContentsMode()->setCurrentIndex(2), d.ContentsText()->setText("(a and"); }, "?"},
    };
    for (const auto& c : cases) {
        PromptScope p;
        TURLDlg d;
        d.SetUrl("http://host/");
        d.OpenUrl();
        c.act(d);
        EXPECT_FALSE(d.TryAccept());
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        if (c.message != "?") EXPECT_EQ(p.prompt.asked[0].text, c.message);
        else EXPECT_FALSE(p.prompt.asked[0].text.empty());
    }
    // "12a" with "Check CRC" off passes and keeps the record's CRC.
    PromptScope p;
    TURLDlg d;
    TURLRec rec{};
    rec.CRC = 77;
    d.LoadAdvanced(rec);
    d.SetUrl("http://host/");
    d.OpenUrl();
    d.CrcEdit()->setText("12a");
    EXPECT_TRUE(d.TryAccept());
    d.StoreAdvanced(rec);
    EXPECT_EQ(rec.CRC, 77);
}

TEST(UrlDialog, GetCrcOfARealPage) {
    if (!nvtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    nvtest::QtApp();
    nvtest::NginxServer web;
    const int port = web.NewPort();
    const std::string page = "<html><body>CRC me, please.</body></html>\n";
    web.WriteFile("page.html", page);
    web.Start("server { listen 127.0.0.1:" + std::to_string(port) + "; }");
    std::string oracle = nvtest::RunTool("python3 -c \"import zlib,sys; print(zlib.crc32(open(sys.argv[1],'rb').read()) ^ 0xFFFFFFFF)\" " +
                                         web.Root() + "/page.html");
    while (!oracle.empty() && oracle.back() == '\n') oracle.pop_back();
    PromptScope p;
    TURLDlg d;
    d.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/page.html");
    d.OpenUrl();
    d.CheckCrc()->setChecked(true);
    ASSERT_TRUE(GetCrcAndWait(d));
    EXPECT_TRUE(p.prompt.asked.empty());
    EXPECT_EQ(d.CrcEdit()->text().toStdString(), oracle);
    // A page that is not there.
    d.PathEdit()->setText("missing.html");
    ASSERT_TRUE(GetCrcAndWait(d));
    ASSERT_EQ(p.prompt.asked.size(), 1u);
    EXPECT_EQ(p.prompt.asked[0].text, "Error: cannot retrieve data from URL: http://127.0.0.1:" + std::to_string(port) + "/missing.html");
}

// Get CRC fetches as the test will run: with the test's own time-out when it has one, else the default
// ones. A page that the own time-out or the page limit stopped says so under the usual text; a walk
// stopped by the check's bound names the bound, not an invalid link, and still shows the register of
// what it fetched.
TEST(UrlDialog, GetCrcWaitsAsTheTestAndNamesTheBoundThatStoppedTheWalk) {
    nvtest::QtApp();
    nvtest::FakeTcpServer slow([](int fd) {
        nvtest::ReadLine(fd, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        nvtest::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(slow.Port()) + "/";
    for (const int timeoutMs : {1000, 0}) {
        SCOPED_TRACE(timeoutMs);
        PromptScope p;
        TURLDlg d;
        d.SetTimeout(timeoutMs);
        d.SetUrl(url);
        d.OpenUrl();
        d.CheckCrc()->setChecked(true);
        ASSERT_TRUE(GetCrcAndWait(d));
        if (timeoutMs) {
            // The test's own time-out stopped the fetch, and the message names it.
            ASSERT_EQ(p.prompt.asked.size(), 1u);
            EXPECT_EQ(p.prompt.asked[0].text, "Error: cannot retrieve data from URL: " + d.Url() + "\r\nNot complete within 1 s");
        } else {
            EXPECT_TRUE(p.prompt.asked.empty());
            EXPECT_EQ(d.CrcEdit()->text().toStdString(), "2250449592");  // zlib.crc32(b"ok") ^ 0xFFFFFFFF
        }
    }

    if (!nvtest::NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
    // 30 images of 15.5 MB each: the 17th goes past the 256 MB of one check.
    nvtest::NginxServer web;
    const int port = web.NewPort();
    web.WriteFile("big.bin", std::string(31 * 512 * 1024, 'x'));
    std::string gallery = "<html>";
    for (int i = 1; i <= 30; ++i) gallery += "<img src=big.bin?" + std::to_string(i) + ">";
    web.WriteFile("gallery.html", gallery + "</html>");
    web.WriteFile("huge.bin", std::string((size_t(16) << 20) + 1, 'x'));
    web.Start("server { listen 127.0.0.1:" + std::to_string(port) + "; }");
    {
        // The page itself over the page limit: the reason comes on a line under the usual text.
        PromptScope p;
        TURLDlg d;
        d.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/huge.bin");
        d.OpenUrl();
        d.CheckCrc()->setChecked(true);
        d.CrcEdit()->setText("77");
        ASSERT_TRUE(GetCrcAndWait(d));
        ASSERT_EQ(p.prompt.asked.size(), 1u);
        EXPECT_EQ(p.prompt.asked[0].text, "Error: cannot retrieve data from URL: " + d.Url() + "\r\nPage too large: over 16 MB");
        EXPECT_EQ(d.CrcEdit()->text(), "77");
    }
    PromptScope p;
    TURLDlg d;
    d.SetUrl("http://127.0.0.1:" + std::to_string(port) + "/gallery.html");
    d.OpenUrl();
    d.CheckCrc()->setChecked(true);
    d.Images()->setChecked(true);
    ASSERT_TRUE(GetCrcAndWait(d, 120000));
    ASSERT_EQ(p.prompt.asked.size(), 1u);
    EXPECT_EQ(p.prompt.asked[0].text, "Error: Over 256 MB with frames and images");
    EXPECT_FALSE(d.CrcEdit()->text().isEmpty());
}

// Get CRC runs beside the window: while a silent server keeps the fetch waiting the event loop goes on,
// the button reads "Stop" over a busy cursor and the CRC field keeps its value; Stop brings the
// dialog back at once with the field as it was and no message, and the worker's transfer ends soon
// after. A dialog closed (or destroyed) while its fetch runs ends the fetch too and is never touched by
// it again.
TEST(UrlDialog, GetCrcRunsBesideTheWindowAndCancelEndsIt) {
    nvtest::QtApp();
    nvtest::SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    for (const char* end : {"Stop", "the dialog closed", "the dialog gone"}) {
        SCOPED_TRACE(end);
        const std::string how = end;
        PromptScope p;
        auto d = std::make_unique<TURLDlg>();
        d->SetTimeout(60000);
        d->SetUrl(url);
        d->OpenUrl();
        d->CheckCrc()->setChecked(true);
        d->CrcEdit()->setText("77");
        d->GetCrcButton()->click();
        ASSERT_TRUE(d->Fetching());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        nvtest::ProcessEventsUntil([] { return false; }, 1500);
        EXPECT_GE(ticks, 10);  // the event loop ran while the fetch waited
        EXPECT_TRUE(d->Fetching());
        EXPECT_EQ(d->GetCrcButton()->text(), "Stop");
        EXPECT_TRUE(d->GetCrcButton()->isEnabled());
        EXPECT_EQ(d->cursor().shape(), Qt::BusyCursor);
        // Unticking "Check CRC" meanwhile leaves the way to stop.
        d->CheckCrc()->setChecked(false);
        EXPECT_TRUE(d->GetCrcButton()->isEnabled());
        d->CheckCrc()->setChecked(true);
        const int workersBefore = ProcessWorkers().Running();
        if (how == "the dialog gone") {
            d.reset();
        } else {
            if (how == "Stop") d->GetCrcButton()->click();
            else d->reject();
            EXPECT_FALSE(d->Fetching());
            EXPECT_EQ(d->GetCrcButton()->text(), "Get CRC");
            EXPECT_EQ(d->cursor().shape(), Qt::ArrowCursor);
            EXPECT_EQ(d->CrcEdit()->text(), "77");
        }
        EXPECT_GE(workersBefore, 1);
        // The worker's transfer ends within about a second of the cancel; its result goes nowhere.
        EXPECT_TRUE(nvtest::ProcessEventsUntil([] { return ProcessWorkers().Running() == 0; }, 5000));
        nvtest::ProcessEventsUntil([] { return false; }, 300);
        EXPECT_TRUE(p.prompt.asked.empty());
        if (d) {
            EXPECT_EQ(d->CrcEdit()->text(), "77");
        }
    }
}

// The trace window: traces through three network namespaces give the hops `traceroute -I -n` finds
// (root only), look-ups and their failures with a swapped resolver, Stop during a blocked look-up, the
// route-error rule, router names annotated on the lines that name their address whole, and a window
// that closes during a trace.
#include "front/ui/trace_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "engine/net/host_lookup.h"
#include "engine/net/icmp.h"
#include "front/app_state.h"
#include "front/ui/editor_slots.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_home.h"
#include "tests/support/trace_namespaces.h"
#include "tests/support/unopened_fifos.h"
#include "tests/support/x_clipboard.h"

using namespace nv;
using namespace nvtest;
using nv::ui::TTraceForm;

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

QStringList Lines(const TTraceForm& f) { return f.TraceMemo()->toPlainText().split('\n'); }

// Hop addresses from the window's hop lines.
std::vector<std::string> HopAddresses(const TTraceForm& f) {
    std::vector<std::string> out;
    const std::regex hop(R"(^Hop \d+   IP (\S+) +  Time: )");
    for (const QString& l : Lines(f)) {
        std::smatch m;
        const std::string s = l.toStdString();
        if (std::regex_search(s, m, hop)) out.push_back(m[1]);
    }
    return out;
}

// Resolvers that answer from a table, fail, or wait for a release.
THostResolver TableResolver(std::map<std::string, std::string> names) {
    THostResolver r;
    r.ByName = [](const std::string&, THostEntry&) { return 11001; };
    r.ByAddress = [names](uint32_t address, THostEntry& e) {
        in_addr a{address};
        const auto it = names.find(inet_ntoa(a));
        if (it == names.end()) return 11004;
        e.Name = it->second;
        e.Addresses = {address};
        return 0;
    };
    return r;
}

class TraceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        SetPrompt(&prompt);
        std::ofstream(home.File("HostName.lst")) << "COM            Commercial organisations\n"
                                                    "EXAMPLE.COM    The example company\n"
                                                    "LAB.EXAMPLE.COM  The example lab\n";
        settings.PingTrace.Timeout = 1000;
        PublishSettings(settings);
    }
    void TearDown() override {
        MainFormState = 0;
        SetPrompt(nullptr);
        PublishSettings(TSettings());
    }
    void Publish() { PublishSettings(settings); }

    TempHome home;
    ScriptedPrompt prompt;
    TSettings settings;
};

TEST_F(TraceWindow, HopsThroughTheNamespacesEqualTraceroutes) {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (!HaveProgram(kIp) || !HaveProgram(kTraceroute)) GTEST_SKIP() << "iproute2 and traceroute are needed";
    ThreeHops net;
    if (!net.Ok()) GTEST_SKIP() << "cannot build the namespaces here: " << net.Error();
    const std::vector<std::string> reference = TracerouteHops(net.Name(0), 5);
    ASSERT_EQ(reference, (std::vector<std::string>{"10.201.1.2", "10.201.2.2"}));

    settings.PingTrace.PacketSize = 300;
    Publish();
    const THostResolver old = ReplaceHostResolver(TableResolver({{"10.201.1.2", "router.lab.example.com"}}));
    InNamespace inA(net.Name(0));
    ASSERT_TRUE(inA.Entered());
    {
        TTraceForm form;
        form.resize(700, 300);
        form.show();
        form.TraceHost()->setEditText("10.201.2.2");
        form.UseDNSChk()->setChecked(true);
        form.Start();
        // The start returns at once; the trace runs on.
        EXPECT_TRUE(form.Tracing());
        EXPECT_EQ(form.TraceRoute1().Blocksize, 44);  // 300 in a one-byte block size
        EXPECT_TRUE(form.BusyIndicator()->isVisibleTo(&form));
        ASSERT_TRUE(WaitFor([&] { return !form.Tracing(); }));
        QTest::qWait(50);  // the look-ups' annotations come after their hop lines
        EXPECT_EQ(HopAddresses(form), reference);
        const QStringList lines = Lines(form);
        ASSERT_GE(lines.size(), 5);
        // An address host: no look-up line; the first line names the target, annotated as hop 2 was.
        EXPECT_EQ(lines[0], "Tracing route to 10.201.2.2 [10.201.2.2]   (not resolved)");
        EXPECT_TRUE(lines[1].startsWith("Hop 1   IP 10.201.1.2        Time: ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith("   (router.lab.example.com  |  LAB.EXAMPLE.COM  The example lab)"))
            << lines[1].toStdString();
        EXPECT_TRUE(lines[2].endsWith("   (not resolved)")) << lines[2].toStdString();
        EXPECT_EQ(lines[3], "Done");
        EXPECT_EQ(lines[4], "");
        EXPECT_FALSE(form.BusyIndicator()->isVisibleTo(&form));
        EXPECT_TRUE(form.StartTrace()->isVisibleTo(&form));
        SaveShot(form, "trace_namespaces");
    }
    ReplaceHostResolver(old);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(TraceWindow, ClosingDuringATraceStopsAndJoinsTheWorker) {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ThreeHops net;
    if (!net.Ok()) GTEST_SKIP() << "cannot build the namespaces here: " << net.Error();
    ASSERT_TRUE(net.SilenceTarget());
    settings.PingTrace.StopTrace = false;  // the silent hops go on
    Publish();
    InNamespace inA(net.Name(0));
    auto form = std::make_unique<TTraceForm>();
    form->TraceHost()->setEditText("10.201.2.2");
    form->Start();
    ASSERT_TRUE(WaitFor([&] { return Lines(*form).join("\n").contains("Error: "); }));
    // A second start while the trace runs does nothing, and nothing waits in a loop of its own.
    form->Start();
    EXPECT_EQ(Lines(*form).filter("Tracing route").size(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    form.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
    QApplication::processEvents();  // the worker's queued lines reach nothing
}

TEST_F(TraceWindow, AddressHostTraceAndItsBlockSize) {
    if (IcmpState() != 0) GTEST_SKIP() << "this process cannot send ICMP echoes";
    settings.PingTrace.PacketSize = 256;
    Publish();
    TTraceForm form;
    form.TraceHost()->setEditText(" 127.0.0.1 ");
    form.Start();
    EXPECT_EQ(form.TraceRoute1().Blocksize, 0);
    ASSERT_TRUE(WaitFor([&] { return !form.Tracing(); }));
    const QStringList lines = Lines(form);
    EXPECT_EQ(lines.value(0), "Tracing route to 127.0.0.1 [127.0.0.1]");
    EXPECT_TRUE(lines.value(1).startsWith("Hop 1   IP 127.0.0.1         Time: ")) << lines.value(1).toStdString();
    EXPECT_EQ(lines.value(2), "Done");
    EXPECT_EQ(lines.value(3), "");
    EXPECT_EQ(form.TraceHost()->itemText(0), "127.0.0.1");
    form.resize(640, 260);
    form.show();
    SaveShot(form, "trace_loopback");
}

TEST_F(TraceWindow, UnresolvedNameAndStopDuringTheLookUp) {
    // A name that does not resolve: the look-up line, no trace, an empty line.
    THostResolver none;
    none.ByName = [](const std::string&, THostEntry&) { return 11001; };
    none.ByAddress = [](uint32_t, THostEntry&) { return 11001; };
    THostResolver old = ReplaceHostResolver(none);
    {
        TTraceForm form;
        form.TraceHost()->setEditText("nowhere.invalid");
        form.Start();
        EXPECT_FALSE(form.Tracing());
        EXPECT_EQ(Lines(form), (QStringList{"Looking up nowhere.invalid in DNS ..  not resolved", ""}));
    }
    // A look-up that blocks: Stop ends the start, without a trace and without "Done".
    static std::atomic<bool> release;
    release = false;
    THostResolver slow;
    slow.ByName = [](const std::string&, THostEntry& e) {
        while (!release) std::this_thread::sleep_for(5ms);
        e.Addresses = {htonl(INADDR_LOOPBACK)};
        return 0;
    };
    slow.ByAddress = none.ByAddress;
    ReplaceHostResolver(slow);
    {
        TTraceForm form;
        form.TraceHost()->setEditText("slow.example");
        QTimer::singleShot(100, &form, [&] {
            EXPECT_TRUE(form.Tracing());
            form.Stop();
            EXPECT_FALSE(form.StopTrace()->isVisibleTo(&form));
        });
        form.Start();
        release = true;
        QTest::qWait(50);
        EXPECT_FALSE(form.Tracing());
        EXPECT_EQ(Lines(form), (QStringList{"Looking up slow.example in DNS ..  not resolved", ""}));
    }
    ReplaceHostResolver(old);
}

TEST_F(TraceWindow, RouteErrorsGoOnUpToTheHopLimitWithoutStopTrace) {
    settings.PingTrace.StopTrace = false;
    settings.PingTrace.Hops = 5;
    Publish();
    TTraceForm form;
    for (int hop = 1; hop <= 6; ++hop) EXPECT_EQ(form.RouteError(hop, "Request Timed Out"), hop == 6) << hop;
    QApplication::processEvents();
    EXPECT_EQ(Lines(form).filter("Error: Request Timed Out").size(), 6);
    settings.PingTrace.StopTrace = true;
    Publish();
    EXPECT_TRUE(form.RouteError(1, "Request Timed Out"));
}

TEST_F(TraceWindow, DomainListSettingsAndOptions) {
    settings.Environ.TraceHost = "gateway.example";
    settings.Environ.TraceUseDNS = true;
    Publish();
    std::vector<int> pages;
    ui::EditorSlots().ShowOptions = [&](int page) {
        pages.push_back(page);
        return false;
    };
    {
        TTraceForm form;
        EXPECT_EQ(form.TraceHost()->currentText(), "gateway.example");
        EXPECT_TRUE(form.UseDNSChk()->isChecked());
        EXPECT_EQ(form.DescribeHost("r1.lab.example.com"), "LAB.EXAMPLE.COM  The example lab");
        EXPECT_EQ(form.DescribeHost("www.example.org"), "");
        form.OptionsBtn()->click();
        EXPECT_EQ(pages, std::vector<int>{17});
        // The host and the DNS box are written when a trace starts, while the program runs.
        MainFormState = 1;
        THostResolver none;
        none.ByName = [](const std::string&, THostEntry&) { return 11001; };
        none.ByAddress = [](uint32_t, THostEntry&) { return 11001; };
        const THostResolver old = ReplaceHostResolver(none);
        form.TraceHost()->setEditText("other.example");
        form.UseDNSChk()->setChecked(false);
        form.Start();
        ReplaceHostResolver(old);
        const TIniFile ini(home.File("norvan.ini"));
        EXPECT_EQ(ini.ReadString("Environ", "TraceHost", ""), "other.example");
        EXPECT_EQ(ini.ReadInteger("Environ", "TraceUseDNS", -1), 0);
    }
    ui::EditorSlots().ShowOptions = nullptr;
    // Without the domain list: the warning, and no descriptions.
    std::filesystem::remove(home.File("HostName.lst"));
    TTraceForm bare;
    EXPECT_EQ(prompt.asked.back().text, "Warning: Cannot load file \"HostName.lst\"");
    EXPECT_EQ(bare.DescribeHost("www.example.com"), "");
    // A FIFO that no writer opens and a link to /dev/zero in its place: refused unread, the same warning.
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to /dev/zero");
        prompt.asked.clear();
        std::filesystem::remove(home.File("HostName.lst"));
        const std::optional<UnopenedFifos> pipe = NoRegularFileAt(home.File("HostName.lst"), fifo);
        if (fifo) {
            ASSERT_TRUE(pipe->Ok());
        }
        TTraceForm refused;
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, "Warning: Cannot load file \"HostName.lst\"");
        EXPECT_EQ(refused.DescribeHost("www.example.com"), "");
    }
}

// On the virtual X display: a hop whose name HostName.lst describes with its fields parted by a TAB
// shows that TAB as a TAB; the text a user copies out of the window holds it, not "\x09".
TEST_F(TraceWindow, ATabOfTheHostDescriptionShowsAsATabOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of TraceUnderX only";
    std::ofstream(home.File("HostName.lst")) << "LAB.EXAMPLE.COM\tThe example lab\n";
    settings.Environ.ShowHostsDescription = true;
    Publish();
    const THostResolver old = ReplaceHostResolver(TableResolver({{"127.0.0.1", "gw.lab.example.com"}}));
    {
        TTraceForm form;
        form.resize(760, 260);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.TraceHost()->setEditText("127.0.0.1");
        form.UseDNSChk()->setChecked(true);
        form.Start();
        ASSERT_TRUE(WaitFor([&] { return !form.Tracing(); }));
        // The look-ups' annotations come after their hop lines.
        WaitFor([&] { return form.TraceMemo()->toPlainText().contains(QLatin1String("The example lab")); });
        const std::string copied = XCopyAll(*form.TraceMemo());
        EXPECT_NE(copied.find("IP 127.0.0.1"), std::string::npos) << copied;
        EXPECT_NE(copied.find("   (gw.lab.example.com  |  LAB.EXAMPLE.COM\tThe example lab)"), std::string::npos) << copied;
        EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
        SaveShot(form, "trace_tab_x");
    }
    ReplaceHostResolver(old);
}

TEST(TraceUnderX, ATabOfTheHostDescriptionShowsAsATab) {
    if (IcmpState() != 0) GTEST_SKIP() << "this process cannot send ICMP echoes";
    if (!HaveXClip() || !ExpectCasePassesOnVirtualDisplay("TraceWindow.ATabOfTheHostDescriptionShowsAsATabOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}

}  // namespace

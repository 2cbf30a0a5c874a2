// The IP monitor window: its samples from the real kernel counters (in a private network namespace the
// traffic is the test's own, and nstat reads the same counters independently), the 20-second rule on a
// fake clock, colours, splitter proportions and the main window's item.
#include "front/ui/ip_monitor_form.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include "core/base/color.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/base/prompt.h"
#include "core/settings/settings.h"
#include "widgets/monitor_chart.h"
#include "front/ui/editor_slots.h"
#include "tests/support/qt_app.h"
#include "tests/support/private_loopback.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;
using nv::ui::TIPMonForm;

namespace {

// The counters as nstat shows them (absolute values, zeros included, its history left alone).
std::map<std::string, int64_t> Nstat() {
    std::map<std::string, int64_t> out;
    std::istringstream in(RunTool("NSTAT_HISTORY=/dev/null nstat -asz 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        int64_t value = 0;
        if (fields >> name >> value) out[name] = value;
    }
    return out;
}

bool HaveNstat() { return std::system("command -v nstat >/dev/null 2>&1") == 0; }

// Datagrams to a port nobody listens on: each comes back as an ICMP port-unreachable.
void SendToClosedPort(int count) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);  // discard; nothing listens
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) ::sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A short TCP conversation on loopback: connect, a request, an answer, both sides close.
void TcpExchange() {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(server, 1);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int peer = ::accept(server, nullptr, nullptr);
    char buf[64];
    ::send(client, "hello", 5, 0);
    ::recv(peer, buf, sizeof buf, 0);
    ::send(peer, "world!", 6, 0);
    ::recv(client, buf, sizeof buf, 0);
    ::close(client);
    ::close(peer);
    ::close(server);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

class IPMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        QtApp();
        SetPrompt(&prompt);
        PublishSettings(TSettings());
    }
    void TearDown() override {
        SetClock(nullptr);
        SetPrompt(nullptr);
        PublishSettings(TSettings());
    }
    static std::vector<int32_t> Line(const TYQMonitor& chart, int line) { return chart.Samples(line); }
    static int32_t Last(const TYQMonitor& chart, int line) {
        const auto& s = chart.Samples(line);
        return s.empty() ? -1 : s.back();
    }
    static int64_t LabelValue(TIPMonForm& f, const char* name) { return f.CounterLabel(name).text().toLongLong(); }

    TempHome home;
    ScriptedPrompt prompt;
};

TEST_F(IPMonitor, SamplesAreTheChangesOfTheNamespacesCounters) {
    if (!HaveNstat()) GTEST_SKIP() << "nstat (iproute2) is needed (scripts/deps)";
    PrivateLoopback ns;
    if (!ns.Ok()) GTEST_SKIP() << "a network namespace needs root";
    TIPMonForm form;
    SendToClosedPort(3);  // before the start: the first sample must not count these
    form.StartMonitoring();
    EXPECT_TRUE(form.Monitoring());
    SendToClosedPort(5);
    form.MonitorTimerTimer();
    EXPECT_EQ(Last(form.KSMonitor2(), 1), 0);  // UDP in: the datagrams were refused
    EXPECT_EQ(Last(form.KSMonitor2(), 2), 5);  // UDP out
    EXPECT_EQ(Last(form.KSMonitor2(), 3), 5);  // UDP errors (no port)
    EXPECT_EQ(Last(form.KSMonitor3(), 1), 5);  // ICMP in: the port-unreachables
    EXPECT_EQ(Last(form.KSMonitor3(), 2), 5);  // ICMP out
    EXPECT_EQ(Last(form.KSMonitor3(), 3), 0);
    EXPECT_EQ(Last(form.KSMonitor1(), 1), 0);
    EXPECT_EQ(Last(form.KSMonitor1(), 2), 0);
    EXPECT_TRUE(form.KSMonitor1().Samples(3).empty());  // the TCP chart has no third line
    // The labels show the counters themselves, as nstat reads them.
    std::map<std::string, int64_t> now = Nstat();
    EXPECT_EQ(LabelValue(form, "UdpOutLabel"), now["UdpOutDatagrams"]);
    EXPECT_EQ(LabelValue(form, "UdpOutLabel"), 8);
    EXPECT_EQ(LabelValue(form, "UdpErrLabel"), now["UdpNoPorts"] + now["UdpInErrors"]);
    EXPECT_EQ(LabelValue(form, "IcmpInLabel"), now["IcmpInMsgs"]);
    EXPECT_EQ(LabelValue(form, "IcmpOutLabel"), now["IcmpOutMsgs"]);

    // A TCP exchange: the samples are the deltas nstat sees over the same interval.
    const std::map<std::string, int64_t> before = Nstat();
    TcpExchange();
    const std::map<std::string, int64_t> after = Nstat();
    form.MonitorTimerTimer();
    const int64_t in = after.at("TcpInSegs") - before.at("TcpInSegs");
    const int64_t out = after.at("TcpOutSegs") - before.at("TcpOutSegs");
    EXPECT_GT(in, 5);
    EXPECT_EQ(Last(form.KSMonitor1(), 1), in);
    EXPECT_EQ(Last(form.KSMonitor1(), 2), out);
    EXPECT_EQ(LabelValue(form, "TcpInLabel"), after.at("TcpInSegs"));
    EXPECT_EQ(LabelValue(form, "TcpOutLabel"), after.at("TcpOutSegs"));
    EXPECT_EQ(Last(form.KSMonitor2(), 2), 0);

    // Some more traffic for the picture.
    form.resize(520, 360);
    form.show();
    for (int i = 0; i < 12; ++i) {
        SendToClosedPort(1 + (i * 7) % 5);
        if (i % 3 == 0) TcpExchange();
        form.MonitorTimerTimer();
    }
    QApplication::processEvents();
    SaveShot(form, "ip_monitor_namespace");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(IPMonitor, CountersThatGoBackGiveZero) {
    // A fresh namespace restarts the counters from zero while the window remembers the host's values.
    PrivateLoopback probe;
    if (!probe.Ok()) GTEST_SKIP() << "a network namespace needs root";
    TIPMonForm form;
    SendToClosedPort(4);
    form.StartMonitoring();  // remembers 4 datagrams out
    {
        PrivateLoopback fresh;  // the counters start again at 0
        SendToClosedPort(1);
        form.MonitorTimerTimer();
    }
    EXPECT_EQ(Last(form.KSMonitor2(), 2), 0);
    EXPECT_EQ(LabelValue(form, "UdpOutLabel"), 1);
}

TEST_F(IPMonitor, HiddenWindowStopsMonitoringTwentySecondsAfterItWasLastSeen) {
    const TDateTime t0 = EncodeDate(2026, 3, 1) + 0.5;
    FixedClock clock(t0);
    SetClock(&clock);
    TIPMonForm form;
    form.StartMonitoring();
    ASSERT_TRUE(form.Monitoring()) << (prompt.asked.empty() ? "" : prompt.asked[0].text);
    EXPECT_EQ(form.MonitorTimer().interval(), 1000);
    const auto second = [&](double s) { clock.Set(t0 + s / 86400); };
    const struct {
        double at;
        bool show;
        bool monitoringAfter;
    } ticks[] = {
        {10, false, true},   // hidden since the start: 10 s
        {20, false, true},   // exactly 20 s: not more
        {21, false, false},  // more than 20 s: stops, the tick still adds its sample
    };
    size_t samples = 0;
    for (const auto& t : ticks) {
        second(t.at);
        form.MonitorTimerTimer();
        ++samples;
        EXPECT_EQ(form.Monitoring(), t.monitoringAfter) << t.at;
        EXPECT_EQ(form.KSMonitor2().Samples(1).size(), samples) << t.at;
    }
    // Seen at 100 s, hidden then: 19 s later it goes on, 21 s later it stops.
    second(100);
    form.show();
    form.StartMonitoring();
    QApplication::processEvents();
    form.MonitorTimerTimer();
    form.hide();
    second(119);
    form.MonitorTimerTimer();
    EXPECT_TRUE(form.Monitoring());
    second(121);
    form.MonitorTimerTimer();
    EXPECT_FALSE(form.Monitoring());
}

TEST(IPMonitorScale, RoundTopsAQuarterAboveTheLargestSample) {
    const struct {
        int32_t largest, top;
    } cases[] = {{0, 0}, {-3, 0}, {1, 2}, {2, 5}, {4, 5}, {5, 10}, {8, 10}, {9, 20}, {16, 20}, {17, 25}, {40, 50},
                 {100, 200}, {399, 500}, {1000000, 2000000}, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(ui::ChartScale(c.largest), c.top) << c.largest;
}

// Each chart stands under a heading that names its protocol and holds the totals, captioned and in the
// colours of their lines, above the chart, so no line runs through them; the first sample is scaled
// below the chart's top edge.
TEST_F(IPMonitor, HeadingsNameTheChartsAndHoldTheTotalsAboveTheLines) {
    TIPMonForm form;
    form.resize(520, 360);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(form.Monitoring());
    const TYQMonitor* charts[3] = {&form.KSMonitor1(), &form.KSMonitor2(), &form.KSMonitor3()};
    const char* headings[3] = {"TcpHeading", "UdpHeading", "IcmpHeading"};
    const char* titles[3] = {"TCP", "UDP", "ICMP"};
    const auto rectIn = [&form](const QWidget& w) { return QRect(w.mapTo(&form, QPoint(0, 0)), w.size()); };
    for (int c = 0; c < 3; ++c) {
        auto* title = form.findChild<QLabel*>(QString(headings[c]) + "Title");
        ASSERT_NE(title, nullptr) << headings[c];
        EXPECT_TRUE(title->isVisible());
        EXPECT_EQ(QTextDocumentFragment::fromHtml(title->text()).toPlainText(), titles[c]);
        auto* totals = form.findChild<QLabel*>(QString(headings[c]) + "Totals");
        ASSERT_NE(totals, nullptr);
        EXPECT_EQ(totals->text(), "totals:");
        EXPECT_LE(rectIn(*title).bottom(), rectIn(*charts[c]).top()) << titles[c];
    }
    const struct {
        const char* label;
        const char* caption;
        int chart;
    } counters[] = {{"TcpInLabel", "in", 0},  {"TcpOutLabel", "out", 0},   {"UdpInLabel", "in", 1},   {"UdpOutLabel", "out", 1},
                    {"UdpErrLabel", "errors", 1}, {"IcmpInLabel", "in", 2}, {"IcmpOutLabel", "out", 2}, {"IcmpErrLabel", "errors", 2}};
    for (const auto& k : counters) {
        SCOPED_TRACE(k.label);
        const QLabel& value = form.CounterLabel(k.label);
        auto* caption = form.findChild<QLabel*>(QString(k.label).replace("Label", "Caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), k.caption);
        EXPECT_EQ(caption->styleSheet(), value.styleSheet());  // the line's colour
        EXPECT_TRUE(value.isVisible());
        const QRect chart = rectIn(*charts[k.chart]);
        EXPECT_FALSE(rectIn(value).intersects(chart));
        EXPECT_FALSE(rectIn(*caption).intersects(chart));
        EXPECT_LE(rectIn(value).bottom(), chart.top());
    }
    // The first sample already has a scale with room above it.
    SendToClosedPort(4);
    form.MonitorTimerTimer();
    const TYQMonitor& udp = form.KSMonitor2();
    ASSERT_GE(udp.MaxSample(), 4);
    EXPECT_EQ(udp.MaxValue(), ui::ChartScale(udp.MaxSample()));
    const TChartFigure f = udp.Figure(udp.width(), udp.height(), 10);
    int highest = udp.height();
    for (const TChartPolyline& line : f.Lines)
        for (const auto& [x, y] : line.Points) highest = std::min(highest, y);
    EXPECT_GE(highest, udp.height() / 5 - 1) << "the largest sample must stay below the top edge";
    for (int i = 0; i < 10; ++i) {
        SendToClosedPort(i % 3 + 1);
        form.MonitorTimerTimer();
    }
    QApplication::processEvents();
    SaveShot(form, "ip_monitor_headings");
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(IPMonitor, ColourNumbersGiveTheSixteenStandardColours) {
    // Qt's own colour names are the independent verdict for the standard colours.
    const char* names[16] = {"black", "maroon", "green",  "olive", "navy", "purple",  "teal", "silver",
                             "gray",  "red",    "lime",   "yellow", "blue", "fuchsia", "aqua", "white"};
    for (int n = 0; n < 16; ++n) {
        const QColor want(names[n]);
        const TColor c = StandardColor(n);
        EXPECT_EQ(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), want) << n << " " << names[n];
    }
    TSettings s;
    for (size_t i = 0; i < 15; ++i) s.IPMonitor.Color[i] = static_cast<int>(i);  // 0..14
    s.IPMonitor.MonTime = 2500;
    s.IPMonitor.TCPMonX = 3;
    s.IPMonitor.TCPMonY = 4;
    s.IPMonitor.UDPMonX = 5;
    s.IPMonitor.UDPMonY = 6;
    s.IPMonitor.ICMPmonX = 7;
    s.IPMonitor.ICMPMonY = 8;
    s.IPMonitor.ShowCounters = false;
    PublishSettings(s);
    TIPMonForm form;
    EXPECT_EQ(form.MonitorTimer().interval(), 2500);
    const TYQMonitor* charts[3] = {&form.KSMonitor1(), &form.KSMonitor2(), &form.KSMonitor3()};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(charts[c]->Color(), StandardColor(c * 5));
        EXPECT_EQ(charts[c]->ColorGrid(), StandardColor(c * 5 + 1));
        EXPECT_EQ(charts[c]->ColorLine1(), StandardColor(c * 5 + 2));
        EXPECT_EQ(charts[c]->ColorLine2(), StandardColor(c * 5 + 3));
        EXPECT_EQ(charts[c]->ColorLine3(), StandardColor(c * 5 + 4));
        EXPECT_EQ(charts[c]->XGrids(), 3 + 2 * c);
        EXPECT_EQ(charts[c]->YGrids(), 4 + 2 * c);
    }
    EXPECT_EQ(form.KSMonitor1().ListSize(), 32);
    EXPECT_EQ(form.KSMonitor3().ListSize(), 10);
    EXPECT_FALSE(form.CounterLabel("TcpInLabel").isVisibleTo(&form));
    // The labels take their line's colour: UDP errors are line 3 of the UDP chart (colour 9, red).
    s.IPMonitor.ShowCounters = true;
    PublishSettings(s);
    form.ApplySettings();
    EXPECT_TRUE(form.CounterLabel("UdpErrLabel").isVisibleTo(&form));
    EXPECT_TRUE(form.CounterLabel("UdpErrLabel").styleSheet().contains(QColor("red").name()));
    EXPECT_TRUE(form.CounterLabel("IcmpInLabel").styleSheet().contains(QColor("blue").name()));  // Color_13 = 12
}

TEST_F(IPMonitor, ProportionsSurviveAResizeAndAreWrittenOnlyWithAutoSave) {
    {
        TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("IP_Monitor", "HProp", 30000);
        ini.WriteInteger("IP_Monitor", "VProp", 70000);
        ini.UpdateFile();
    }
    TSettings s;
    s.Environ.AutoSave = false;
    PublishSettings(s);
    TIPMonForm form;
    EXPECT_DOUBLE_EQ(form.TopShare(), 0.3);
    EXPECT_DOUBLE_EQ(form.LeftShare(), 0.7);
    form.show();
    const auto check = [&](int w, int h) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        form.resize(w, h);
        QApplication::processEvents();
        const int height = h - form.TopSplitter().handleWidth();
        const int width = w - form.BottomSplitter().handleWidth();
        EXPECT_EQ(form.TopSplitter().sizes().value(0), std::max(30, static_cast<int>(std::nearbyint(height * form.TopShare()))));
        EXPECT_EQ(form.BottomSplitter().sizes().value(0), std::max(30, static_cast<int>(std::nearbyint(width * form.LeftShare()))));
    };
    check(500, 400);
    check(301, 203);
    check(800, 90);  // the top pane keeps the splitter's minimum
    SaveShot(form, "ip_monitor_proportions");
    // The operator moves the splitters: the shares follow the panes.
    check(600, 400);
    form.TopSplitter().setSizes({100, 400 - form.TopSplitter().handleWidth() - 100});
    form.BottomSplitter().setSizes({150, 600 - form.BottomSplitter().handleWidth() - 150});
    form.SplitterMoved();
    EXPECT_NEAR(form.TopShare(), 100.0 / (400 - form.TopSplitter().handleWidth()), 1e-9);
    EXPECT_NEAR(form.LeftShare(), 150.0 / (600 - form.BottomSplitter().handleWidth()), 1e-9);
    check(700, 500);
    // Closing without AutoSave leaves the file; with it, the shares are written.
    form.close();
    EXPECT_EQ(TIniFile(home.File("norvan.ini")).ReadInteger("IP_Monitor", "HProp", 0), 30000);
    s.Environ.AutoSave = true;
    PublishSettings(s);
    form.show();
    form.close();
    const TIniFile ini(home.File("norvan.ini"));
    EXPECT_EQ(ini.ReadInteger("IP_Monitor", "HProp", 0), static_cast<int>(std::nearbyint(form.TopShare() * 100000)));
    EXPECT_EQ(ini.ReadInteger("IP_Monitor", "VProp", 0), static_cast<int>(std::nearbyint(form.LeftShare() * 100000)));
    EXPECT_NE(ini.ReadInteger("IP_Monitor", "HProp", 0), 30000);
}

TEST_F(IPMonitor, TrafficPictureAndOptionsItem) {
    TIPMonForm form;
    form.resize(520, 360);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.Monitoring());  // shown: monitoring started
    EXPECT_EQ(form.windowTitle(), "IP-Monitor");
    EXPECT_EQ(form.KSMonitor1().toolTip(), "TCP packets In/Out/Error");
    for (int i = 0; i < 14; ++i) {
        SendToClosedPort(i % 4 + 1);
        form.MonitorTimerTimer();
    }
    QApplication::processEvents();
    SaveShot(form, "ip_monitor");
    EXPECT_FALSE(form.KSMonitor2().Samples(2).empty());
    // Without the options dialog in the program the popup's item stays disabled.
    ASSERT_EQ(form.PopupMenu().actions().size(), 1);
    EXPECT_EQ(form.PopupMenu().actions()[0]->text(), "Options..");
    EXPECT_FALSE(form.PopupMenu().actions()[0]->isEnabled());
    EXPECT_TRUE(prompt.asked.empty());

    // With it, the item opens the IP Monitor page; after OK the window takes the new settings.
    std::vector<int> pages;
    ui::EditorSlots().ShowOptions = [&](int page) {
        pages.push_back(page);
        TSettings s = *Settings();
        s.IPMonitor.MonTime = 4000;
        PublishSettings(s);
        return true;
    };
    {
        TIPMonForm second;
        QAction* options = second.PopupMenu().actions()[0];
        EXPECT_TRUE(options->isEnabled());
        options->trigger();
        EXPECT_EQ(pages, std::vector<int>{3});
        EXPECT_EQ(second.MonitorTimer().interval(), 4000);
    }
    ui::EditorSlots().ShowOptions = nullptr;
}

}  // namespace

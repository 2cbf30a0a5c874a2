// A saved place and size fitted to the screen, as a table of what settings files and the registry may
// hold, and a window that takes a place of 2147483647; and the one display rule of every program.
#include "widgets/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/fake_x_server.h"
#include "tests/support/qt_app.h"
#include "tests/support/silent_display.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_display.h"
#include "widgets/display_check.h"

using namespace nv;

namespace {

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

}  // namespace

TEST(WindowPlacement, ASavedPlaceIsFittedToTheScreensArea) {
    const QRect area(0, 0, 1024, 768);
    const QRect own(80, 60, 1000, 640);
    constexpr int64_t kMax = 2147483647, kMin = -2147483648LL;
    struct Case {
        const char* what;
        TSavedPlace saved;
        QSize minimum;
        const char* want;
    } cases[] = {
        {"on the screen: kept", {130, 90, 700, 500}, {}, "130,90 700x500"},
        {"partly off at the right: kept", {600, 90, 700, 500}, {}, "600,90 700x500"},
        {"the largest size", {0, 0, kMax, kMax}, {}, "0,0 1024x768"},
        {"the largest size and place", {kMax, kMin, kMax, kMax}, {}, "0,0 1024x768"},
        {"off to the right", {5000, 100, 400, 300}, {}, "624,100 400x300"},
        {"a strip of 63 pixels on the screen", {961, 100, 400, 300}, {}, "624,100 400x300"},
        {"a strip of 64 pixels on the screen", {960, 100, 400, 300}, {}, "960,100 400x300"},
        {"the top above the screen", {100, -5, 400, 300}, {}, "100,0 400x300"},
        {"the top too low to reach", {100, 760, 400, 300}, {}, "100,468 400x300"},
        {"negative sizes", {10, 10, -50, kMin}, {}, "10,10 1x1"},
        {"raised to the window's least", {10, 10, 50, 50}, {400, 300}, "10,10 400x300"},
        {"a least larger than the screen", {10, 10, 50, 50}, {2000, 2000}, "10,10 1024x768"},
        {"only the place: the own size", {kMax, kMax, std::nullopt, std::nullopt}, {}, "24,128 1000x640"},
        {"only the size: the own place", {std::nullopt, std::nullopt, kMax, 200}, {}, "80,60 1024x200"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(FitToScreen(c.saved, own, area, c.minimum)), c.want) << c.what;
    // On a screen whose area does not begin at 0,0 (a panel on the left, a second screen).
    EXPECT_EQ(Text(FitToScreen({-3000, 5, 300, 200}, own, QRect(1920, 40, 1280, 984))), "1920,40 300x200");
    // No screen known: the window keeps what it has.
    EXPECT_EQ(Text(FitToScreen({0, 0, kMax, kMax}, own, QRect())), Text(own));
}

// A window about to show is kept wholly inside the area, its frame counted; the least move, and the least
// cut of its size, that does it.
TEST(WindowPlacement, AShownWindowIsKeptWhollyInsideTheArea) {
    const QRect area(0, 0, 1024, 768);
    struct Case {
        const char* what;
        QRect frame;
        QSize margins, minimum;  // the margins of a window not yet framed are 0x0
        const char* want;
    } cases[] = {
        {"inside: kept", {130, 90, 700, 500}, {0, 0}, {}, "130,90 700x500"},
        {"wider than the screen, left of it", {-18, 200, 1060, 420}, {0, 0}, {}, "0,200 1024x420"},
        {"past the right edge", {80, 60, 1000, 640}, {0, 0}, {}, "24,60 1000x640"},
        {"a saved place of a larger screen", {1500, 900, 1900, 1200}, {0, 0}, {}, "0,0 1024x768"},
        {"the frame counted", {80, 60, 1000, 760}, {8, 30}, {}, "24,8 1000x760"},
        {"a frame larger than the area", {300, 300, 1200, 900}, {8, 30}, {}, "0,0 1024x768"},
        {"a minimum wider than the area keeps the top left", {200, 100, 1300, 400}, {0, 0}, {1100, 300},
         "0,100 1100x400"},
        {"an empty area: kept", {-500, -500, 3000, 3000}, {0, 0}, {}, "-500,-500 3000x3000"},
    };
    for (const Case& c : cases) {
        const QRect available = std::string(c.what).find("empty") != std::string::npos ? QRect() : area;
        EXPECT_EQ(Text(KeepInside(c.frame, c.margins, available, c.minimum)), c.want) << c.what;
    }
    // An area that does not begin at 0,0 (a panel at the top, a second screen).
    EXPECT_EQ(Text(KeepInside({0, 0, 800, 600}, {0, 0}, QRect(1280, 32, 1024, 736))), "1280,32 800x600");
}

TEST(WindowPlacement, AWindowTakesTheFittedPlace) {
    nvtest::QtApp();
    QWidget window;
    RestorePlace(&window, {2147483647, 2147483647, 2147483647, 2147483647});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window.width(), area.width());
    EXPECT_LE(window.height(), area.height());
    EXPECT_TRUE(area.contains(window.geometry())) << Text(window.geometry()) << " on " << Text(area);
    window.show();  // the backing store of that size is made without trouble
    EXPECT_TRUE(window.isVisible());
}

namespace {

// The environment variables of the display rule for the life of the object, restored after.
class TDisplayEnv {
public:
    TDisplayEnv(const char* display, const char* wayland, const char* platform, const char* runtime = nullptr) {
        Set("DISPLAY", display);
        Set("WAYLAND_DISPLAY", wayland);
        Set("QT_QPA_PLATFORM", platform);
        Set("XDG_RUNTIME_DIR", runtime);
    }
    ~TDisplayEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }
    TDisplayEnv(const TDisplayEnv&) = delete;
    TDisplayEnv& operator=(const TDisplayEnv&) = delete;

private:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(DisplayCheck, OneRuleForEveryProgram) {
    const nvtest::VirtualDisplay x;
    if (x.Name().empty()) GTEST_SKIP() << "no virtual X display (Xvfb)";
    const nvtest::TempHome runtime;
    // A compositor's socket that accepts and never answers, and an X server that does the same: neither
    // is a display, and neither holds the check longer than its few seconds.
    const nvtest::SilentSocket compositor(runtime.File("wayland-7"));
    ASSERT_TRUE(compositor.Ok());
    const nvtest::SilentXDisplay silentX(nvtest::SilentXDisplay::TKind::LocalSocket);
    ASSERT_FALSE(silentX.Name().empty());
    // An X server that answers well and has no screen at all is none either.
    const nvtest::FakeXServerNoScreen noScreenX;
    ASSERT_FALSE(noScreenX.Name().empty());
    const std::string xScreen0 = x.Name() + ".0", xScreen1 = x.Name() + ".1";
    const std::string notSet = "DISPLAY (or WAYLAND_DISPLAY) is not set or empty";
    struct Case {
        const char *display, *wayland, *platform;  // nullptr: not set; "<x>" the X display, "<w>" the socket
        std::string reason;                        // "" when present
    } cases[] = {
        {nullptr, nullptr, nullptr, notSet},
        {"", nullptr, nullptr, notSet},  // set but empty: no display
        {"", "", "", notSet},
        {"<x>", nullptr, nullptr, ""},
        {":9999", nullptr, nullptr, "cannot open display :9999"},  // no server there
        {"no display here", nullptr, nullptr, "cannot open display no display here"},  // malformed
        {"<s>", nullptr, nullptr, "cannot open display <s>"},
        {"<n>", nullptr, nullptr, "cannot open display <n>"},  // no screen
        {"<n>", nullptr, "xcb", "cannot open display <n>"},
        {"<n>", nullptr, "xcb;offscreen", ""},
        {"<x0>", nullptr, nullptr, ""},  // the screen named is there
        {"<x1>", nullptr, nullptr, "cannot open display <x1>"},  // the server has one screen, not that one
        {nullptr, "<w>", nullptr, "cannot open display wayland-7"},
        {nullptr, "wayland-nowhere", nullptr, "cannot open display wayland-nowhere"},
        {":9999", "<w>", nullptr, "cannot open display :9999"},
        {"<x>", "<w>", nullptr, ""},
        {nullptr, nullptr, "offscreen", ""},
        {"", nullptr, "offscreen", ""},
        {":9999", nullptr, "offscreen", ""},  // an explicit platform of its own drawing is not held up
        {nullptr, nullptr, "minimal", ""},
        {nullptr, nullptr, "vnc:size=800x600", ""},
        {nullptr, nullptr, "xcb", notSet},  // xcb needs DISPLAY
        {"", nullptr, "xcb", notSet},
        {"<x>", nullptr, "xcb", ""},
        {":9999", nullptr, "xcb", "cannot open display :9999"},
        {"<x>", nullptr, "wayland", notSet},  // wayland needs its own variable
        {":9999", "<w>", "wayland", "cannot open display wayland-7"},
        {nullptr, nullptr, "offscreen;xcb", ""},
        {":9999", nullptr, "xcb;offscreen", ""},  // the fallback draws on its own
    };
    const auto value = [&](const char* v) -> const char* {
        if (!v) return nullptr;
        if (std::string(v) == "<x>") return x.Name().c_str();
        if (std::string(v) == "<w>") return "wayland-7";
        if (std::string(v) == "<s>") return silentX.Name().c_str();
        if (std::string(v) == "<n>") return noScreenX.Name().c_str();
        if (std::string(v) == "<x0>") return xScreen0.c_str();
        if (std::string(v) == "<x1>") return xScreen1.c_str();
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DISPLAY=") + (c.display ? c.display : "<unset>") + " WAYLAND_DISPLAY=" +
                     (c.wayland ? c.wayland : "<unset>") + " QT_QPA_PLATFORM=" + (c.platform ? c.platform : "<unset>"));
        const TDisplayEnv env(value(c.display), value(c.wayland), c.platform, runtime.Path().c_str());
        std::string reason = c.reason;
        for (const auto& [mark, name] : {std::pair<std::string, std::string>{"<s>", silentX.Name()},
                                         {"<n>", noScreenX.Name()},
                                         {"<x1>", xScreen1}})
            if (const size_t at = reason.find(mark); at != std::string::npos) reason.replace(at, mark.size(), name);
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(DisplayPresent(), reason.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
        EXPECT_EQ(NoDisplayReason(), reason);
    }
}

// The compositor's answer to the display check's "sync": whole messages are passed over until the
// callback's "done"; a message cut short waits for the rest, a size below a message's header is no Wayland.
TEST(DisplayCheck, TheCompositorsAnswerIsReadAsWholeMessages) {
    const auto message = [](uint32_t object, uint32_t code, std::string payload) {
        std::string out(8, '\0');
        const uint32_t head[2] = {object, static_cast<uint32_t>((8 + payload.size()) << 16) | code};
        std::memcpy(out.data(), head, sizeof head);
        return out + payload;
    };
    const std::string global = message(1, 1, std::string(4, '\3'));
    const std::string done = message(2, 0, std::string(4, '\7'));
    const std::string otherEvent = message(2, 1, std::string(4, '\0'));
    struct Case {
        std::string bytes;
        nv::TWaylandSyncReply reply;
        std::size_t at;  // where a NeedMore leaves the scan
    } cases[] = {
        {"", nv::TWaylandSyncReply::NeedMore, 0},
        {done, nv::TWaylandSyncReply::Done, 0},
        {global + done, nv::TWaylandSyncReply::Done, 0},
        {global + done.substr(0, 6), nv::TWaylandSyncReply::NeedMore, global.size()},
        {global + done.substr(0, 10), nv::TWaylandSyncReply::NeedMore, global.size()},
        {otherEvent, nv::TWaylandSyncReply::NeedMore, otherEvent.size()},
        {message(1, 1, "").substr(0, 4) + std::string("\x04\x00\x00\x00", 4), nv::TWaylandSyncReply::NotWayland, 0},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        EXPECT_EQ(nv::ScanWaylandSyncReply(c.bytes, at), c.reply) << c.bytes.size();
        if (c.reply == nv::TWaylandSyncReply::NeedMore) {
            EXPECT_EQ(at, c.at) << c.bytes.size();
        }
    }
}

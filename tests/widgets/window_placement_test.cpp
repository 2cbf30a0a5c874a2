// A saved place and size fitted to the screen, as a table of what settings files and the registry may
// hold, and a window that takes a place of 2147483647; and the one display rule of every program.
#include "widgets/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/qt_app.h"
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
    TDisplayEnv(const char* display, const char* wayland, const char* platform) {
        Set("DISPLAY", display);
        Set("WAYLAND_DISPLAY", wayland);
        Set("QT_QPA_PLATFORM", platform);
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
    struct Case {
        const char *display, *wayland, *platform;  // nullptr: not set
        bool present;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", nullptr, nullptr, false},  // set but empty: no display
        {"", "", "", false},
        {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, "offscreen", true},
        {"", nullptr, "offscreen", true},
        {nullptr, nullptr, "minimal", true},
        {nullptr, nullptr, "vnc:size=800x600", true},
        {nullptr, nullptr, "xcb", false},  // xcb needs DISPLAY
        {"", nullptr, "xcb", false},
        {":1", nullptr, "xcb", true},
        {":1", nullptr, "wayland", false},  // wayland needs its own variable
        {nullptr, nullptr, "offscreen;xcb", true},
    };
    for (const Case& c : cases) {
        const TDisplayEnv env(c.display, c.wayland, c.platform);
        EXPECT_EQ(DisplayPresent(), c.present) << "DISPLAY=" << (c.display ? c.display : "<unset>")
                                               << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "<unset>")
                                               << " QT_QPA_PLATFORM=" << (c.platform ? c.platform : "<unset>");
    }
}

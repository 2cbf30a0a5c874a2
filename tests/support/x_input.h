#pragma once
// Real pointer and key events through the X server of a virtual display (xdotool), for window tests run
// on that display: the events reach the program as a user's would, through the window system.
#include <QPoint>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_tool.h"
#include "tests/support/virtual_display.h"

namespace nvtest {

// Clicks (count 1, or 2 for a double click) with a mouse button (1 left, 3 right) at a point of the
// screen. No --sync on the move: it waits for a motion that never comes when the pointer is already there.
inline void XClick(QPoint at, int count = 1, int button = 1) {
    RunTool("timeout 10 xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) +
            " sleep 0.1 click --repeat " + std::to_string(count) + " --delay 60 " + std::to_string(button));
}

// A left click with a modifier key held ("ctrl", "shift"), as Ctrl+click on a list row.
inline void XClickWith(const std::string& modifier, QPoint at) {
    RunTool("timeout 10 xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " sleep 0.1 keydown " + modifier +
            " click 1 keyup " + modifier);
}

// Drags with the left button held from one point of the screen to another in small steps, as a hand
// does, so that what follows the pointer (a splitter's handle, a scroll bar's slider) sees the motion.
inline void XDrag(QPoint from, QPoint to) {
    const auto at = [](QPoint p) { return " mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()); };
    std::string command = "timeout 20 xdotool" + at(from) + " sleep 0.2 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 10; ++step) command += at(from + (to - from) * step / 10) + " sleep 0.05";
    RunTool(command + " sleep 0.2 mouseup 1");
}

// Presses and releases a key (xdotool's key names: "Home", "Down", "ctrl+f") in the focused window.
inline void XKey(const std::string& key) { RunTool("timeout 10 xdotool key " + key); }

// Runs one case of this very test program on a virtual display of its own (Xvfb) with the xcb platform,
// NVTEST_X_CHILD set so that the case knows it is that run, and expects it to have run and passed; the
// screen is 1024x768 unless given ("800x600x24"). False when xdotool or Xvfb is missing (the caller
// skips).
inline bool ExpectCasePassesOnVirtualDisplay(const std::string& filter, const std::string& screen = "1024x768x24") {
    if (!std::filesystem::exists("/usr/bin/xdotool")) return false;
    VirtualDisplay display(screen);
    if (display.Name().empty()) return false;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string out = RunTool("env NVTEST_X_CHILD=1 NVTEST_QT_PLATFORM=xcb DISPLAY=" + display.Name() +
                                    " timeout 120 '" + self + "' --gtest_filter=" + filter + " 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    return true;
}

}  // namespace nvtest

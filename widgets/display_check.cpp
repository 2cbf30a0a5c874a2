#include "widgets/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace nv {

namespace {

bool Named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// The platform QT_QPA_PLATFORM asks for first (before ";" for a fallback and ":" for its options).
std::string_view ChosenPlatform() {
    const char* v = std::getenv("QT_QPA_PLATFORM");
    std::string_view name = v ? v : "";
    name = name.substr(0, name.find(';'));
    return name.substr(0, name.find(':'));
}

}  // namespace

bool DisplayPresent() {
    const std::string_view platform = ChosenPlatform();
    for (const char* own : {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"})
        if (platform == own) return true;
    // A platform named for a display server needs that server's own variable.
    if (platform == "xcb") return Named("DISPLAY");
    if (platform.substr(0, 7) == "wayland") return Named("WAYLAND_DISPLAY");
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

bool DisplayForWindows(const std::string& program) {
    if (DisplayPresent()) return true;
    std::fprintf(stderr,
                 "%s shows its work in windows and needs a display: DISPLAY (or WAYLAND_DISPLAY) is not set or "
                 "empty.\n",
                 program.c_str());
    return false;
}

bool OffscreenWithoutDisplay() {
    if (DisplayPresent()) return true;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return false;
}

}  // namespace nv

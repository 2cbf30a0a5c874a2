#include "widgets/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace nv {

namespace {

std::string Value(const char* variable) {
    const char* v = std::getenv(variable);
    return v ? v : "";
}

// Whether the X server DISPLAY names accepts us (its authorization included), as the xcb platform would
// connect; a malformed name fails here too. The connection that opened stays open (until the next one
// opens): an X server whose last client leaves resets itself, and the platform connecting at that moment
// would be refused.
bool XOpens(const std::string& display) {
    static xcb_connection_t* held = nullptr;
    if (display.empty()) return false;
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (!ok) {
        if (c) xcb_disconnect(c);
        return false;
    }
    if (held) xcb_disconnect(held);
    held = c;
    return true;
}

// Whether a compositor listens on the socket WAYLAND_DISPLAY names (a path, or a name in
// XDG_RUNTIME_DIR).
bool WaylandOpens(const std::string& name) {
    if (name.empty()) return false;
    std::string path = name;
    if (name[0] != '/') {
        const std::string runtime = Value("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool OwnDrawing(std::string_view platform) {
    for (const char* own : {"offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay"})
        if (platform == own) return true;
    return false;
}

// What trying the display found: whether one opens, else the first value that was set and did not.
struct TProbe {
    bool Present = false;
    std::string Unopened;
};

// Qt tries the platforms of QT_QPA_PLATFORM in turn (";" between them, ":" before a platform's options)
// and ends the process when none starts; without that variable it picks the display that is set. Each
// is tried here as the platform would connect.
TProbe Probe(const std::string& display, const std::string& wayland, const std::string& platforms) {
    TProbe probe;
    const auto tried = [&probe](const std::string& value, bool (*opens)(const std::string&)) {
        if (value.empty()) return false;
        if (opens(value)) return true;
        if (probe.Unopened.empty()) probe.Unopened = value;
        return false;
    };
    std::vector<std::string_view> names;
    for (std::string_view rest = platforms; !rest.empty();) {
        const size_t semicolon = rest.find(';');
        const std::string_view entry = rest.substr(0, semicolon);
        if (const std::string_view name = entry.substr(0, entry.find(':')); !name.empty()) names.push_back(name);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    if (names.empty()) names.push_back("");
    for (const std::string_view name : names) {
        if (OwnDrawing(name)) probe.Present = true;
        else if (name == "xcb") probe.Present = tried(display, XOpens);
        else if (name.substr(0, 7) == "wayland") probe.Present = tried(wayland, WaylandOpens);
        else probe.Present = tried(display, XOpens) || tried(wayland, WaylandOpens);
        if (probe.Present) return probe;
    }
    return probe;
}

// The probe of the environment now; an environment is tried once (connecting costs a round trip).
TProbe ProbeNow() {
    const std::string display = Value("DISPLAY"), wayland = Value("WAYLAND_DISPLAY"), platforms = Value("QT_QPA_PLATFORM");
    const std::string key = display + '\n' + wayland + '\n' + platforms;
    static std::mutex lock;
    static std::string lastKey;
    static TProbe last;
    static bool known = false;
    std::lock_guard<std::mutex> guard(lock);
    if (!known || key != lastKey) {
        last = Probe(display, wayland, platforms);
        lastKey = key;
        known = true;
    }
    return last;
}

}  // namespace

std::string NoDisplayReason() {
    const TProbe probe = ProbeNow();
    if (probe.Present) return "";
    if (probe.Unopened.empty()) return "DISPLAY (or WAYLAND_DISPLAY) is not set or empty";
    return "cannot open display " + probe.Unopened;
}

bool DisplayPresent() { return ProbeNow().Present; }

bool DisplayForWindows(const std::string& program) {
    const TProbe probe = ProbeNow();
    if (probe.Present) return true;
    const std::string text = probe.Unopened.empty()
                                 ? program + " shows its work in windows and needs a display: " + NoDisplayReason() + "."
                                 : program + ": " + NoDisplayReason();
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
}

bool OffscreenWithoutDisplay() {
    if (DisplayPresent()) return true;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return false;
}

}  // namespace nv

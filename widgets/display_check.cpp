#include "widgets/display_check.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace nv {

namespace {

std::string Value(const char* variable) {
    const char* v = std::getenv(variable);
    return v ? v : "";
}

// How long a display has to answer. A server that accepts and then says nothing (a hung X server, a
// stuck forwarded display) would otherwise hold the program before its first word, for ever.
constexpr auto kAnswerTime = std::chrono::seconds(5);

// Whether the connection opened and its server has the screen DISPLAY names (the first when it names
// none). An X server can answer the setup well and list no screen at all, or fewer than the number
// DISPLAY names; Qt's platform would then end the process. libxcb refuses a screen number past the list
// itself when asked for the number; the list is read here all the same, for a libxcb that does not.
bool HasScreen(xcb_connection_t* c, int screen) {
    if (!c || xcb_connection_has_error(c) != 0) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    return setup && screen >= 0 && screen < xcb_setup_roots_length(setup);
}

// xcb_connect in a thread of its own, waited for until kAnswerTime: it has no deadline of its own, and a
// server that never sends its setup leaves it waiting in poll. The thread given up on ends (and drops
// its connection) if the server answers after all; otherwise it stays asleep until the process ends.
// screen: the screen number DISPLAY names.
xcb_connection_t* XConnectWithin(const std::string& display, int& screen) {
    struct TAttempt {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool GivenUp = false;
        xcb_connection_t* Connection = nullptr;
        int Screen = 0;
    };
    const auto attempt = std::make_shared<TAttempt>();
    // The thread takes no signal: a stop must reach the program's own handling, never a thread that is
    // only waiting for a server.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread([attempt, display] {
            int number = 0;
            xcb_connection_t* c = xcb_connect(display.c_str(), &number);
            std::lock_guard<std::mutex> guard(attempt->Lock);
            if (attempt->GivenUp) {
                if (c) xcb_disconnect(c);
                return;
            }
            attempt->Connection = c;
            attempt->Screen = number;
            attempt->Finished = true;
            attempt->Done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return xcb_connect(display.c_str(), &screen);  // no thread to spare: tried as before, without a deadline
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::unique_lock<std::mutex> guard(attempt->Lock);
    if (!attempt->Done.wait_for(guard, kAnswerTime, [&] { return attempt->Finished; })) {
        attempt->GivenUp = true;
        return nullptr;
    }
    screen = attempt->Screen;
    return attempt->Connection;
}

// Whether the X server DISPLAY names accepts us (its authorization included) within kAnswerTime and has
// the screen DISPLAY names, as the xcb platform would connect; a malformed name fails here too. The
// connection that opened stays open (until the next one opens): an X server whose last client leaves
// resets itself, and the platform connecting at that moment would be refused.
bool XOpens(const std::string& display) {
    static xcb_connection_t* held = nullptr;
    if (display.empty()) return false;
    int screen = 0;
    xcb_connection_t* c = XConnectWithin(display, screen);
    if (!HasScreen(c, screen)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    if (held) xcb_disconnect(held);
    held = c;
    return true;
}

// Whether Qt's Wayland platform is installed where Qt looks for its platforms: without it a compositor,
// however well it answers, is no display for these programs.
bool WaylandPlatformThere() {
    std::vector<std::string> folders;
    for (std::string_view rest = std::getenv("QT_PLUGIN_PATH") ? std::getenv("QT_PLUGIN_PATH") : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        if (colon != 0) folders.emplace_back(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    for (const std::string& folder : folders) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder + "/platforms", error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().rfind("libqwayland", 0) == 0) return true;
    }
    return false;
}

// Whether the compositor on fd answers a round trip within kAnswerTime: the display's "sync" with a new
// callback object 2, whose "done" event is the answer.
bool WaylandAnswers(int fd) {
    const uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    if (::send(fd, sync, sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) return false;
    const auto end = std::chrono::steady_clock::now() + kAnswerTime;
    std::string got;
    std::size_t at = 0;
    for (;;) {
        switch (ScanWaylandSyncReply(got, at)) {
            case TWaylandSyncReply::Done: return true;
            case TWaylandSyncReply::NotWayland: return false;
            case TWaylandSyncReply::NeedMore: break;
        }
        got.erase(0, at);
        at = 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
        if (got.size() > 1 << 20) return false;
    }
}

// Whether a compositor on the socket WAYLAND_DISPLAY names (a path, or a name in XDG_RUNTIME_DIR)
// answers, and Qt has the platform that would draw on it. A socket that only listens is none.
bool WaylandOpens(const std::string& name) {
    if (name.empty() || !WaylandPlatformThere()) return false;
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
    // Not blocking: a compositor whose queue of connections is full is no display either.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && WaylandAnswers(fd);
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
    bool WaylandChosen = false;  // no platform named, no X server, and the compositor answered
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
        else if (tried(display, XOpens)) probe.Present = true;
        else {
            probe.Present = tried(wayland, WaylandOpens);
            probe.WaylandChosen = probe.Present && name.empty();
        }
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
        if (last.WaylandChosen) {
            // Qt on its own would pick the X platform here, which has no display and ends the process:
            // it is told to take the compositor that answered.
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
            lastKey = display + '\n' + wayland + "\nwayland";
        }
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

TWaylandSyncReply ScanWaylandSyncReply(std::string_view got, std::size_t& at) {
    while (at <= got.size() && got.size() - at >= 8) {
        uint32_t head[2];
        std::memcpy(head, got.data() + at, sizeof head);
        const std::size_t size = head[1] >> 16;
        if (size < 8) return TWaylandSyncReply::NotWayland;
        if (got.size() - at < size) break;
        if (head[0] == 2 && (head[1] & 0xffff) == 0) return TWaylandSyncReply::Done;
        at += size;
    }
    return TWaylandSyncReply::NeedMore;
}

}  // namespace nv

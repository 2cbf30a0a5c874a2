/*
 * Dials, watches and hangs up PPP connections by running pppd, under an interface modelled on
 * Windows RAS. Entries are the files of the peers folder, and running connections are found
 * through the pid files of pppd. Dial() either adopts a connection or starts a child process;
 * Poll(), or the loop in Dial(), reaps it, and Finish() turns its exit status into a RAS code and
 * state. The child is only the dialling stage: after success the link belongs to a detached pppd
 * whose pid is kept in handle_. SetService() has to come before Dial(), and HangUp() or
 * StopChild() ends what was started.
 */
#include "engine/probes/dial_up.h"

#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/settings/settings_helpers.h"

extern char** environ;

namespace nv {

namespace {

// A wait status for a pppd whose end could not be learned (it was reaped elsewhere): pppd's fatal error,
// never a connection.
constexpr int kUnknownExit = 1 << 8;

// A variable that is set but empty counts as not set.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string WithSlash(std::string folder) {
    // An empty folder stays empty; adding a slash would turn it into the root folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A zombie counts as gone: pppd detaches, so nobody may ever reap it.
bool ProcessAlive(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The line looks like "123 (pppd) S 1 ...". The name in brackets may itself hold blanks and
    // brackets, so the last ')' is what ends it, and the state letter stands two characters
    // further on.
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    return line[close + 2] != 'Z';
}

// Seconds since the epoch at which the process started, 0 when unknown.
double ProcessStartTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields from the state on: the start time is field 22 of the line, the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    // A line with too few fields leaves the stream failed, so a field that is not the start time
    // is not used.
    if (!fields) return 0;
    std::ifstream procStat("/proc/stat");
    std::string key;
    double boot = 0;
    // Goes through the file word by word until "btime", whose next word is the boot time in whole
    // seconds since the epoch.
    while (procStat >> key)
        if (key == "btime" && (procStat >> boot)) break;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot <= 0 || ticks <= 0) return 0;
    // The start time is counted in clock ticks since boot: at 100 ticks a second, 5000 means 50
    // seconds after boot.
    return boot + std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks);
}

// The pid file's process, unless that pid now belongs to a process started after the file was written
// (the pppd ended without removing it and its number was reused): that one is not ours to signal.
bool PidFileProcessAlive(pid_t pid, const std::string& pidFile) {
    if (!ProcessAlive(pid)) return false;
    struct stat st {};
    if (::stat(pidFile.c_str(), &st) != 0) return false;
    const double started = ProcessStartTime(pid);
    // The two seconds allow for the whole-second boot and file times. With a file written at 1000,
    // a process started at 1001.5 still matches and one started at 1010 does not. An unknown start
    // time is given the benefit of the doubt.
    return started == 0 || started <= static_cast<double>(st.st_mtime) + 2.0;
}

bool HasIPv4(const std::string& interface) {
    if (interface.empty()) return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    // Entries without an address have a null ifa_addr, hence the test before the family is read.
    // The loop ends at the first match, and the list is freed on both outcomes.
    for (ifaddrs* a = list; a && !found; a = a->ifa_next)
        found = a->ifa_addr && a->ifa_addr->sa_family == AF_INET && interface == a->ifa_name;
    freeifaddrs(list);
    return found;
}

// A value in double quotes as pppd's options parser reads it back (control characters as octal escapes).
std::string PppQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            // The escape has a fixed three digits, so a digit that follows in the text cannot be
            // taken for part of it: a line feed becomes \012. The buffer needs five bytes with the
            // terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The entry's saved dial parameters: a 0600 file of the program folder.
struct TDialParams {
    std::string User;
    std::string Password;
};

std::string DialParamsFile(const std::string& entry) { return ProgramFolder() + "dialup-" + entry + ".params"; }

TDialParams ReadDialParams(const std::string& entry) {
    TDialParams p;
    std::string text;
    try {
        // Two short lines: what is no regular file, or far larger, is taken for no saved parameters
        // rather than waited on or read for ever.
        text = ReadWholeFile(DialParamsFile(entry), 64 * 1024);
    } catch (const EInOutError&) {
        // No readable file means no saved parameters; a dial then goes on with what the caller
        // set.
        return p;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Lines with any other start are ignored, and of two lines with the same key the later one
        // wins. The value is taken as it stands, blanks included.
        if (line.rfind("User=", 0) == 0) p.User = line.substr(5);
        else if (line.rfind("Password=", 0) == 0) p.Password = line.substr(9);
    }
    return p;
}

// Writes a new file beside the old one and renames it over it, so a reader finds either the old
// parameters or the new ones in full. A failure raises and leaves the old file as it was.
void WriteDialParams(const std::string& entry, const TDialParams& p) {
    const std::string path = DialParamsFile(entry);
    const std::string tmp = path + ".new";
    // The mode given here applies only when the file is created; the fchmod that follows also
    // covers a leftover .new file with wider rights.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EmsRASError(0, "Cannot save the dial parameters: " + std::string(std::strerror(errno)));
    ::fchmod(fd, 0600);
    // Values are single lines; a line break would start a key of its own.
    auto line = [](const std::string& v) {
        std::string s = v;
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }), s.end());
        return s;
    };
    const std::string text = "User=" + line(p.User) + "\nPassword=" + line(p.Password) + "\n";
    // A short write counts as a failure, since half a password must not replace the saved one.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw EmsRASError(0, "Cannot save the dial parameters");
    }
}

// The keys from 1001 up are 1000 plus the exit status of pppd, as PppdExitToRasCode() builds them;
// the named ones are the RAS codes this class returns itself.
const std::map<int, const char*>& ErrorTexts() {
    static const std::map<int, const char*> texts = {
        {kRasAccessDenied, "Access denied: the connection belongs to another user"},
        {kRasNoConnection, "There is no connection to hang up"},
        {kRasNoAnswer, "The line is busy or the remote end did not answer"},
        {kRasAuthFailed, "Access denied: the user name or password is not valid"},
        {kRasAlreadyDialling, "This connection is already being dialled"},
        {kRasPortUnavailable, "The serial port is locked or could not be opened"},
        {1001, "pppd: fatal error"},
        {1002, "pppd: error in the options"},
        {1003, "pppd: not setuid-root and run by a normal user"},
        {1004, "pppd: the kernel does not support PPP"},
        {1005, "pppd: terminated by a signal"},
        {1006, "pppd: the serial port could not be locked"},
        {1007, "pppd: the serial port could not be opened"},
        {1008, "pppd: the connect script failed"},
        {1009, "pppd: the pty command could not be run"},
        {1010, "pppd: the PPP negotiation failed"},
        {1011, "pppd: the peer failed to authenticate itself"},
        {1012, "pppd: the link was idle too long"},
        {1013, "pppd: the connect time limit was reached"},
        {1014, "pppd: callback negotiated"},
        {1015, "pppd: the peer is not responding"},
        {1016, "pppd: the modem hung up"},
        {1017, "pppd: a loopback was detected"},
        {1018, "pppd: the init script failed"},
        {1019, "pppd: authentication to the peer failed"},
        {1020, "pppd: the traffic limit was reached"},
        {1021, "pppd: the CNID authentication failed"},
    };
    return texts;
}

}  // namespace

EmsRASError::EmsRASError(int code) : Exception(RasErrorText(code)), ErrorCode(code) {}

std::string RasErrorText(int code) {
    const auto& texts = ErrorTexts();
    const auto it = texts.find(code);
    // A code without a text still gives a message: 1099 becomes "RAS error no 1099".
    return it != texts.end() ? it->second : "RAS error no " + std::to_string(code);
}

// Takes the plain exit status, not the raw wait status, which Finish() unpacks first. Statuses
// with a RAS code of their own are mapped to it; the rest are moved up by 1000, so 16 becomes 1016
// and finds its text in ErrorTexts().
int PppdExitToRasCode(int status) {
    switch (status) {
        case 0: return 0;
        case 8: return kRasNoAnswer;
        case 11: case 19: return kRasAuthFailed;
        case 6: case 7: return kRasPortUnavailable;
        default: return 1000 + status;
    }
}

// Reads the pid from the first line and the interface from the second: "1234\nppp0\n" gives 1234
// and "ppp0". On false, pid is -1 and interface is empty. A missing or implausible interface is no
// failure; it is left empty, which FindConnection() takes as still dialling.
bool ParsePppPidFile(const std::string& text, pid_t& pid, std::string& interface) {
    pid = -1;
    interface.clear();
    const size_t eol = text.find('\n');
    const std::string first = text.substr(0, eol);
    size_t i = 0;
    while (i < first.size() && first[i] == ' ') ++i;
    long long value = 0;
    const size_t digits = i;
    for (; i < first.size() && first[i] >= '0' && first[i] <= '9'; ++i) {
        value = value * 10 + (first[i] - '0');
        // Checked after each digit, so a long run of digits cannot overflow value; 2147483648 is
        // the first number refused.
        if (value > 0x7fffffff) return false;
    }
    // Refuses a line without digits and a pid of 0, which kill() would take for the whole process
    // group of the caller.
    if (i == digits || value <= 0) return false;
    while (i < first.size() && (first[i] == ' ' || first[i] == '\r')) ++i;
    // Anything but blanks or a carriage return after the digits makes the file unusable.
    if (i != first.size()) return false;
    pid = static_cast<pid_t>(value);
    if (eol == std::string::npos) return true;
    const size_t end = text.find('\n', eol + 1);
    // For "1234\nppp0\n" the line feeds are at 4 and 9, so the name starts at 5 and has 9 - 4 - 1
    // = 4 characters. Without a second line feed the rest of the text is taken.
    interface = text.substr(eol + 1, end == std::string::npos ? std::string::npos : end - eol - 1);
    if (!interface.empty() && interface.back() == '\r') interface.pop_back();
    // An interface name is short and plain; anything else is not pppd's.
    if (interface.size() > 15 ||
        !std::all_of(interface.begin(), interface.end(), [](char c) { return c > ' ' && c < 0x7f && c != '/'; }))
        interface.clear();
    return true;
}

std::string PppPeersFolder() { return WithSlash(EnvOr("NORVANE_PPP_PEERS", "/etc/ppp/peers")); }
std::string PppRunFolder() { return WithSlash(EnvOr("NORVANE_PPP_RUN", "/run")); }
std::string PppdProgram() { return EnvOr("NORVANE_PPPD", "/usr/sbin/pppd"); }

namespace {

// Dial-up is there when pppd is installed. A pppd this user may not run (not in its group) stays
// available, so that a dial names the real cause ("Cannot run pppd: Permission denied").
bool PppdInstalled() {
    struct stat st {};
    return ::stat(PppdProgram().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void TmsTimeCounter::Start() {
    // Limit is in seconds. The steady clock keeps the deadline in place when the system time is
    // changed.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(Limit);
    running_ = true;
}

bool TmsTimeCounter::TimedOut() const { return running_ && std::chrono::steady_clock::now() >= deadline_; }

// rasAvailable_ has to be known before GetEntries() runs, which lists nothing without it. Finding
// no pppd is not an error yet; RequireRas() raises when an operation needs it.
TYQRas::TYQRas() : rasAvailable_(PppdInstalled()) {
    counter_.Limit = TimeOut;
    GetEntries();
}

void TYQRas::RequireRas() const {
    if (!rasAvailable_) throw EmsRASError(0, "Cannot load rasapi32.dll");
}

// Stops a dial still in progress, which can take some five seconds. A finished connection stays
// up, because Finish() has already cleared child_. Exceptions end here, since one leaving a
// destructor would terminate the program.
TYQRas::~TYQRas() {
    try {
        StopChild();
    } catch (...) {
    }
}

std::string TYQRas::StateText(int state) {
    static const std::map<int, const char*> texts = {
        {0, "Open port"}, {1, "Port opened"}, {2, "Connect device"}, {3, "Device connected"},
        {4, "All devices connected"}, {5, "Authenticate"}, {6, "AuthNotify"}, {7, "AuthRetry"},
        {8, "AuthCallback"}, {9, "AuthChangePassword"}, {10, "AuthProject"}, {11, "AuthLinkSpeed"},
        {12, "AuthAck"}, {13, "ReAuthenticate"}, {14, "Authenticated"}, {15, "PrepareForCallback"},
        {16, "WaitForModemReset"}, {17, "WaitForCallback"}, {18, "Projected"}, {19, "StartAuthentication"},
        {20, "CallbackComplete"}, {21, "LogonNetwork"}, {4096, "Interactive"}, {4097, "Retry authentication"},
        {4098, "CallbackSetByCaller"}, {4099, "Password expired"}, {8192, "CONNECTED"}, {8193, "DISCONNECTED"},
    };
    const auto it = texts.find(state);
    return it != texts.end() ? it->second : std::string();
}

// Reads the peers folder afresh and returns a reference to the member list, so the next call
// changes what an earlier caller still holds. Names starting with a dot and anything but regular
// files are left out.
const std::vector<std::string>& TYQRas::GetEntries() {
    entries_.clear();
    if (!rasAvailable_) return entries_;
    std::error_code ec;
    // With the error code, a folder that is missing or cannot be opened gives an empty range
    // instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(PppPeersFolder(), ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (!name.empty() && name[0] != '.') entries_.push_back(name);
    }
    std::sort(entries_.begin(), entries_.end());
    return entries_;
}

void TYQRas::SetService(const std::string& name) {
    // Clearing the service is allowed at any time, also while connected.
    if (name.empty()) {
        service_.clear();
        return;
    }
    if (!HasEntries()) throw ERasError("TYQRas component was unable to detect\rRAS on your system.");
    if (connected_) throw ERasError("This property can be set only before\restablishing the connection");
    // The list is read again, so an entry added since the last look is found. Only a name from
    // that list is accepted, which matters because service_ becomes part of file names and of the
    // pppd command line.
    GetEntries();
    if (std::find(entries_.begin(), entries_.end(), name) == entries_.end()) {
        // A wrong name also drops the service chosen before, so a later Dial() does not use the
        // old one.
        service_.clear();
        throw ERasError("Invalid service name");
    }
    service_ = name;
}

std::vector<TRasConnection> TYQRas::ActiveConnections() {
    std::vector<TRasConnection> list;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(PppRunFolder(), ec)) {
        const std::string name = e.path().filename().string();
        // For "ppp-office.pid", 14 characters, the entry is the 6 characters from position 4. A
        // name of 8 characters, "ppp-.pid", would have an empty entry and is skipped, as is
        // "ppp0.pid", which lacks the dash.
        if (name.size() <= 8 || name.rfind("ppp-", 0) != 0 || name.substr(name.size() - 4) != ".pid") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string text(4096, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        pid_t pid = -1;
        std::string interface;
        // A stale file, left by a pppd that is gone or whose pid now belongs to a later process,
        // is passed over.
        if (!ParsePppPidFile(text, pid, interface) || !PidFileProcessAlive(pid, e.path().string())) continue;
        list.push_back({name.substr(4, name.size() - 8), pid, interface});
    }
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Entry < b.Entry; });
    return list;
}

// Looks for a running connection to adopt and stores its pid in handle_. The chosen service comes
// first; unless ForceService is set, any listed connection whose interface has an IPv4 address
// will do after that. handle_ is left alone when nothing is found.
bool TYQRas::FindConnection() {
    RequireRas();
    const auto list = ActiveConnections();
    // A pppd that has not yet named its interface is still dialling: not a connection to adopt.
    for (const auto& c : list) {
        if (c.Entry == service_ && c.Handle != handle_ && !c.Interface.empty()) {
            handle_ = c.Handle;
            return true;
        }
    }
    if (!ForceService) {
        for (const auto& c : list) {
            if (HasIPv4(c.Interface)) {
                handle_ = c.Handle;
                return true;
            }
        }
    }
    return false;
}

// Returns the pid for the entry, or -1. Unlike FindConnection() it also counts a pppd that has no
// interface yet, which is how Dial() notices that the entry is already being dialled.
pid_t TYQRas::ConnectionByName(const std::string& name) {
    RequireRas();
    for (const auto& c : ActiveConnections())
        if (c.Entry == name) return c.Handle;
    return -1;
}

void TYQRas::Notify(const TRASNotifyEvent& event, int state, int error) {
    if (event) event(*this, state, error, StateText(state));
}

// Adopts a running connection or starts a new one. With Synchronous set it blocks, sends no events
// for the new dial and raises on a time-out or stop. Otherwise events are sent; with wait it polls
// to the end, and without it the caller has to keep calling Poll(), as nothing else notices the
// end of the child. The result is 0 or a RAS code, and a 0 without wait only means that dialling
// has begun.
int TYQRas::Dial(bool wait) {
    RequireRas();
    // No service chosen counts as connected, with nothing dialled.
    if (service_.empty() || FindConnection()) {
        connected_ = true;
        // Marks the connection as not ours, so HangUp() without a name leaves an adopted one
        // running.
        dialled_ = false;
        Notify(OnFinished, kRasConnected, 0);
        return 0;
    }
    dialled_ = true;
    handle_ = -1;
    connected_ = false;
    timedOut_ = false;
    lastError_ = 0;
    lastState_ = 0;
    if (ConnectionByName(service_) != -1) {
        // Another pppd of this entry is still dialling.
        lastError_ = kRasAlreadyDialling;
        lastState_ = kRasDisconnected;
        return lastError_;
    }
    StartPppd();
    // Stays 0 until Finish() learns the pid of the detached pppd. HangUp() without a name wants a
    // value above 0, so until then it answers kRasNoConnection.
    handle_ = 0;
    counter_.Limit = TimeOut;
    counter_.Start();
    if (Synchronous) {
        while (Dialling()) {
            int status = 0;
            const pid_t r = ::waitpid(child_, &status, WNOHANG);
            // The call returns 0 while the child still runs. An error other than EINTR means there
            // is no child left to wait for, so its status is lost and kUnknownExit stands in,
            // which ends as code 1001.
            if (r == child_ || (r < 0 && errno != EINTR)) {
                counter_.Stop();
                Finish(r == child_ ? status : kUnknownExit);
                break;
            }
            if (counter_.TimedOut() || (Stopped && Stopped())) {
                // The deadline is asked about again, so when the time is up and a stop is wanted
                // as well, the result is a time-out.
                const bool stopped = !counter_.TimedOut();
                counter_.Stop();
                StopChild();
                timedOut_ = !stopped;
                throw EmsRASError(0, stopped ? "Dialling stopped" : "Operation timed out");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lastError_;
    }
    Notify(OnStatusChange, 0, 0);
    if (!wait) return 0;
    while (Dialling()) {
        Poll();
        // Asked again after Poll(), so that a finished dial returns without one more sleep.
        if (Dialling()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lastError_;
}

// One step of a dial in progress, to be called repeatedly; it does nothing when none is running.
// At the end of the child it records the result and sends OnFinished. A time-out sends OnFinished
// too and then raises.
void TYQRas::Poll() {
    if (!Dialling()) return;
    int status = 0;
    const pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r == child_ || (r < 0 && errno != EINTR)) {
        counter_.Stop();
        Finish(r == child_ ? status : kUnknownExit);
        if (lastError_ != 0) HangUp(std::string(), true);
        // Comes after Finish(), so the handler already sees the final state and error.
        Notify(OnFinished, lastState_, lastError_);
        return;
    }
    if (counter_.TimedOut()) {
        counter_.Stop();
        StopChild();
        timedOut_ = true;
        lastState_ = kRasDisconnected;
        Notify(OnFinished, lastState_, lastError_);
        // Raised last, once the child is stopped and the handler has run. lastError_ is not set on
        // this path; timedOut_ and the exception carry the cause.
        throw EmsRASError(0, "Operation timed out");
    }
}

void TYQRas::StartPppd() {
    TDialParams params = ReadDialParams(service_);
    // Values set by the caller go before saved ones. Saving happens only when a password is given,
    // so a user name on its own serves this dial and is not stored.
    if (!UserName.empty()) params.User = UserName;
    if (!Password.empty()) {
        params.Password = Password;
        TDialParams stored = params;
        // Clears the copy for the file only; params keeps the password for the dial that follows.
        if (RemovePassword) stored.Password.clear();
        WriteDialParams(service_, stored);
    }
    // The secrets go to pppd in a file only we can read; its command line is public.
    std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-ppp-XXXXXX").string();
    // Creates the file under a name that did not exist and writes that name back into tmpl in
    // place of the X characters.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw EmsRASError(0, "Cannot create the pppd options file: " + std::string(std::strerror(errno)));
    ::fchmod(fd, 0600);
    std::string text;
    if (!params.User.empty()) text += "user " + PppQuoted(params.User) + "\n";
    if (!params.Password.empty()) text += "password " + PppQuoted(params.Password) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // Remembered in a member because pppd reads the file after it has been started. It has to last
    // until the child ends, when Finish() or StopChild() removes it.
    optionsFile_ = tmpl;
    if (!written) {
        std::remove(optionsFile_.c_str());
        optionsFile_.clear();
        throw EmsRASError(0, "Cannot write the pppd options file");
    }
    const std::string program = PppdProgram();
    // "call" makes pppd read the entry's peers file. "linkname" gives the pid file the name
    // ppp-<entry>.pid that ActiveConnections() looks for. "updetach" keeps the child in the
    // foreground until the link is up, so its exit with 0 means connected.
    std::vector<std::string> args = {program, "call", service_, "linkname", service_, "updetach", "file", optionsFile_};
    std::vector<char*> argv;
    // These are pointers into the strings of args, which therefore must not change or go away
    // before the spawn. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so rc goes into the message and not errno.
    if (rc != 0) {
        std::remove(optionsFile_.c_str());
        optionsFile_.clear();
        throw EmsRASError(0, "Cannot run pppd: " + std::string(std::strerror(rc)));
    }
    // Set only after a successful start, so a failed one leaves no process to wait for or stop.
    child_ = pid;
}

// Takes the raw wait status of the child and settles the outcome. The child is reaped by now, so
// its pid is forgotten first; a later kill could hit a stranger. An exit with 8 gives kRasNoAnswer
// and the disconnected state.
void TYQRas::Finish(int status) {
    child_ = -1;
    if (!optionsFile_.empty()) std::remove(optionsFile_.c_str());
    optionsFile_.clear();
    int code = 1;
    if (WIFEXITED(status)) code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) code = 5;
    lastError_ = PppdExitToRasCode(code);
    if (lastError_ == 0) {
        connected_ = true;
        lastState_ = kRasConnected;
        // The child that exited is not the process that holds the link: pppd has detached under a
        // new pid, which is read from its pid file. If none is found, handle_ is 0 and HangUp()
        // needs the entry's name.
        const pid_t pid = ConnectionByName(service_);
        handle_ = pid > 0 ? pid : 0;
    } else {
        lastState_ = kRasDisconnected;
        handle_ = -1;
    }
}

// Ends a dial in progress: first SIGTERM, then up to 500 waits of 10 ms, about five seconds, then
// SIGKILL. It removes the options file even when there is no child. connected_ and the last state
// are left to the caller.
void TYQRas::StopChild() {
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(child_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A child reaped in the loop makes this call return -1, so SIGKILL goes only to one that
        // is still running.
        if (::waitpid(child_, &status, WNOHANG) == 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, &status, 0);
        }
        child_ = -1;
        // A pppd that detached already keeps running under its pid file.
        const pid_t daemon = ConnectionByName(service_);
        // The link may have come up just before the stop; without this signal it would outlive the
        // dial that was given up.
        if (daemon > 0) ::kill(daemon, SIGTERM);
    }
    if (!optionsFile_.empty()) std::remove(optionsFile_.c_str());
    optionsFile_.clear();
}

// Ends the connection of the named entry, whoever started it, or with an empty name the one this
// object dialled. Returns 0, kRasNoConnection or kRasAccessDenied.
int TYQRas::HangUp(const std::string& name, bool wait) {
    RequireRas();
    pid_t handle = -1;
    bool own = false;
    if (!name.empty()) {
        handle = ConnectionByName(name);
        // Naming the entry this object holds counts as hanging up its own connection, so its state
        // is reset below.
        own = handle > 0 && handle == handle_;
    } else if (HasEntries() && dialled_ && handle_ > 0) {
        handle = handle_;
        own = true;
    }
    if (handle <= 0) return kRasNoConnection;
    // A process that ended meanwhile is hung up already.
    if (::kill(handle, SIGTERM) != 0 && errno == EPERM) return kRasAccessDenied;
    if (wait) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(TimeOut);
        // A zombie ends the wait as well. After TimeOut seconds the wait is given up and the
        // result is still 0.
        while (ProcessAlive(handle) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Hanging up another entry must not touch the state of the connection held here.
    if (own) {
        connected_ = false;
        handle_ = -1;
    }
    return 0;
}

}  // namespace nv

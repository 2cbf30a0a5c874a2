#pragma once
// Dial-up connections through pppd. The phone-book entries are the peer files of /etc/ppp/peers (in name
// order); a dial runs "pppd call <entry> linkname <entry> updetach", whose exit status is the result, and a
// connection leaves pppd running, known by its pid file ppp-<entry>.pid in the run folder. The user name and
// password reach pppd through a temporary 0600 options file, never its command line, which every local user
// can read. $NORVANE_PPP_PEERS, $NORVANE_PPPD and $NORVANE_PPP_RUN replace the peers folder, the program and
// the run folder (tests use them with a stand-in pppd). Without pppd installed dial-up is unavailable: no
// entries, and every operation that needs it raises "Cannot load rasapi32.dll".
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

class ERasError : public Exception {
public:
    using Exception::Exception;
};

// A dial-up failure with its RAS code; the message is RasErrorText of the code unless given.
class EmsRASError : public Exception {
public:
    explicit EmsRASError(int code);
    EmsRASError(int code, const std::string& message) : Exception(message), ErrorCode(code) {}
    explicit EmsRASError(const std::string& message) : Exception(message) {}
    int ErrorCode = 0;
};

// Codes the callers act on.
inline constexpr int kRasAccessDenied = 5;
inline constexpr int kRasNoConnection = 6;
inline constexpr int kRasNoAnswer = 678;
inline constexpr int kRasAuthFailed = 691;
inline constexpr int kRasAlreadyDialling = 756;
inline constexpr int kRasPortUnavailable = 797;
inline constexpr int kRasConnected = 8192;
inline constexpr int kRasDisconnected = 8193;

// Our short text for the codes dialling gives (pppd's meaning for 1000 + its exit status); any other code
// is "RAS error no " + code.
std::string RasErrorText(int code);
// pppd's exit status as a RAS code.
int PppdExitToRasCode(int status);

// A pppd pid file: the process number on the first line, the interface (once pppd has one) on the second.
// False when the first line is no process number.
bool ParsePppPidFile(const std::string& text, pid_t& pid, std::string& interface);

// The folders and program, from the environment or the system's defaults.
std::string PppPeersFolder();
std::string PppRunFolder();
std::string PppdProgram();

// A deadline in whole seconds: the dial's time-out.
class TmsTimeCounter {
public:
    int Limit = 60;  // seconds
    void Start();
    void Stop() { running_ = false; }
    bool TimedOut() const;

private:
    std::chrono::steady_clock::time_point deadline_{};
    bool running_ = false;
};

class TYQRas;
using TRASNotifyEvent = std::function<void(TYQRas& sender, int state, int errorCode, const std::string& text)>;

// One running pppd of an entry.
struct TRasConnection {
    std::string Entry;
    pid_t Handle = -1;
    std::string Interface;  // empty while pppd is still dialling
};

class TYQRas {
public:
    TYQRas();
    ~TYQRas();  // a dial still running is stopped (its pppd gets SIGTERM)
    TYQRas(const TYQRas&) = delete;
    TYQRas& operator=(const TYQRas&) = delete;

    const std::string& Service() const { return service_; }
    void SetService(const std::string& name);
    bool ForceService = true;
    std::string Password;
    bool RemovePassword = true;
    int TimeOut = 120;  // seconds
    std::string UserName;
    bool Synchronous = false;
    TRASNotifyEvent OnStatusChange;
    TRASNotifyEvent OnFinished;
    // Polled by a synchronous dial: true stops it (the program is closing).
    std::function<bool()> Stopped;

    const std::vector<std::string>& GetEntries();
    bool HasEntries() const { return !entries_.empty(); }
    // False when pppd is not installed.
    bool RasAvailable() const { return rasAvailable_; }
    bool FindConnection();
    pid_t ConnectionByName(const std::string& name);
    int Dial(bool wait);
    int HangUp(const std::string& name, bool wait);
    // A dial started without waiting: checks whether pppd has finished (then OnFinished) or ran past
    // TimeOut (pppd is stopped, OnFinished, then "Operation timed out" is raised).
    void Poll();
    bool Dialling() const { return child_ > 0; }

    bool Connected() const { return connected_; }
    pid_t Handle() const { return handle_; }
    int LastError() const { return lastError_; }
    static std::string StateText(int state);

    // The running pppd processes (pid files with a live process), in name order.
    static std::vector<TRasConnection> ActiveConnections();

private:
    void StartPppd();
    void Finish(int status);
    void StopChild();
    void Notify(const TRASNotifyEvent& event, int state, int error);
    void RequireRas() const;

    bool rasAvailable_ = false;
    std::string service_;
    std::vector<std::string> entries_;
    pid_t handle_ = -1;
    bool connected_ = false;
    bool dialled_ = false;
    bool timedOut_ = false;
    int lastError_ = 0;
    int lastState_ = 0;
    TmsTimeCounter counter_;
    pid_t child_ = -1;
    std::string optionsFile_;
};

}  // namespace nv

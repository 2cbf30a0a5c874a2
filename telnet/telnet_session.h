#pragma once
// One telnet connection of the relay: it asks for a user name and a password, logs that operator into
// the monitor's remote control over a connection of its own, then sends every typed line as a request
// and prints the reply. It runs in a thread of its own; only the connection counters are shared, and
// they change in the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/blocking_socket.h"
#include "engine/net/rci_client.h"
#include "telnet/login_room.h"
#include "telnet/source_penalties.h"
#include "telnet/telnet_line.h"

namespace nv {

class TWorkerGroup;

// Where the monitor's remote control is: [RCI] Address, Port and Timeout (seconds) of velmora.ini.
struct TRciTarget {
    static constexpr int kDefaultTimeout = 10;
    std::string Address = "127.0.0.1";
    int Port = 1054;
    int Timeout = kDefaultTimeout;
    // The time-out in milliseconds, kept inside what an int holds. A time-out below one second is the
    // default: the socket calls would take 0 as "no limit", and a silent monitor would hold the session.
    int TimeoutMs() const;
};

// What bounds the sessions of a server ([Telnet] MaxClients, LoginTimeout, IdleTimeout of velmora.ini):
// every connection costs a thread and two sockets, so neither their number nor their life is open-ended.
struct TTelnetLimits {
    // Operators logged in at once; a connection past them is told the server is busy. Connections that
    // have not logged in do not count: they have bounds of their own (below), so that they cannot lock
    // the operators out.
    int MaxClients = 32;
    int LoginTimeout = 20;  // seconds to give the user name and the password
    // Seconds without a command once logged in; no longer than the remote control's own inactivity
    // time-out (300 seconds by default), which would otherwise end the session first.
    int IdleTimeout = 300;
};

// Whether an IPv4 address (host byte order) is one of this computer's own: loopback (127.0.0.0/8) or an
// address of one of its network interfaces, as the calling thread's network namespace has them now.
bool IsAddressOfThisComputer(uint32_t address);

// The line a connection past MaxClients gets before it is closed.
inline constexpr const char* kTelnetBusyText = "Server is busy. Try again later.";
// The lines a session ends with when its time runs out.
inline constexpr const char* kTelnetLoginTimeoutText = "Login time-out";
inline constexpr const char* kTelnetIdleTimeoutText = "Idle time-out";

// Logins into the remote control begun at once. Every one comes from this computer's address, where the
// remote control keeps a few connections not logged in per address and closes the oldest for a newcomer:
// a burst of logins that failed on purpose must not close the one of an operator. The rest wait their
// turn, those from penalised sources last.
inline constexpr int kTelnetMaxRciLogins = 3;
// A login's turn ends with its reply, or this long after its message went out: by then the remote control
// has checked it, and a refused login waits out its delay there, no longer among those not logged in.
inline constexpr std::chrono::milliseconds kTelnetRciLoginTurn{100};
// A wrong password is answered no sooner than this after it came, as login programs do: guessing costs
// each guesser time, and the sessions it holds meanwhile are bounded.
inline constexpr std::chrono::milliseconds kTelnetWrongPasswordDelay{2000};

// Turns to begin a login into the remote control, at most kTelnetMaxRciLogins at once; the lowest penalty
// first, then the earliest to ask.
class TRciLoginGate {
public:
    // Waits for a turn; false when stopped() holds first (looked at every few milliseconds).
    bool Enter(int penalty, const std::function<bool()>& stopped);
    void Leave();
    int Inside() const;

private:
    struct TWaiter {
        int Penalty;
        uint64_t Ticket;
    };
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<TWaiter> waiters_;
    uint64_t tickets_ = 0;
    int inside_ = 0;
};

// What the sessions of one server share: the target the main thread last applied, the counters' steps
// (run in the main thread) and the worker group the session threads belong to.
class TTelnetContext {
public:
    std::function<void()> SessionStarted;  // main thread: active and served counters + 1
    std::function<void()> SessionEnded;    // main thread: active counter - 1
    TWorkerGroup* Group = nullptr;         // outlives every session of the context
    // The addresses whose connections ended without a login through their own doing: a session penalises
    // its address when its login time runs out or its password is wrong, and a login clears it. Any thread.
    TSourcePenalties Penalties;
    TRciLoginGate LoginGate;

    TRciTarget Target() const;
    void SetTarget(TRciTarget target);
    TTelnetLimits Limits() const;
    void SetLimits(TTelnetLimits limits);

    // The places of logged-in operators: one is taken when the remote control has let a session's operator
    // in (false when maxClients are taken) and given back when the session ends.
    bool TakeLoginPlace(int maxClients);
    void ReleaseLoginPlace();
    int LoginPlacesTaken() const { return loginPlaces_; }

private:
    std::atomic<int> loginPlaces_{0};
    mutable std::mutex lock_;
    TRciTarget target_;
    TTelnetLimits limits_;
};

class TTelnetThread {
public:
    // Takes over the connected telnet socket.
    TTelnetThread(int telnetFd, std::shared_ptr<TTelnetContext> context);
    ~TTelnetThread();
    TTelnetThread(const TTelnetThread&) = delete;
    TTelnetThread& operator=(const TTelnetThread&) = delete;

    // The session from start to end, in its own thread.
    void ClientExecute();
    // Any thread: ends the session by shutting both of its connections down.
    void Shutdown();
    // Any thread: ends a session not logged in that gives way to a new connection, telling its client
    // that the server is busy first.
    void GiveWay();

    // Handles input: with no line, what the telnet connection holds (every whole line in turn); with a
    // line, that line. False once the telnet connection is to be closed.
    bool HandleTelnetLine(const std::string* line = nullptr);

    // Not logged in, not logging in and not ending: a connection that may give way to a new one.
    bool Pending() const { return !loggingIn_ && !placeTaken_ && !stopping_; }
    // Has given its user name; and how long ago, as of now.
    bool Named() const { return named_; }
    // Any thread: how many of the login's two lines (user name, password) have come, read or waiting to
    // be read: 0, 1 or 2. With both come the session logs in at once, whatever the client does next.
    int LoginLinesGiven();
    std::chrono::milliseconds SinceNamed(std::chrono::steady_clock::time_point now) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) -
               std::chrono::milliseconds(namedAtMs_.load());
    }
    // How long ago "User name: " was sent; negative while it has not been.
    std::chrono::milliseconds SinceAsked(std::chrono::steady_clock::time_point now) const;
    // How long after "User name: " the name came: with a name that has come but not been read yet, as
    // of now; 0 for a name that came before it was asked for.
    std::chrono::milliseconds NameTook(std::chrono::steady_clock::time_point now) const;

    uint8_t State = 0;  // 0 waiting for the user name, 1 for the password, 2 logged in
    std::string PeerAddress;  // dotted, set by the server before the session starts
    uint32_t PeerIp = 0;      // the same, in host byte order (0, no address of this computer, until set)
    uint64_t ConnectOrder = 0;  // the server's count of connections when this one came

private:
    // The user name has been given (its line has come): from now on, at the first time only.
    void MarkNamed();
    void SessionStarted();
    void SessionEnded();
    void HandleLine(const std::string& line);
    void Login();
    // A wrong password: the address is penalised, and the reply waits until kTelnetWrongPasswordDelay has
    // passed since the password came (less when the session is stopped or the client leaves).
    void RefuseWrongPassword(const std::string& text, std::chrono::steady_clock::time_point passwordCame);
    void Command(const std::string& line);
    // Prints every message of the remote control read already and not an answer: its notices ("303",
    // "701"), also one that came behind an answer. False when the session is to end: a frame too long for
    // a message, whose reason is printed, has ended the remote control's connection.
    bool PrintNotices();
    // Sends text to the client as data (TelnetDataBytes).
    void Send(const std::string& text);
    // Sends bytes as they are: the relay's own telnet commands, and data already made TelnetDataBytes.
    void SendRaw(const std::string& bytes);
    // Milliseconds left before the session's time runs out: to give the name and password before the
    // login, without a command after it.
    int MsLeft() const;
    void CloseTelnet();
    void CloseRci();

    std::shared_ptr<TTelnetContext> context_;
    TWorkerGroup* group_;  // the group of the server opening that accepted the connection
    std::mutex lock_;  // the two descriptors as Shutdown sees them
    int telnetFd_;
    int rciFdForStop_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> placeTaken_{false};
    std::atomic<bool> loggingIn_{false};  // its login has begun: no longer among those not logged in
    std::atomic<bool> named_{false};
    std::atomic<int64_t> namedAtMs_{0};  // the steady clock's milliseconds when named
    std::atomic<int64_t> askedAtMs_{0};  // the same when "User name: " was sent; 0 until then
    bool open_ = true;
    // Fed, and its whole lines counted, under lock_: LoginLinesGiven reads ahead with a copy of it.
    TTelnetLineReader reader_;
    int linesRead_ = 0;  // whole lines taken from the connection, counted up to 2
    std::string userName_;
    std::string password_;
    TRciSocket RciSocket;  // the remote control's connection, read as a stream
    std::string SessionKey;
    TTelnetLimits limits_;  // taken when the session starts
    std::chrono::steady_clock::time_point loginBy_;
    std::chrono::steady_clock::time_point lastCommand_;
};

}  // namespace nv

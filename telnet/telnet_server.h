#pragma once
// The relay's telnet server: a listening socket, a thread that accepts connections and one session
// thread per connection. At most MaxClients operators are logged in; a connection past them is told
// that the server is busy and closed. Connections not logged in are bounded per peer address, per network
// and in all: past a bound one that is overdue at its prompt gives way, or one from a busier or penalised
// source (login_room.h); when none can, the new connection waits for a place, accepted but not yet
// served, with the others that wait, and is offered one in turn. Opened and closed in the main thread;
// closing ends every session.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "telnet/telnet_session.h"

namespace nv {

class TWorkerGroup;

// Sessions that may run beside the operators logged in: those waiting for a login and as many again that
// gave way and are ending. Past MaxClients and these the server takes no new connection until one ends.
inline constexpr std::size_t kTelnetMaxSessionsBesideOperators = 2 * kTelnetMaxPending;

class TTelnetServer {
public:
    // started and ended run in the main thread (by Synchronize) when a session begins and ends.
    TTelnetServer(std::function<void()> started, std::function<void()> ended);
    ~TTelnetServer();
    TTelnetServer(const TTelnetServer&) = delete;
    TTelnetServer& operator=(const TTelnetServer&) = delete;

    // The remote control that sessions log into from now on.
    void SetRciTarget(TRciTarget target);
    TRciTarget RciTarget() const;
    // The bounds of the sessions accepted from now on.
    void SetLimits(TTelnetLimits limits);
    TTelnetLimits Limits() const;

    // The IPv4 address the next Open listens on; empty (the default) for every address of the computer.
    void SetListenAddress(std::string address) { listenAddress_ = std::move(address); }
    // Listens on the port (of the listen address); throws nv::Exception with the system's reason when
    // the port cannot be had. An open server is closed first.
    void Open(int port);
    // Stops accepting, ends every session and waits for their threads (at most the deadline).
    void Close(std::chrono::milliseconds deadline = std::chrono::milliseconds(3000));
    bool Active() const { return listenFd_ >= 0; }
    // The port asked for at the last Open (what Open was given, also when it failed).
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }

private:
    // The sessions running; shared with their threads, which may outlive a server closed with a deadline.
    struct TSessionList {
        std::mutex lock;
        std::vector<std::shared_ptr<TTelnetThread>> items;
        void Forget(const TTelnetThread* session);
        std::size_t Count();
        // Under lock: the connections not logged in as the room's choice sees them, with their sessions.
        std::vector<TWaitingConnection> Waiting(const TSourcePenalties& penalties, std::vector<TTelnetThread*>* sessions);
    };

    // A connection accepted that waits for a place: its socket and where it comes from.
    struct TNewcomer {
        int Fd = -1;
        uint32_t Ip = 0;  // host byte order
        std::string Dotted;
    };

    void AcceptLoop(int listenFd);
    // Offers places to the newcomers waiting, in their turn; starts a session for each that gets one while
    // fewer than most sessions run.
    void PlaceNewcomers(std::size_t most);
    // Starts the session of a newcomer that has a place (under the session list's lock); null when its
    // thread could not start.
    TTelnetThread* StartSession(const TNewcomer& newcomer);
    // Tells a connection past MaxClients that the server is busy and closes it.
    static void TurnAway(int fd);

    std::shared_ptr<TTelnetContext> context_;
    std::unique_ptr<TWorkerGroup> group_;
    std::shared_ptr<TSessionList> sessions_ = std::make_shared<TSessionList>();
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    uint64_t connections_ = 0;  // accepted so far (the accepting thread's own)
    std::vector<TNewcomer> newcomers_;  // waiting for a place, earliest first (the accepting thread's own)
    int listenFd_ = -1;
    int port_ = 23;
    std::string listenAddress_;
};

}  // namespace nv

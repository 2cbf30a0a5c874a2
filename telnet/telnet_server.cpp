#include "telnet/telnet_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"
#include "engine/cycle/synchronize.h"
#include "telnet/telnet_line.h"

namespace nv {

TTelnetServer::TTelnetServer(std::function<void()> started, std::function<void()> ended)
    : context_(std::make_shared<TTelnetContext>()) {
    context_->SessionStarted = std::move(started);
    context_->SessionEnded = std::move(ended);
}

TTelnetServer::~TTelnetServer() { Close(); }

void TTelnetServer::SetRciTarget(TRciTarget target) { context_->SetTarget(std::move(target)); }
void TTelnetServer::SetLimits(TTelnetLimits limits) { context_->SetLimits(limits); }
TTelnetLimits TTelnetServer::Limits() const { return context_->Limits(); }
TRciTarget TTelnetServer::RciTarget() const { return context_->Target(); }

void TTelnetServer::Open(int port) {
    Close();
    port_ = port;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Exception(SystemErrorText(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    const bool addressOk = listenAddress_.empty() || ::inet_pton(AF_INET, listenAddress_.c_str(), &sa.sin_addr) == 1;
    if (port < 1 || port > 65535 || !addressOk || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int err = port < 1 || port > 65535 || !addressOk ? EINVAL : errno;
        ::close(fd);
        throw Exception(SystemErrorText(err));
    }
    // The accepting thread waits in poll(), so that newcomers waiting for a place are offered one as time
    // passes; accept() then never blocks.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A fresh group per opening: a closed group refuses new threads.
    group_ = std::make_unique<TWorkerGroup>();
    context_->Group = group_.get();
    stopping_ = false;
    listenFd_ = fd;
    acceptThread_ = std::thread([this, fd] { AcceptLoop(fd); });
}

void TTelnetServer::AcceptLoop(int listenFd) {
    while (!stopping_) {
        // A session that gave way ends in a moment, yet renewals as quick as the network carries them could
        // start threads faster than those end: no connection is taken while the sessions running fill
        // every place an operator, a waiting connection or an ending one may hold. Those waiting to be
        // taken wait in the listening socket's queue, in the order they came.
        const std::size_t most =
            static_cast<std::size_t>(std::max(context_->Limits().MaxClients, 1)) + kTelnetMaxSessionsBesideOperators;
        PlaceNewcomers(most);
        if (sessions_->Count() >= most) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Newcomers that wait are offered places again as the connections holding them fall due.
        pollfd p{listenFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, newcomers_.empty() ? 100 : 10);
        if (stopping_) break;
        if (ready <= 0) continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO || errno == EAGAIN) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory for now: try again shortly rather than spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            break;
        }
        // MaxClients counts the operators logged in; connections not logged in make room for a new one.
        if (context_->LoginPlacesTaken() >= std::max(context_->Limits().MaxClients, 1)) {
            TurnAway(fd);
            continue;
        }
        char dotted[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
        newcomers_.push_back({fd, ntohl(peer.sin_addr.s_addr), dotted});
        std::vector<uint32_t> addresses;
        for (const TNewcomer& n : newcomers_) addresses.push_back(n.Ip);
        int away;
        {
            std::lock_guard<std::mutex> guard(sessions_->lock);
            away = NewcomerTurnedAway(sessions_->Waiting(context_->Penalties, nullptr), addresses);
        }
        if (away >= 0) {
            TurnAway(newcomers_[static_cast<std::size_t>(away)].Fd);
            newcomers_.erase(newcomers_.begin() + away);
        }
    }
    for (const TNewcomer& n : newcomers_) ::close(n.Fd);
    newcomers_.clear();
}

void TTelnetServer::PlaceNewcomers(std::size_t most) {
    if (newcomers_.empty()) return;
    // A newcomer whose client has given up meanwhile needs no place.
    std::erase_if(newcomers_, [](const TNewcomer& n) {
        char byte;
        if (::recv(n.Fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0) return false;
        ::close(n.Fd);
        return true;
    });
    const bool full = context_->LoginPlacesTaken() >= std::max(context_->Limits().MaxClients, 1);
    std::lock_guard<std::mutex> guard(sessions_->lock);
    // The room as it is now, kept up to date below as newcomers take places.
    std::vector<TTelnetThread*> sessions;
    std::vector<TWaitingConnection> waiting = sessions_->Waiting(context_->Penalties, &sessions);
    std::vector<uint32_t> addresses;
    for (const TNewcomer& n : newcomers_) addresses.push_back(n.Ip);
    std::vector<bool> gone(newcomers_.size(), false);
    for (const std::size_t i : NewcomerOrder(waiting, addresses)) {
        if (full) {
            TurnAway(newcomers_[i].Fd);
            gone[i] = true;
            continue;
        }
        if (sessions_->items.size() >= most) break;
        const TRoomChoice choice = ChooseLoginRoom(waiting, newcomers_[i].Ip);
        if (!choice.Admit) continue;
        // Told that the server is busy; its thread sees the connection end and forgets the session.
        // Giving way counts nothing against its address.
        if (choice.GiveWay >= 0) {
            sessions[static_cast<std::size_t>(choice.GiveWay)]->GiveWay();
            sessions.erase(sessions.begin() + choice.GiveWay);
            waiting.erase(waiting.begin() + choice.GiveWay);
        }
        TTelnetThread* started = StartSession(newcomers_[i]);
        gone[i] = true;
        if (!started) continue;
        TWaitingConnection w;
        w.Address = started->PeerIp;
        w.Order = started->ConnectOrder;
        sessions.push_back(started);
        waiting.push_back(w);
    }
    std::size_t k = 0;
    std::erase_if(newcomers_, [&](const TNewcomer&) { return gone[k++]; });
}

TTelnetThread* TTelnetServer::StartSession(const TNewcomer& newcomer) {
    auto session = std::make_shared<TTelnetThread>(newcomer.Fd, context_);
    session->PeerAddress = newcomer.Dotted;
    session->PeerIp = newcomer.Ip;
    session->ConnectOrder = ++connections_;
    sessions_->items.push_back(session);
    bool started = false;
    try {
        started = group_->Start([list = sessions_, session] {
            session->ClientExecute();
            list->Forget(session.get());
        });
    } catch (const std::exception&) {
        started = false;
    }
    // A thread that could not start costs only its own connection (the session's end closes it).
    if (!started) std::erase(sessions_->items, session);
    return started ? session.get() : nullptr;
}

void TTelnetServer::TurnAway(int fd) {
    // One line on a fresh connection fits its send buffer: the accepting thread never waits here.
    const std::string line = TelnetDataBytes(std::string(kTelnetBusyText) + "\r\n");
    (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

std::vector<TWaitingConnection> TTelnetServer::TSessionList::Waiting(const TSourcePenalties& penalties,
                                                                     std::vector<TTelnetThread*>* sessions) {
    std::vector<TWaitingConnection> waiting;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& s : items) {
        if (!s->Pending()) continue;
        if (sessions) sessions->push_back(s.get());
        // Lines that have come count before the session has read them: a connection that types its name
        // and stops must not rank as one whose name is still on its way while its thread starts, and one
        // whose password has come too is logging in, however slow its thread is to read it.
        const int lines = s->LoginLinesGiven();
        TWaitingConnection w;
        w.Address = s->PeerIp;
        w.Order = s->ConnectOrder;
        w.Named = lines >= 1;
        w.SinceNamed = s->Named() ? s->SinceNamed(now) : std::chrono::milliseconds(0);
        w.LoggingIn = lines >= 2;
        w.NameTook = lines >= 1 ? s->NameTook(now) : std::chrono::milliseconds(0);
        w.Penalty = penalties.Level(s->PeerIp, now);
        w.SinceAsked = s->SinceAsked(now);
        waiting.push_back(w);
    }
    return waiting;
}

std::size_t TTelnetServer::TSessionList::Count() {
    std::lock_guard<std::mutex> guard(lock);
    return items.size();
}

void TTelnetServer::TSessionList::Forget(const TTelnetThread* session) {
    std::lock_guard<std::mutex> guard(lock);
    items.erase(std::remove_if(items.begin(), items.end(), [session](const auto& s) { return s.get() == session; }),
                items.end());
}

void TTelnetServer::Close(std::chrono::milliseconds deadline) {
    if (listenFd_ < 0) return;
    stopping_ = true;
    // shutdown() wakes the poll() that waits on the socket.
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    {
        std::lock_guard<std::mutex> guard(sessions_->lock);
        for (const auto& s : sessions_->items) s->Shutdown();
    }
    if (!group_->StopAndJoin(deadline)) {
        // A session still inside a connect or a request sees its stop when that returns; its threads
        // keep the group, which must outlive them.
        (void)group_.release();
    }
    group_.reset();
    context_->Group = nullptr;
}

}  // namespace nv

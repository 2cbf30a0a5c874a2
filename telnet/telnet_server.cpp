#include "telnet/telnet_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/exceptions.h"
#include "core/base/system_helpers.h"
#include "engine/cycle/synchronize.h"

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
    // A fresh group per opening: a closed group refuses new threads.
    group_ = std::make_unique<TWorkerGroup>();
    context_->Group = group_.get();
    stopping_ = false;
    listenFd_ = fd;
    acceptThread_ = std::thread([this, fd] { AcceptLoop(fd); });
}

void TTelnetServer::AcceptLoop(int listenFd) {
    for (;;) {
        // A session that gave way ends in a moment, yet renewals as quick as the network carries them could
        // start threads faster than those end: no connection is taken while the sessions running fill
        // every place an operator, a waiting connection or an ending one may hold. Those waiting to be
        // taken wait in the listening socket's queue, in the order they came.
        const std::size_t most =
            static_cast<std::size_t>(std::max(context_->Limits().MaxClients, 1)) + kTelnetMaxSessionsBesideOperators;
        while (!stopping_ && sessions_->Count() >= most) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (stopping_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory for now: try again shortly rather than spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            return;
        }
        char dotted[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
        std::shared_ptr<TTelnetThread> session;
        // MaxClients counts the operators logged in; connections not logged in make room for a new one.
        if (context_->LoginPlacesTaken() < std::max(context_->Limits().MaxClients, 1)) {
            std::lock_guard<std::mutex> guard(sessions_->lock);
            const uint32_t ip = ntohl(peer.sin_addr.s_addr);
            if (sessions_->MakeRoom(ip, context_->Penalties)) {
                session = std::make_shared<TTelnetThread>(fd, context_);
                session->PeerAddress = dotted;
                session->PeerIp = ip;
                session->ConnectOrder = ++connections_;
                sessions_->items.push_back(session);
            }
        }
        if (!session) {
            TurnAway(fd);
            continue;
        }
        bool started = false;
        try {
            started = group_->Start([list = sessions_, session] {
                session->ClientExecute();
                list->Forget(session.get());
            });
        } catch (const std::exception&) {
            started = false;
        }
        // A thread that could not start costs only its own connection.
        if (!started) sessions_->Forget(session.get());
    }
}

void TTelnetServer::TurnAway(int fd) {
    // One line on a fresh connection fits its send buffer: the accepting thread never waits here.
    const std::string line = std::string(kTelnetBusyText) + "\r\n";
    (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

bool TTelnetServer::TSessionList::MakeRoom(uint32_t address, TSourcePenalties& penalties) {
    std::vector<TTelnetThread*> sessions;
    std::vector<TWaitingConnection> waiting;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& s : items) {
        if (!s->Pending()) continue;
        sessions.push_back(s.get());
        // Lines that have come count before the session has read them: a connection that types its name
        // and stops must not rank as one whose name is still on its way while its thread starts, and one
        // whose password has come too is logging in, however slow its thread is to read it.
        const int lines = s->LoginLinesGiven();
        waiting.push_back({s->PeerIp, s->ConnectOrder, lines >= 1,
                           s->Named() ? s->SinceNamed(now) : std::chrono::milliseconds(0), lines >= 2,
                           lines >= 1 ? s->NameTook(now) : std::chrono::milliseconds(0),
                           penalties.Level(s->PeerIp, now)});
    }
    const TRoomChoice choice = ChooseLoginRoom(waiting, address);
    if (choice.GiveWay >= 0) {
        TTelnetThread* leaving = sessions[static_cast<size_t>(choice.GiveWay)];
        // Its address gives way first for a while from now, before its renewal comes. Told that the
        // server is busy; its thread sees the connection end and forgets the session.
        penalties.ClosedBeforeLogin(leaving->PeerIp, now);
        leaving->GiveWay();
    }
    return choice.Admit;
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
    // shutdown() wakes the accept() that waits on the socket.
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

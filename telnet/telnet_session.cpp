#include "telnet/telnet_session.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "core/base/strings.h"
#include "engine/cycle/synchronize.h"
#include "engine/net/rci_client.h"

namespace nv {

bool IsAddressOfThisComputer(uint32_t address) {
    if ((address >> 24) == 127) return true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        found = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr) == address;
    }
    ::freeifaddrs(list);
    return found;
}

int TRciTarget::TimeoutMs() const { return (Timeout < 1 ? kDefaultTimeout : std::min(Timeout, INT_MAX / 1000)) * 1000; }

TRciTarget TTelnetContext::Target() const {
    std::lock_guard<std::mutex> guard(lock_);
    return target_;
}

void TTelnetContext::SetTarget(TRciTarget target) {
    std::lock_guard<std::mutex> guard(lock_);
    target_ = std::move(target);
}

TTelnetLimits TTelnetContext::Limits() const {
    std::lock_guard<std::mutex> guard(lock_);
    return limits_;
}

void TTelnetContext::SetLimits(TTelnetLimits limits) {
    std::lock_guard<std::mutex> guard(lock_);
    limits_ = limits;
}

bool TTelnetContext::TakeLoginPlace(int maxClients) {
    int taken = loginPlaces_.load();
    do {
        if (taken >= std::max(maxClients, 1)) return false;
    } while (!loginPlaces_.compare_exchange_weak(taken, taken + 1));
    return true;
}

void TTelnetContext::ReleaseLoginPlace() { --loginPlaces_; }

bool TRciLoginGate::Enter(int penalty, const std::function<bool()>& stopped) {
    std::unique_lock<std::mutex> guard(lock_);
    const TWaiter me{penalty, ++tickets_};
    waiters_.push_back(me);
    auto first = [&] {
        return std::none_of(waiters_.begin(), waiters_.end(), [&](const TWaiter& w) {
            return std::make_pair(w.Penalty, w.Ticket) < std::make_pair(me.Penalty, me.Ticket);
        });
    };
    for (;;) {
        const bool stop = stopped();
        if (stop || (inside_ < kTelnetMaxRciLogins && first())) {
            std::erase_if(waiters_, [&](const TWaiter& w) { return w.Ticket == me.Ticket; });
            if (!stop) ++inside_;
            changed_.notify_all();
            return !stop;
        }
        changed_.wait_for(guard, std::chrono::milliseconds(20));
    }
}

void TRciLoginGate::Leave() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        --inside_;
    }
    changed_.notify_all();
}

int TRciLoginGate::Inside() const {
    std::lock_guard<std::mutex> guard(lock_);
    return inside_;
}

TTelnetThread::TTelnetThread(int telnetFd, std::shared_ptr<TTelnetContext> context)
    : context_(std::move(context)), group_(context_->Group), telnetFd_(telnetFd), limits_(context_->Limits()) {
    // A client that stops reading cannot hold the thread in a send longer than it may stay idle.
    const timeval wait{std::max(limits_.IdleTimeout, 1), 0};
    ::setsockopt(telnetFd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

TTelnetThread::~TTelnetThread() {
    CloseRci();
    CloseTelnet();
}

void TTelnetThread::Shutdown() {
    stopping_ = true;
    std::lock_guard<std::mutex> guard(lock_);
    if (telnetFd_ >= 0) ::shutdown(telnetFd_, SHUT_RDWR);
    if (rciFdForStop_ >= 0) ::shutdown(rciFdForStop_, SHUT_RDWR);
}

void TTelnetThread::GiveWay() {
    // Under the lock: the session's thread cannot end and close the connection before the line is sent.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    if (telnetFd_ < 0) return;
    // One short line fits the send buffer of a connection not logged in: the caller never waits here.
    const std::string line = TelnetDataBytes(std::string("\r\n") + kTelnetBusyText + "\r\n");
    (void)!::send(telnetFd_, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(telnetFd_, SHUT_RDWR);
}

namespace {

int64_t SteadyMs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

void TTelnetThread::MarkNamed() {
    if (named_) return;
    namedAtMs_ = SteadyMs(std::chrono::steady_clock::now());
    named_ = true;
}

std::chrono::milliseconds TTelnetThread::SinceAsked(std::chrono::steady_clock::time_point now) const {
    const int64_t asked = askedAtMs_;
    return asked == 0 ? std::chrono::milliseconds(-1) : std::chrono::milliseconds(SteadyMs(now) - asked);
}

std::chrono::milliseconds TTelnetThread::NameTook(std::chrono::steady_clock::time_point now) const {
    const int64_t asked = askedAtMs_;
    if (asked == 0) return std::chrono::milliseconds(0);
    const int64_t came = named_ ? namedAtMs_.load() : SteadyMs(now);
    return std::chrono::milliseconds(std::max<int64_t>(came - asked, 0));
}

int TTelnetThread::LoginLinesGiven() {
    std::lock_guard<std::mutex> guard(lock_);
    int given = std::max(linesRead_, named_ ? 1 : 0);
    if (given >= 2 || telnetFd_ < 0) return given;
    // What waits in the socket is read ahead as the session will read it (telnet commands and all),
    // from where its reader stands.
    char buf[512];
    const ssize_t n = ::recv(telnetFd_, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return given;
    TTelnetLineReader ahead = reader_;
    std::vector<std::string> lines;
    ahead.Feed(buf, static_cast<std::size_t>(n), lines);
    return std::min(given + static_cast<int>(lines.size()), 2);
}

void TTelnetThread::CloseTelnet() {
    open_ = false;
    std::lock_guard<std::mutex> guard(lock_);
    if (telnetFd_ < 0) return;
    // Bytes left unread would make the close a reset, which may cost the client the last line it was
    // sent ("Server is busy", a time-out): they are read away first, a bounded amount.
    char buf[4096];
    for (int i = 0; i < 16 && ::recv(telnetFd_, buf, sizeof buf, MSG_DONTWAIT) > 0; ++i) {}
    ::close(telnetFd_);
    telnetFd_ = -1;
}

void TTelnetThread::CloseRci() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        rciFdForStop_ = -1;
    }
    RciSocket.Close();
}

void TTelnetThread::Send(const std::string& text) { SendRaw(TelnetDataBytes(text)); }

void TTelnetThread::SendRaw(const std::string& bytes) {
    std::size_t done = 0;
    while (open_ && done < bytes.size()) {
        const ssize_t n = ::send(telnetFd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The client is gone: the session ends at the next turn of its loop.
            open_ = false;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void TTelnetThread::SessionStarted() {
    if (group_ && context_->SessionStarted) group_->Synchronize(context_->SessionStarted);
    State = 0;
    loginBy_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(limits_.LoginTimeout, 1));
    askedAtMs_ = std::max<int64_t>(SteadyMs(std::chrono::steady_clock::now()), 1);
    Send("User name: ");
}

int TTelnetThread::MsLeft() const {
    const auto now = std::chrono::steady_clock::now();
    const auto end = State == 2 ? lastCommand_ + std::chrono::seconds(std::max(limits_.IdleTimeout, 1)) : loginBy_;
    if (end <= now) return 0;
    // Rounded up, so that the wait does not end a moment early and spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
}

void TTelnetThread::SessionEnded() {
    if (placeTaken_.exchange(false)) context_->ReleaseLoginPlace();
    if (group_ && context_->SessionEnded) group_->Synchronize(context_->SessionEnded);
    CloseRci();
}

void TTelnetThread::ClientExecute() {
    SessionStarted();
    while (open_ && !stopping_) {
        // A message read already (a notice that came behind an answer) is printed before any wait.
        if (State == 2 && RciSocket.MessageWaiting()) {
            if (!PrintNotices()) break;
            continue;
        }
        pollfd fds[2] = {{telnetFd_, POLLIN, 0}, {RciSocket.Handle(), POLLIN, 0}};
        // One wait for both: typed input, and a notice or the close of the remote control.
        const nfds_t count = State == 2 && RciSocket.IsOpen() ? 2 : 1;
        const int left = MsLeft();
        if (left == 0) {
            Send(std::string("\r\n") + (State == 2 ? kTelnetIdleTimeoutText : kTelnetLoginTimeoutText) + "\r\n");
            if (State != 2) context_->Penalties.ClosedBeforeLogin(PeerIp, std::chrono::steady_clock::now());
            break;
        }
        if (::poll(fds, count, left) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0 && !HandleTelnetLine()) break;
        if (count == 2 && fds[1].revents != 0 && open_) {
            // A command's exchange may have taken what woke the poll: what waits is read without waiting.
            // Whatever came before the remote control closed the connection is printed first.
            const bool alive = RciSocket.ReadWaiting();
            if (!PrintNotices() || !alive) break;
        }
    }
    CloseTelnet();
    SessionEnded();
}

bool TTelnetThread::PrintNotices() {
    // Unsolicited notices of the remote control ("303" inactivity, "701" disconnect), after which the
    // server closes the connection; the late answer of a command that timed out is skipped unprinted.
    std::string reply, error;
    while (RCITakeMessage(RciSocket, reply, error, SessionKey)) {
        if (RciSocket.Stream().TooLong()) {
            // A frame too long for a message: the stream goes no further, and neither does the session.
            Send("\r\n" + error + "\r\n");
            return false;
        }
        if (error.empty()) Send("\r\n" + Trim(TelnetShortReplyText(reply)) + "\r\n");
    }
    return true;
}

bool TTelnetThread::HandleTelnetLine(const std::string* line) {
    if (line) {
        HandleLine(*line);
        return open_;
    }
    char buf[4096];
    ssize_t n;
    std::vector<std::string> lines;
    std::vector<std::size_t> timingMarks;
    bool fits = true;
    {
        // Taken, split and counted in one step under the lock that LoginLinesGiven reads under: to the
        // server a line that has come is never, for a moment, neither waiting nor taken.
        std::lock_guard<std::mutex> guard(lock_);
        do {
            n = ::recv(telnetFd_, buf, sizeof buf, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            fits = reader_.Feed(buf, static_cast<std::size_t>(n), lines, &timingMarks);
            linesRead_ = std::min(linesRead_ + static_cast<int>(lines.size()), 2);
            if (State == 0 && !lines.empty()) MarkNamed();
        }
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    // Every whole line in turn, each a command of its own; a client's timing mark is answered where it
    // came, after the output of the lines before it (which the client has thrown away meanwhile).
    std::size_t mark = 0;
    for (std::size_t i = 0; open_ && !stopping_; ++i) {
        for (; mark < timingMarks.size() && timingMarks[mark] <= i; ++mark) SendRaw(kTelnetWillTimingMark);
        if (i == lines.size()) break;
        HandleLine(lines[i]);
    }
    return fits && open_;
}

void TTelnetThread::HandleLine(const std::string& line) {
    switch (State) {
        case 0:
            userName_ = CleanLine(line);
            State = 1;
            MarkNamed();
            // One send, so that the prompt does not wait behind the command for the client's
            // acknowledgement.
            SendRaw(TelnetDataBytes("\r\n") + kTelnetWillEcho + TelnetDataBytes("Password: "));
            break;
        case 1:
            password_ = CleanLine(line);
            SendRaw(kTelnetWontEcho);
            Login();
            break;
        default:
            Command(line);
            break;
    }
}

namespace {

// The text of a socket failure: the kind of failure and the system's reason.
std::string SocketFailureText(const EYQSyncSockError& e) {
    return e.ErrorText().empty() ? std::string(e.what()) : std::string(e.what()) + ": " + e.ErrorText();
}

}  // namespace

void TTelnetThread::Login() {
    // From here on the session is logging in, no longer one of those not logged in that may give way.
    loggingIn_ = true;
    const auto passwordCame = std::chrono::steady_clock::now();
    const TRciTarget target = context_->Target();
    std::string error;
    // The remote control sees every login through the relay come from this computer, where operators
    // without a password (such as "local", whoever works at the machine) are let in. A client elsewhere
    // must not become one of them: its empty password is refused as a wrong one.
    if (password_.empty() && !IsAddressOfThisComputer(PeerIp)) {
        RefuseWrongPassword(TelnetShortReplyText(kRciReplyBadUserOrPassword), passwordCame);
        return;
    }
    // MaxClients counts operators: past them no login is tried.
    if (context_->LoginPlacesTaken() >= std::max(limits_.MaxClients, 1)) {
        password_.clear();
        Send(std::string("\r\n") + kTelnetBusyText + "\r\n");
        CloseTelnet();
        return;
    }
    if (!context_->LoginGate.Enter(context_->Penalties.Level(PeerIp, passwordCame), [this] { return stopping_.load(); })) {
        password_.clear();
        CloseTelnet();
        return;
    }
    bool inGate = true;
    auto leaveGate = [&] {
        if (inGate) context_->LoginGate.Leave();
        inGate = false;
    };
    bool wrongPassword = false;
    try {
        RciSocket.Connect(target.Address, target.Port, target.TimeoutMs());
        {
            std::lock_guard<std::mutex> guard(lock_);
            rciFdForStop_ = RciSocket.Handle();
        }
        if (stopping_) {
            leaveGate();
            return;
        }
        std::string packet, reply;
        BuildRCILogin(userName_, password_, SessionKey, packet);
        password_.clear();
        RciSocket.SendText(packet);
        RciSocket.WaitForRead(static_cast<int>(kTelnetRciLoginTurn.count()));
        leaveGate();
        RCIRequest(RciSocket, target.TimeoutMs(), "", reply, error, "");
        if (error.empty()) {
            const int code = ReplyCode(reply);
            // The place among the operators is taken once the remote control has let the operator in,
            // so that logins waiting for their reply hold none.
            if (code >= 200 && code <= 299 && !context_->TakeLoginPlace(limits_.MaxClients)) {
                CloseRci();
                Send(std::string("\r\n") + kTelnetBusyText + "\r\n");
                CloseTelnet();
                return;
            }
            if (code >= 200 && code <= 299) {
                placeTaken_ = true;
                State = 2;
                context_->Penalties.LoggedIn(PeerIp);
                lastCommand_ = std::chrono::steady_clock::now();
                Send("\r\n" + TelnetShortReplyText(reply) + "\r\n\r\nNV Status: ");
                const std::string status = "getstatus\r";
                HandleTelnetLine(&status);
                return;
            }
            error = TelnetShortReplyText(reply);
            wrongPassword = code == ReplyCode(kRciReplyBadUserOrPassword) &&
                            ParamLine(reply, 2) == ParamLine(kRciReplyBadUserOrPassword, 2);
        }
    } catch (const EYQSyncSockError& e) {
        error = SocketFailureText(e);
    } catch (const std::exception& e) {
        error = e.what();
    }
    leaveGate();
    password_.clear();
    CloseRci();
    if (wrongPassword) {
        RefuseWrongPassword(Trim(error), passwordCame);
        return;
    }
    Send("\r\n" + Trim(error) + "\r\n");
    CloseTelnet();
}

void TTelnetThread::RefuseWrongPassword(const std::string& text, std::chrono::steady_clock::time_point passwordCame) {
    password_.clear();
    context_->Penalties.ClosedBeforeLogin(PeerIp, std::chrono::steady_clock::now());
    // Shutdown() and the client's own close end the wait: the poll wakes on either.
    const auto until = passwordCame + kTelnetWrongPasswordDelay;
    while (open_ && !stopping_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) break;
        pollfd p{telnetFd_, POLLRDHUP, 0};
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
        if (::poll(&p, 1, ms) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) break;
    }
    Send("\r\n" + text + "\r\n");
    CloseTelnet();
}

void TTelnetThread::Command(const std::string& line) {
    lastCommand_ = std::chrono::steady_clock::now();
    const std::string text = TelnetCommandRequest(line);
    std::string reply, error;
    RCIRequest(RciSocket, context_->Target().TimeoutMs(), EncryptFramed(text, SessionKey, 4), reply, error,
               SessionKey);
    const std::string output = error.empty() ? TelnetReplyText(reply) : error;
    // After "disconnect" the remote control closes the session: its "Bye" is the last word, no prompt. So is
    // the reason of an answer too long for a message, whose length ended the remote control's connection.
    const int code = error.empty() ? ReplyCode(reply) : 0;
    const bool leaving = (code >= 200 && code <= 299 && LowerAscii(text.substr(0, text.find('\n'))) == "disconnect") ||
                         RciSocket.Stream().TooLong();
    Send("\r\n" + Trim(output) + (leaving ? "\r\n" : "\r\n\r\n>"));
    if (leaving) open_ = false;
}

}  // namespace nv

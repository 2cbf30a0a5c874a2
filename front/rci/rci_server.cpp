#include "front/rci/rci_server.h"

#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "core/base/cipher.h"
#include "core/model/folders_list.h"
#include "core/model/test_timeouts.h"
#include "core/base/prompt.h"
#include "core/base/rci_protocol.h"
#include "core/settings/settings.h"
#include "front/rci/rci_connection.h"
#include "front/rci/rci_host.h"
#include "front/rci/rci_login.h"
#include "core/base/strings.h"

namespace nv {

namespace {

std::string PortInUseText(int port) {
    return "Error: cannot open port #" + std::to_string(port) + ". Probably port in use";
}

}  // namespace

std::string DottedPeerAddress(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toStdString();
}

// --- session ---

namespace {

// Before its login a connection holds no more than a login can be: the rest waits in the system.
constexpr std::size_t kLoginReadBound = kRciMaxLoginSize + 4;
// A login waiting for its turn holds no more than this of what came with it and after it.
constexpr std::size_t kWaitingReadBound = 2 * kLoginReadBound;

}  // namespace

TClientThread::TClientThread(TRCIForm& form, int fd)
    : form_(form), connection_(new TRciConnection(fd, this)), idleTimer_(new QTimer(this)), session_(form.Host()) {
    idleTimer_->setSingleShot(true);
    QObject::connect(idleTimer_, &QTimer::timeout, this, [this] { OnIdle(); });
    connection_->OnReadable = [this] { OnReadable(); };
    // An answer the system has taken at last lets the requests behind it through.
    connection_->OnWritten = [this] { ServeFrames(); };
    connection_->OnClosed = [this] { End(); };
    lastActivity_ = Now();
    peerAddress_ = DottedPeerAddress(connection_->PeerAddress());
    connectedAt_ = std::chrono::steady_clock::now();
    ++form_.status_.Active;
    form_.UpdateCounters();
    idleTimer_->start(form_.LoginTimeoutMs());
}

TClientThread::~TClientThread() {
    ended_ = true;
    connection_->OnReadable = nullptr;
    connection_->OnWritten = nullptr;
    connection_->OnClosed = nullptr;
}

void TClientThread::RestartIdleTimer() { idleTimer_->start(form_.IdleTimeoutMs()); }

void TClientThread::OnReadable() {
    if (ended_) return;
    if (refused_ || connection_->Closing()) {
        // Nothing more is taken from a connection whose login was refused or that is closing: what comes is
        // dropped while it waits for its last answer.
        connection_->Discard();
        return;
    }
    if (waitingForPlace_) {
        // What follows its login is read up to a bound, so that a client that closes its side is seen at once
        // (a flood of clients that send a login and go must not stop the listener while their logins wait);
        // past the bound the rest waits in the system until the login's turn comes.
        const std::size_t held = frames_.HeldSize();
        if (held >= kWaitingReadBound || connection_->Read(frames_, kWaitingReadBound - held) == 0) {
            connection_->SetReading(!connection_->InputEnded() && frames_.HeldSize() < kWaitingReadBound);
            if (connection_->InputEnded()) form_.WaitingClientClosedItsSide();
        }
        return;
    }
    const std::size_t held = frames_.HeldSize();
    const std::size_t bound =
        session_.LoggedIn() ? std::numeric_limits<std::size_t>::max() : (held < kLoginReadBound ? kLoginReadBound - held : 0);
    if (connection_->Read(frames_, bound) > 0) {
        lastActivity_ = Now();
        // Before the login the login time runs from the connect: a client that trickles a byte now and then
        // must not hold a place past it. Once logged in, every message restarts the idle time-out.
        if (session_.LoggedIn()) RestartIdleTimer();
    }
    ServeFrames();
}

void TClientThread::ServeFrames() {
    while (!ended_ && !refused_ && !waitingForPlace_ && !connection_->Closing()) {
        // An answer the system has not taken yet holds the next request back: a client that sends and never
        // reads fills no memory here.
        if (connection_->BytesToWrite() > 0) {
            connection_->SetReading(false);
            return;
        }
        // A frame announcing more than any request can be, or before the login more than a login can be, is
        // not buffered: the connection ends. Before the login it is named in the logs: an operator whose name
        // is too long for a login ends here, and the administrator must be able to tell why.
        const bool loggedIn = session_.LoggedIn();
        if (frames_.FrameOversized(loggedIn ? kRciMaxRequestSize : kRciMaxLoginSize)) {
            if (!loggedIn)
                form_.LoginFrameTooLong(this, static_cast<uint32_t>(frames_.NextLength()));
            frames_.Clear();
            connection_->Abort();
            End();
            return;
        }
        if (!frames_.FrameComplete()) break;
        if (!loggedIn && !turnCame_ && !form_.LoginMayBeRead()) {
            // Read on while it waits, to see whether its client stays (OnReadable).
            connection_->SetReading(!connection_->InputEnded() && frames_.HeldSize() < kWaitingReadBound);
            form_.WaitForPlace(this);
            return;
        }
        turnCame_ = false;
        std::string frame;
        frames_.Take(frame);
        HandleMessage(frame);
    }
    if (ended_ || refused_ || waitingForPlace_ || connection_->Closing()) return;
    if (connection_->InputEnded()) {
        // The client has sent its last bytes and every frame that came whole is answered; what is left is no
        // frame. Its side closed ends its requests, not its answers: the connection closes once they are out.
        frames_.Clear();
        CloseGracefully();
        return;
    }
    connection_->SetReading(true);
}

void TClientThread::HandleMessage(const std::string& frame) {
    ++form_.handling_;
    if (session_.LoggedIn()) {
        const TRciReply reply = form_.processor_.HandleRequest(session_, frame.substr(4));
        SendEncrypted(reply.Text);
        if (reply.Disconnect) CloseGracefully();
    } else {
        HandleLogin(frame);
    }
    --form_.handling_;
    form_.PaceAccepting();
    if (form_.handling_ == 0 && form_.stopPending_) form_.StopRci();
}

void TClientThread::HandleLogin(const std::string& frame) {
    const TRCISettings rci = Settings()->RCI;
    TUserRec op;
    std::string reply, key;
    bool ok = CheckOperatorLogin(form_.host_.Users(), peerAddress_, frame, op, reply, key);
    const bool checked = ok;
    // Every correct login opens a session and is recorded, whatever its client does next: one whose client
    // has closed its side already is answered and then closes like any session whose requests have ended,
    // and from then on holds no place (LoggedInCount, LiveLoggedInCount). Operators who logged in while this
    // connection waited may have filled the places.
    if (ok && form_.LiveLoggedInCount() >= rci.MaxClients) {
        ok = false;
        reply = "602\nMaximum number of connections reached";
    }
    if (ok) {
        session_.Operator = op;
        session_.SessionKey = key;
        session_.CurrentFolder =
            form_.host_.Folders().Count() > 0 ? form_.host_.Folders().GetFolder(0)->Id : 0;
        ++form_.status_.Accepted;
        form_.status_.AddOperator(op.Name, this);
        RestartIdleTimer();
        Send(PlainFrame("200\nHello " + (op.FullName.empty() ? op.Name : op.FullName) + "\n\r"));
        const std::string text = "RCI connection established. Operator: " + op.Name;
        form_.RciLogEvent(text);
        if (rci.LogSuccess) form_.LogEstablished(op.Name, peerAddress_);
        return;
    }
    ++form_.status_.Rejected;
    form_.UpdateCounters();
    // The name goes into the text only when it names an operator; nothing of the password does.
    std::string text = "RCI " + ReplyCodeText(reply) + ": " + ParamLine(reply, 2) + ". ";
    if (!op.Name.empty()) text += "Operator: " + op.Name;
    form_.RciLogEvent(text);
    if (rci.LogError) form_.LogLoginFailure(text);
    session_.Operator = TUserRec();
    session_.SessionKey.clear();
    // A login refused for what was sent waits for its reply; operators that filled the places
    // meanwhile refuse a correct one, which is answered at once.
    if (!checked) {
        form_.HoldRefused(this, PlainFrame(reply + "\n\r"));
        return;
    }
    Send(PlainFrame(reply + "\n\r"));
    CloseGracefully();
}

bool TClientThread::LoginHasCome() {
    // Once come, it stays: a flood's newcomers look at each connection's socket only until then.
    if (loginCame_) return true;
    std::string head = frames_.Held();
    char waiting[kLoginReadBound];
    const int fd = connection_->Descriptor();
    const ssize_t n = fd < 0 ? -1 : ::recv(fd, waiting, sizeof waiting, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) head.append(waiting, static_cast<size_t>(n));
    loginCame_ = PacketComplete(head);
    return loginCame_;
}

bool TClientThread::GoneWithNothingUnread() const {
    if (ended_ || connection_->Closing() || connection_->BytesToWrite() > 0 || frames_.FrameComplete()) return false;
    return connection_->ClientClosedItsSide() && connection_->NothingMoreComes();
}

void TClientThread::OnIdle() {
    if (ended_) return;
    if (connection_->Closing()) {
        // Its last answers were never taken: the client reads no more.
        connection_->Abort();
        End();
        return;
    }
    if (!session_.LoggedIn()) {
        const int ms = form_.LoginTimeoutMs();
        const std::string time = ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s";
        form_.ClosePending(this, "no login within " + time, false);
        return;
    }
    SendEncrypted("303\n\r");
    CloseGracefully();
}

void TClientThread::ForceDisconnect() {
    if (ended_) return;
    SendEncrypted("701\n\r");
    QTimer::singleShot(50, this, [this] { CloseGracefully(); });
}

void TClientThread::Send(const std::string& frame) {
    // A client that has closed only its sending side still reads: its answers go out.
    if (ended_ || !connection_->IsOpen()) return;
    connection_->Write(frame);
}

void TClientThread::SendEncrypted(const std::string& text) { Send(EncryptFramed(text, session_.SessionKey, 4)); }

void TClientThread::CloseGracefully() {
    if (ended_) return;
    if (connection_->CloseAfterWriting()) {
        idleTimer_->stop();
        End();
        return;
    }
    // Answers not yet taken go out as the client reads; one that reads no more is left after the idle time.
    RestartIdleTimer();
}

void TClientThread::End() {
    if (ended_) return;
    ended_ = true;
    idleTimer_->stop();
    form_.SessionEnded(this);
}

// --- server ---

TRCIForm::TRCIForm(TRciHost& host)
    : host_(host),
      processor_(host),
      timer_(std::make_unique<QTimer>()),
      refusalTimer_(std::make_unique<QTimer>()),
      graceTimer_(std::make_unique<QTimer>()) {
    graceTimer_->setSingleShot(true);
    QObject::connect(graceTimer_.get(), &QTimer::timeout, [this] {
        std::vector<TClientThread*> sessions;
        const std::vector<TLoginCandidate> pending = PendingLogins(&sessions);
        for (const std::size_t i : LoginsPastTheBound(pending, std::chrono::steady_clock::now()))
            ClosePending(sessions[i], "too many connections not logged in", true);
        PaceAccepting();
    });
    refusalTimer_->setSingleShot(true);
    refusalTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(refusalTimer_.get(), &QTimer::timeout, [this] { RefusalsDue(); });
    timer_->setInterval(1000);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    // The tick has work only while the server listens, sessions or refusals are about, or a request
    // from a session is pending: a monitor with the remote control off is not woken for it.
    timer_->start();
}

void TRCIForm::WakeTimer() {
    if (!timer_->isActive()) timer_->start();
}

bool TRCIForm::TickHasWork() {
    return Active() || !sessions_.empty() || refusalLog_.NotLogged > 0 || failureLog_.NotLogged > 0 ||
           established_.Counting() || stopPending_ ||
           (host_.RestartRequested() && !restartDone_) || (host_.TerminateRequested() && !terminateDone_);
}

TRCIForm::~TRCIForm() {
    timer_->stop();
    refusalTimer_->stop();
    graceTimer_->stop();
    // No tick comes after this one: what the one-line-a-second limit counted is written now.
    FlushAllLimited();
    for (TClientThread* s : sessions_) {
        s->ended_ = true;
        s->connection_->Abort();
        delete s;
    }
    sessions_.clear();
    for (const QPointer<TClientThread>& s : endedSessions_) delete s.data();
}

int TRCIForm::IdleTimeoutMs() const {
    if (IdleTimeoutMsOverride > 0) return IdleTimeoutMsOverride;
    // The settings name and replace a value out of range when they are read; a time-out set otherwise
    // still never ends every session at once nor overflows.
    return EffectiveTimeoutMs(Settings()->RCI.Timeout, TTimeoutUnit::Seconds, TRCISettings{}.Timeout * 1000);
}

int TRCIForm::LoginTimeoutMs() const { return std::min(kLoginTimeoutMs, IdleTimeoutMs()); }

int TRCIForm::LoggedInCount() const {
    // A session that is closing takes no more requests: its place is free while its last answers go out.
    return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(), [](const TClientThread* s) {
        return s->Session().LoggedIn() && !s->connection_->Closing();
    }));
}

int TRCIForm::LiveLoggedInCount() {
    // What was read decides, not when the loop looks: a session whose client has closed its side, all of whose
    // frames are answered and whose answers are written, with nothing left unread but the end of its input,
    // would end at the loop's next look at its socket; at the bound it ends now, so that no operator is
    // refused for a place that only such sessions hold.
    if (LoggedInCount() >= Settings()->RCI.MaxClients) {
        const std::vector<TClientThread*> sessions = sessions_;
        for (TClientThread* s : sessions)
            if (s->Session().LoggedIn() && s->GoneWithNothingUnread()) {
                s->End();
                s->connection_->Abort();
            }
    }
    return LoggedInCount();
}

std::vector<TLoginCandidate> TRCIForm::PendingLogins(std::vector<TClientThread*>* sessions, const TClientThread* except) {
    // Logins waiting for a place to be checked, refused ones and those that have come not yet handled by the
    // loop have bounds of their own: only connections still without a login count here.
    std::vector<TLoginCandidate> pending;
    for (TClientThread* s : sessions_) {
        if (s == except || s->ended_ || s->refused_ || s->waitingForPlace_ || s->Session().LoggedIn() ||
            s->connection_->Closing())
            continue;
        pending.push_back({s->PeerAddress(), s->connectedAt_, s->LoginHasCome()});
        if (sessions) sessions->push_back(s);
    }
    return pending;
}

void TRCIForm::MakeRoomForLogin(TClientThread* newcomer) {
    std::vector<TClientThread*> sessions;
    const std::vector<TLoginCandidate> pending = PendingLogins(&sessions, newcomer);
    for (const std::size_t i : LoginVictims(pending, newcomer->PeerAddress(), std::chrono::steady_clock::now()))
        ClosePending(sessions[i], "too many connections not logged in", true);
}

void TRCIForm::LoginFrameTooLong(TClientThread* session, uint32_t announced) {
    ++status_.Rejected;
    const std::string text = "IP Connection from " + session->PeerAddress() + " .. closed: a frame of " +
                             std::to_string(announced) + " bytes before the login, longer than a login (" +
                             std::to_string(kRciMaxLoginSize) + " bytes, an operator name of " +
                             std::to_string(kRciMaxLoginNameSize) + " at most)";
    RciLogEvent(text);
    if (Settings()->RCI.LogError) LogRefusal(text);
    UpdateCounters();
}

void TRCIForm::ClosePending(TClientThread* session, const std::string& why, bool rejected) {
    if (rejected) ++status_.Rejected;
    const std::string text = "IP Connection from " + session->PeerAddress() + " .. closed: " + why;
    RciLogEvent(text);
    if (Settings()->RCI.LogError) LogRefusal(text);
    UpdateCounters();
    // The inactivity notice, under the empty key of a session not logged in; the connection closes
    // when the session goes, which leaves the count of connections not logged in at once.
    session->SendEncrypted("303\n\r");
    session->End();
}

bool TRCIForm::Active() const { return server_ && server_->isListening(); }

uint16_t TRCIForm::ServerPort() const { return Active() ? server_->serverPort() : 0; }

bool TRCIForm::Listen(int port) {
    if (port < 0 || port > 65535) return false;
    if (!server_) {
        server_ = std::make_unique<TRciListener>();
        server_->OnAccepted = [this](int fd) { OnNewConnection(fd); };
    }
    if (!server_->Listen(ListenAddress, static_cast<quint16>(port))) return false;
    // A server opened anew accepts until logins waiting for a place fill their bound.
    acceptingPaused_ = false;
    PaceAccepting();
    return true;
}

void TRCIForm::CloseServer() {
    if (server_) server_->Close();
    // A closed listener is neither paused nor resumed: the sessions ending below pace nothing.
    acceptingPaused_ = false;
    graceTimer_->stop();
    // Every session's connection ends with the server. A refused login whose answer is still held gets it
    // first: a failed login always ends with its 602, and nothing is left to hold it for. (Its place stays
    // taken until due, for a server opened again.) The reply is handed to the system at once, since the
    // program may be ending and run no loop to send it.
    const std::vector<TClientThread*> sessions = sessions_;
    for (TClientThread* s : sessions) {
        if (s->refused_ && !s->refusedFrame_.empty()) {
            s->Send(s->refusedFrame_);
            s->refusedFrame_.clear();
        }
        s->CloseGracefully();
    }
}

bool TRCIForm::StartRci() {
    stopPending_ = false;
    if (Active()) return true;
    const int port = Settings()->RCI.Port;
    if (!Listen(port)) {
        RciLogEvent(PortInUseText(port));
        host_.WriteSystemLog("RCI " + PortInUseText(port));
        status_.SetActive(false);
        return false;
    }
    openedPort_ = port;
    WakeTimer();
    RciLogEvent("RCI enabled");
    host_.WriteSystemLog("RCI enabled");
    status_.SetActive(true);
    return true;
}

void TRCIForm::StopRci() {
    if (handling_ > 0) {
        // The request under way answers first; the server stops once its reply is out.
        stopPending_ = true;
        return;
    }
    stopPending_ = false;
    if (!Active()) return;
    CloseServer();
    // The program may end before the next tick: what the one-line-a-second limit counted is written before
    // the server's last line.
    FlushAllLimited();
    RciLogEvent("RCI disabled");
    host_.WriteSystemLog("RCI disabled");
    status_.SetActive(false);
}

void TRCIForm::OnNewConnection(int fd) {
    const std::string text = "IP Connection from " + DottedPeerAddress(PeerAddressOf(fd));
    const TRCISettings rci = Settings()->RCI;
    // MaxClients counts the operators logged in; connections not logged in have bounds of their own,
    // and a new one takes the place of the oldest, so that an operator can always get in.
    if (LiveLoggedInCount() < rci.MaxClients) {
        RciLogEvent(text + " .. Accepted");
        auto* session = new TClientThread(*this, fd);
        sessions_.push_back(session);
        // One whose login came with it (it waited in the listening socket's queue) needs no room.
        if (!session->LoginHasCome()) MakeRoomForLogin(session);
        PaceAccepting();
    } else {
        ++status_.Rejected;
        RciLogEvent(text + " .. Rejected");
        if (rci.LogError) LogRefusal(text + " .. Rejected");
        UpdateCounters();
        ::close(fd);
    }
}

void TRCIForm::LogLimited(TLimitedLog& log, const std::string& text) {
    // A flood of connections or of guesses must not flood the system log: one line a second, the rest
    // counted.
    const auto now = std::chrono::steady_clock::now();
    if (log.Logged && now - log.Last < std::chrono::seconds(1)) {
        ++log.NotLogged;
        WakeTimer();
        return;
    }
    FlushLimited(log);
    host_.WriteSystemLog(text);
    WakeTimer();
    log.Logged = true;
    log.Last = now;
}

void TRCIForm::FlushLimited(TLimitedLog& log) {
    if (log.NotLogged == 0) return;
    host_.WriteSystemLog("RCI: " + std::to_string(log.NotLogged) + log.CountedText);
    log.NotLogged = 0;
    log.Last = std::chrono::steady_clock::now();
}

void TRCIForm::FlushAllLimited() {
    for (TLimitedLog* log : {&refusalLog_, &failureLog_}) FlushLimited(*log);
    WriteSystemLog(established_.All());
}

void TRCIForm::LogEstablished(const std::string& op, const std::string& address) {
    WriteSystemLog(established_.Login(op, address, TRciClock::now()));
    // What it counted is written by a tick once its second has passed.
    if (established_.Counting()) WakeTimer();
}

void TRCIForm::WriteSystemLog(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) host_.WriteSystemLog(line);
}


void TRCIForm::WaitForPlace(TClientThread* session) {
    session->waitingForPlace_ = true;
    // Its login has come: the time left is ours, not its own, so no login time runs out meanwhile.
    session->idleTimer_->stop();
    places_.Wait(session);
    PaceAccepting();
}
void TRCIForm::HoldRefused(TClientThread* session, const std::string& frame) {
    session->refused_ = true;
    session->refusedFrame_ = frame;
    session->idleTimer_->stop();
    const int delay = RefusalDelayMsOverride > 0 ? RefusalDelayMsOverride : kRefusalDelayMs;
    places_.Hold(session, session->PeerAddress(), std::chrono::steady_clock::now() + std::chrono::milliseconds(delay));
    if (!refusalTimer_->isActive()) refusalTimer_->start(delay);
}
void TRCIForm::RefusalsDue() {
    const auto now = std::chrono::steady_clock::now();
    for (TClientThread* session : places_.TakeDue(now)) {
        if (!session) continue;
        session->Send(session->refusedFrame_);
        session->refusedFrame_.clear();
        session->CloseGracefully();
    }
    // The places freed go to the logins waiting; each is checked now, and a wrong one takes its place for the
    // whole delay. Logins whose clients still send come first: one whose client has closed its side is
    // answered too, but a flood of clients that send and go must not keep those who stay waiting.
    GiveWayAtTheBound();
    while (TClientThread* session = places_.NextWaiting([](const TClientThread* s) { return s->PeerAddress(); },
                                                        [](const TClientThread* s) { return !s->connection_->InputEnded(); })) {
        session->waitingForPlace_ = false;
        session->turnCame_ = true;
        // The login first, then what came behind it.
        session->ServeFrames();
    }
    PaceAccepting();
    if (const auto due = places_.NextDue()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
        refusalTimer_->start(static_cast<int>(std::max<long long>(left, 0)));
    }
}
void TRCIForm::GiveWayAtTheBound() {
    if (static_cast<int>(places_.WaitingCount()) < kMaxLoginsWaiting) return;
    // A waiting login's connection is read on while it waits, so a client that has closed its side is known
    // without a call into the system: the look costs nothing however often a flood brings it about.
    for (TClientThread* s : places_.TakeWaitingIf([](const TClientThread* w) { return w->connection_->InputEnded(); })) {
        s->End();
        s->connection_->Abort();
    }
}
void TRCIForm::WaitingClientClosedItsSide() {
    // At the bound it gives way at once, and a listener paused for the bound accepts again.
    if (static_cast<int>(places_.WaitingCount()) >= kMaxLoginsWaiting) PaceAccepting();
}
void TRCIForm::PaceAccepting() {
    if (!Active()) return;
    GiveWayAtTheBound();
    // Connections whose login waits for a place, or has come and is not yet taken from the socket, or has
    // not come.
    const auto unchecked = std::count_if(sessions_.begin(), sessions_.end(), [](const TClientThread* s) {
        return !s->ended_ && !s->refused_ && !s->Session().LoggedIn();
    });
    const auto now = std::chrono::steady_clock::now();
    const std::vector<TLoginCandidate> pending = PendingLogins(nullptr);
    const bool full = static_cast<int>(places_.WaitingCount()) >= kMaxLoginsWaiting ||
                      unchecked >= kMaxLoginsWaiting + kMaxPending || AcceptWaitsUntil(pending, now).has_value();
    // Past the bound a young connection's grace wakes the pacing: accepting may go on, or a burst give way.
    if (const std::optional<TRciClock::time_point> graceEnds = NextGraceEnd(pending, now)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*graceEnds - now).count();
        graceTimer_->start(static_cast<int>(std::max<long long>(left, 1)));
    } else {
        graceTimer_->stop();
    }
    if (full && !acceptingPaused_) server_->Pause();
    if (!full && acceptingPaused_) server_->Resume();
    acceptingPaused_ = full;
}
void TRCIForm::SessionEnded(TClientThread* session) {
    // Its place, if it was refused, stays taken until its reply would have been due.
    places_.Forget(session);
    PaceAccepting();
    --status_.Active;
    status_.RemoveOperator(session);
    UpdateCounters();
    std::erase(sessions_, session);
    std::erase_if(endedSessions_, [](const QPointer<TClientThread>& s) { return s.isNull(); });
    endedSessions_.emplace_back(session);
    session->deleteLater();
}

bool TRCIForm::DisconnectOperator(int index) {
    if (index < 0 || index >= static_cast<int>(status_.Operators.size())) return false;
    TClientThread* session = status_.Operators[static_cast<size_t>(index)].Session;
    const std::string question = "Disconnect " + session->Session().Operator.Name + "?";
    if (CurrentPrompt().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return false;
    // The session may have ended while the question was open.
    if (std::find(sessions_.begin(), sessions_.end(), session) == sessions_.end()) return false;
    session->ForceDisconnect();
    return true;
}

void TRCIForm::Tick() {
    for (TLimitedLog* log : {&refusalLog_, &failureLog_})
        if (std::chrono::steady_clock::now() - log->Last >= std::chrono::seconds(1)) FlushLimited(*log);
    WriteSystemLog(established_.Due(TRciClock::now()));
    if (host_.RestartRequested() && !restartDone_) {
        restartDone_ = true;
        host_.Restart();
    }
    if (host_.TerminateRequested() && !terminateDone_) {
        terminateDone_ = true;
        host_.Terminate();
    }
    const int port = Settings()->RCI.Port;
    if (Active() && handling_ == 0 && port != openedPort_) {
        // The counts belong to the server that closes: written before it moves.
        FlushAllLimited();
        CloseServer();
        if (Listen(port)) {
            openedPort_ = port;
        } else {
            RciLogEvent(PortInUseText(port));
            host_.WriteSystemLog("RCI " + PortInUseText(port));
            Listen(openedPort_);
        }
    }
    if (!TickHasWork()) timer_->stop();
}

}  // namespace nv

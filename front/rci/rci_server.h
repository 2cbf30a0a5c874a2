#pragma once
// The remote-control server: accepts TCP connections on [RCI] Port, runs one session per connection,
// logs the operator in, hands each frame of the connection's byte stream to the command processor in turn,
// ends idle sessions and carries out the terminate and restart requests after their replies have gone out.
// Everything runs in the main thread's event loop, so logins, commands and replies are handled one message
// at a time, never at the same time as the monitoring cycle. The wire format is core/base/rci_protocol.h.
#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/datetime.h"
#include "core/base/rci_protocol.h"
#include "front/rci/rci_commands.h"
#include "front/rci/rci_established_log.h"
#include "front/rci/rci_login_pacing.h"
#include "front/rci/rci_status.h"

class QTimer;

namespace nv {

class TRciConnection;
class TRciHost;
class TRCIForm;
class TRciListener;

// One connection's session (served in the main loop; the name is the one the rest of the program
// knows it by).
class TClientThread : public QObject {
public:
    // fd: the accepted connection, which the session owns.
    TClientThread(TRCIForm& form, int fd);
    ~TClientThread() override;

    // Sends the encrypted notice "701" and closes the connection 50 ms later.
    void ForceDisconnect();

    const std::string& PeerAddress() const { return peerAddress_; }
    const TRciSession& Session() const { return session_; }
    TDateTime LastActivity() const { return lastActivity_; }
    bool Ended() const { return ended_; }

private:
    friend class TRCIForm;
    void OnReadable();
    // Handles the frames that have come whole, in turn, while nothing holds them back (a login waiting for a
    // place or refused, an answer the system has not taken yet); closes once the client has sent its last.
    void ServeFrames();
    void HandleMessage(const std::string& frame);
    void HandleLogin(const std::string& frame);
    // Whether a whole login message has come, read or still waiting in the socket.
    bool LoginHasCome();
    // Whether the client has closed its side, everything it sent is answered and its answers have been
    // handed to the system: the loop would end the session at its next look.
    bool GoneWithNothingUnread() const;
    void OnIdle();
    void Send(const std::string& frame);
    void SendEncrypted(const std::string& text);
    // Closes after the pending bytes have gone out.
    void CloseGracefully();
    void End();
    void RestartIdleTimer();

    TRCIForm& form_;
    TRciConnection* connection_;
    QTimer* idleTimer_;
    TRciSession session_;
    TRciFrameSplitter frames_;  // the bytes read and not yet handled
    std::string peerAddress_;
    TDateTime lastActivity_ = 0.0;
    std::chrono::steady_clock::time_point connectedAt_;
    bool ended_ = false;
    bool loginCame_ = false;  // a whole login message has come (read or not)
    // Its whole login has come while every place for a refusal was taken: it waits, unchecked, for one.
    bool waitingForPlace_ = false;
    // Its login waited for a place and its turn has come: it is read without looking at the places again.
    bool turnCame_ = false;
    // Its login was refused: it waits out the delay for its reply, no longer among those not logged in.
    bool refused_ = false;
    std::string refusedFrame_;  // the reply it gets then
};

class TRCIForm {
public:
    explicit TRCIForm(TRciHost& host);
    ~TRCIForm();
    TRCIForm(const TRCIForm&) = delete;
    TRCIForm& operator=(const TRCIForm&) = delete;

    // Opens the server on [RCI] Port; true when it is open (also when it already was).
    bool StartRci();
    // Closes the server and ends every session. Called while a request is being handled (a reload
    // that switches the remote control off), it waits until that request's reply has gone out.
    void StopRci();
    bool Active() const;
    // The port the server listens on (the one the system chose when [RCI] Port is 0); 0 when closed.
    uint16_t ServerPort() const;

    void RciLogEvent(const std::string& text) { status_.RciLogEvent(text); }
    void UpdateCounters() { status_.Changed(); }
    TRciStatus& Status() { return status_; }
    TRciHost& Host() { return host_; }
    TRciCommandProcessor& Processor() { return processor_; }
    const std::vector<TClientThread*>& Sessions() const { return sessions_; }

    // The disconnect button on operator line index: asks "Disconnect <login name>?" (Yes/No) and, on Yes,
    // disconnects that session. False when nothing was done.
    bool DisconnectOperator(int index);

    // The once-a-second work: the terminate and restart requests, the counts of refused connections, refused
    // logins and established sessions not yet logged (rci_established_log.h), and a reopen when [RCI] Port
    // changed.
    void Tick();

    // Where the server listens: every IPv4 address by default (operators' addresses are dotted IPv4).
    QHostAddress ListenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // When above 0, the idle time-out in milliseconds instead of [RCI] Timeout seconds.
    int IdleTimeoutMsOverride = 0;

    // The bounds of connections not logged in and of refused logins; the whole rule is rci_login_pacing.h.
    static constexpr int kLoginTimeoutMs = TRciLoginLimits::kLoginTimeoutMs;
    static constexpr int kLoginGraceMs = TRciLoginLimits::kLoginGraceMs;
    static constexpr int kMaxPendingPerPeer = TRciLoginLimits::kMaxPendingPerPeer;
    static constexpr int kMaxPending = TRciLoginLimits::kMaxPending;
    static constexpr int kRefusalDelayMs = TRciLoginLimits::kRefusalDelayMs;
    static constexpr int kMaxRefusedWaiting = TRciLoginLimits::kMaxRefusedWaiting;
    static constexpr int kMaxLoginsWaiting = TRciLoginLimits::kMaxLoginsWaiting;
    // When above 0, the delay of a refused login in milliseconds instead of kRefusalDelayMs.
    int RefusalDelayMsOverride = 0;

private:
    friend class TClientThread;
    // A connection the listener accepted (fd: its descriptor, which the session or the refusal takes).
    void OnNewConnection(int fd);
    void SessionEnded(TClientThread* session);
    bool Listen(int port);
    void CloseServer();
    int IdleTimeoutMs() const;
    // The time a connection has to log in: kLoginTimeoutMs, no longer than the idle time-out.
    int LoginTimeoutMs() const;
    int LoggedInCount() const;
    // LoggedInCount at the bound after the sessions whose clients have gone (GoneWithNothingUnread) ended.
    int LiveLoggedInCount();
    // The connections not logged in, neither refused nor waiting for a place, in the order they came
    // (sessions: theirs), but except.
    std::vector<TLoginCandidate> PendingLogins(std::vector<TClientThread*>* sessions, const TClientThread* except = nullptr);
    // Makes room for a newcomer without its login among the connections not logged in.
    void MakeRoomForLogin(TClientThread* newcomer);
    // Ends a connection that has not logged in with the inactivity notice: named in the memo and, with
    // [RCI] LogError, in the system log; counted as rejected when it gave way for lack of room.
    void ClosePending(TClientThread* session, const std::string& why, bool rejected);
    // A frame announcing more than a login can be (announced bytes) before the login: counted as rejected and
    // named in the memo and, with [RCI] LogError, in the system log at the bounded rate of refused connections.
    void LoginFrameTooLong(TClientThread* session, uint32_t announced);
    // A line of the system log of which at most one a second is written; the others are counted and
    // reported in one line by the next tick, or at a stop before the server's last line ("RCI: <count>" and
    // the counted text).
    struct TLimitedLog {
        const char* CountedText;
        std::chrono::steady_clock::time_point Last{};
        bool Logged = false;
        uint64_t NotLogged = 0;
    };
    void LogLimited(TLimitedLog& log, const std::string& text);
    void FlushLimited(TLimitedLog& log);
    // Every log's count not yet written ("RCI: <count>" lines): at a stop, when no tick may follow.
    void FlushAllLimited();
    // A refused connection's line and a refused login's.
    void LogRefusal(const std::string& text) { LogLimited(refusalLog_, text); }
    void LogLoginFailure(const std::string& text) { LogLimited(failureLog_, text); }
    // A successful login of op from address: named in its own line or counted (rci_established_log.h).
    void LogEstablished(const std::string& op, const std::string& address);
    void WriteSystemLog(const std::vector<std::string>& lines);
    // Whether a login may be read now: a place for its refusal is free and none waits before it.
    bool LoginMayBeRead() const { return places_.MayRead(); }
    // A session whose whole login has come while no place was free: it waits for one, unchecked; what its
    // client sends meanwhile is read up to a bound, so that a client that closes its side is seen at once.
    void WaitForPlace(TClientThread* session);
    // Holds a session whose login was refused until its reply is due (frame: the reply).
    void HoldRefused(TClientThread* session, const std::string& frame);
    // Answers the refusals that are due, gives their places to the logins waiting and times the next.
    void RefusalsDue();
    // At the bound of logins waiting, those whose clients have closed their side give way, unchecked: a flood
    // of clients that send a login and go must not stop the listener, nor take the places, for those that stay.
    void GiveWayAtTheBound();
    // A waiting login's client has closed its side.
    void WaitingClientClosedItsSide();
    // Stops accepting while the rule of rci_login_pacing.h says so and accepts again when it no longer does;
    // touches no listener that is closed.
    void PaceAccepting();
    // The tick's timer runs only while it has work (see TickHasWork); what brings work starts it again.
    void WakeTimer();
    bool TickHasWork();

    TRciHost& host_;
    TRciCommandProcessor processor_;
    TRciStatus status_;
    std::unique_ptr<TRciListener> server_;
    std::unique_ptr<QTimer> timer_;
    std::vector<TClientThread*> sessions_;
    // Ended sessions waiting for the event loop to delete them; the form deletes what is left.
    std::vector<QPointer<TClientThread>> endedSessions_;
    int openedPort_ = 0;     // [RCI] Port the server was opened with
    int handling_ = 0;       // depth of message handling under way
    bool stopPending_ = false;
    bool terminateDone_ = false;
    bool restartDone_ = false;
    TLimitedLog refusalLog_{" more connection(s) rejected"};
    TLimitedLog failureLog_{" more login(s) refused"};
    TRciEstablishedLog established_;
    TRciLoginPlaces places_;
    std::unique_ptr<QTimer> refusalTimer_;
    // Wakes the accept pause when the oldest connection without a login has had its grace.
    std::unique_ptr<QTimer> graceTimer_;
    bool acceptingPaused_ = false;
};

// The remote address as dotted IPv4 text ("::ffff:a.b.c.d" becomes "a.b.c.d").
std::string DottedPeerAddress(const QHostAddress& address);

}  // namespace nv

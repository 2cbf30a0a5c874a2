/*
 * Sends an initial and an optional final packet over TCP or UDP through Qt objects that live on
 * the heap and delete themselves. Start connects the signals and opens the socket; the connected
 * handler writes the first packet, then sends the final one at once or from a one-shot timer. Each
 * path ends in one outcome line in the log and a deferred deletion, so a new path must reach
 * Finish or ConnectFailed exactly once.
 */
#include "engine/senders/data_senders.h"

#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <limits>

#include "engine/actions/action_host.h"

namespace nv {

namespace {
// A timer counts in int milliseconds: a longer wait (the editor sets no upper bound) waits as long as a
// timer can, about 24 days, instead of wrapping round to a negative interval that never fires.
int WaitMs(int seconds) {
    // For a 32-bit int the limit is 2147483 seconds, and times 1000 that is 2147483000, just under
    // the maximum of 2147483647.
    constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return std::min(seconds, kMaxSeconds) * 1000;
}

// Passes the length explicitly, so zero bytes inside a packet are sent too.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The port is kept as text for the log lines and turned back into a number in Start. The socket is
// a child of the sender and is destroyed with it.
TSendTCPPacket::TSendTCPPacket(std::string host, uint16_t port, std::string initial, std::string final,
                               int waitSeconds)
    : Host(std::move(host)),
      Port(std::to_string(port)),
      InitPacket(std::move(initial)),
      FinalPacket(std::move(final)),
      Wait(waitSeconds),
      socket_(new QTcpSocket(this)) {}

TSendTCPPacket::~TSendTCPPacket() = default;

std::string TSendTCPPacket::Where() const { return Host + " (TCP port " + Port + ")"; }

void TSendTCPPacket::Start() {
    // The handlers are connected before the connection is begun, so no outcome can be missed.
    connect(socket_, &QTcpSocket::connected, this, [this] { Connected(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { ConnectFailed(); });
    socket_->connectToHost(QString::fromStdString(Host), static_cast<quint16>(std::stoi(Port)));
}

void TSendTCPPacket::ConnectFailed() {
    LogActionFailure("Error: Cannot send data to " + Where() + ". " + socket_->errorString().toStdString());
    // The error text is read before the abort. Deletion is deferred because this runs inside a
    // signal of the socket, which the sender owns.
    socket_->abort();
    deleteLater();
}

void TSendTCPPacket::Connected() {
    // From now on errors are read from the socket where they matter; received data and the close are
    // of no interest.
    disconnect(socket_, &QTcpSocket::errorOccurred, this, nullptr);
    if (socket_->write(Bytes(InitPacket)) < 0) {
        SocketError = true;
        ErrorText = socket_->errorString().toStdString();
    }
    if (!SocketError && !FinalPacket.empty()) {
        if (Wait > 0) {
            timer_ = std::make_unique<QTimer>();
            timer_->setSingleShot(true);
            connect(timer_.get(), &QTimer::timeout, this, [this] { SendFinal(true); });
            // Finish is left to the timer's SendFinal(true); falling through would close the
            // connection before the final packet.
            timer_->start(WaitMs(Wait));
            return;
        }
        SendFinal(false);
    }
    Finish();
}

// fromTimer says who finishes: the timer path does it here, while the direct call returns to
// Connected, which does. Either way Finish runs once.
void TSendTCPPacket::SendFinal(bool fromTimer) {
    // This may run inside the timer's own signal, so the timer is released and deleted later
    // instead of being destroyed on the spot.
    if (timer_) timer_.release()->deleteLater();
    // The other side may have closed the connection during the wait.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        if (socket_->write(Bytes(FinalPacket)) < 0) {
            SocketError = true;
            ErrorText = socket_->errorString().toStdString();
        }
    } else {
        LogActionFailure("Error: Cannot send data to " + Host + ", TCP port " + Port +
                         ". Connection closed by remote host");
        // Keeps Finish from logging a second line for the same send.
        FailureReported = true;
    }
    if (fromTimer) Finish();
}

void TSendTCPPacket::Finish() {
    if (!FailureReported) {
        if (!SocketError) LogActionSuccess("Data to " + Where() + " has been sent");
        else LogActionFailure("Error: " + ErrorText + ". Action: Send data to " + Where());
    }
    Free();
}

void TSendTCPPacket::Free() {
    // What is still buffered goes out before the connection closes; the sender goes with it.
    if (socket_->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    // Connected before the close is requested, because with nothing left to flush the signal can
    // come during that call.
    connect(socket_, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        socket_->abort();
        deleteLater();
    });
    socket_->disconnectFromHost();
}

TSendUDPPacket::TSendUDPPacket(std::string host, uint16_t port, std::string initial, std::string final,
                               int waitSeconds)
    : Host(std::move(host)),
      Port(std::to_string(port)),
      InitPacket(std::move(initial)),
      FinalPacket(std::move(final)),
      Wait(waitSeconds),
      socket_(new QUdpSocket(this)) {}

TSendUDPPacket::~TSendUDPPacket() = default;

void TSendUDPPacket::Start() {
    connect(socket_, &QUdpSocket::connected, this, [this] { Opened(); });
    connect(socket_, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A failure before the socket was open (the name does not resolve).
        if (socket_->state() == QAbstractSocket::ConnectedState) return;
        SocketError = true;
        ErrorText = socket_->errorString().toStdString();
        Finish();
    });
    // For UDP this sends nothing to the peer; it resolves the name and fixes the address that
    // write uses.
    socket_->connectToHost(QString::fromStdString(Host), static_cast<quint16>(std::stoi(Port)));
}

// Records a failure in SocketError and ErrorText, from which Finish picks its log line; callers
// may therefore ignore the result.
bool TSendUDPPacket::SendPacket(const std::string& packet) {
    if (socket_->write(Bytes(packet)) >= 0) return true;
    SocketError = true;
    ErrorText = socket_->errorString().toStdString();
    return false;
}

void TSendUDPPacket::Opened() {
    // The final packet is tried only when the first was accepted.
    if (SendPacket(InitPacket) && !FinalPacket.empty()) {
        if (Wait > 0) {
            timer_ = std::make_unique<QTimer>();
            timer_->setSingleShot(true);
            connect(timer_.get(), &QTimer::timeout, this, [this] {
                timer_.release()->deleteLater();
                SendPacket(FinalPacket);
                Finish();
            });
            timer_->start(WaitMs(Wait));
            return;
        }
        SendPacket(FinalPacket);
    }
    Finish();
}

void TSendUDPPacket::Finish() {
    const std::string where = Host + " (UDP port " + Port + ")";
    if (SocketError) LogActionFailure("Error: " + ErrorText + ". Action: Send data to " + where);
    else LogActionSuccess("Data to " + where + " has been sent");
    // Deletion happens later in the event loop; cutting the signals first keeps a late error from
    // running Finish again.
    disconnect(socket_, nullptr, this, nullptr);
    deleteLater();
}

void SendTcpData(const std::string& host, uint16_t port, const std::string& initial, const std::string& final,
                 int waitSeconds) {
    (new TSendTCPPacket(host, port, initial, final, waitSeconds))->Start();
}

void SendUdpData(const std::string& host, uint16_t port, const std::string& initial, const std::string& final,
                 int waitSeconds) {
    (new TSendUDPPacket(host, port, initial, final, waitSeconds))->Start();
}

}  // namespace nv

#include "front/rci/rci_connection.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/rci_protocol.h"

namespace nv {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

// --- listener ---

namespace {

// Connections taken from the listening socket at one look.
constexpr int kAcceptBatch = 64;

}  // namespace

bool TRciListener::Listen(const QHostAddress& address, quint16 port) {
    Close();
    // While accepting is paused newcomers wait in the listening socket's queue. The default queue (50) is full
    // at once under a flood, and then the system drops further connection attempts: their clients try again
    // after 1, 3, 7, 15... seconds, and an operator whose attempts keep landing on a full queue gets no turn,
    // while clients that reconnect at once take each slot freed.
    setListenBacklogSize(SOMAXCONN);
    if (!listen(address, port)) return false;
    // The accepting is ours: QTcpServer's own takes the whole queue at once, paused or not.
    pauseAccepting();
    notifier_ = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { AcceptSome(); });
    paused_ = false;
    return true;
}

void TRciListener::Close() {
    delete notifier_;
    notifier_ = nullptr;
    if (isListening()) close();
}

void TRciListener::Pause() {
    paused_ = true;
    if (notifier_) notifier_->setEnabled(false);
}

void TRciListener::Resume() {
    paused_ = false;
    if (notifier_) notifier_->setEnabled(true);
}

void TRciListener::AcceptSome() {
    // A look takes what the queue holds, up to the bound, also when the connections taken pause the listener:
    // a burst is handed over at once, as the rule of the pacing expects, and a pause stops the next look.
    for (int i = 0; i < kAcceptBatch && notifier_; ++i) {
        const int fd = ::accept4(static_cast<int>(socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK && notifier_) {
                // Out of descriptors or the like: a look again in a moment rather than a loop that spins.
                notifier_->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (notifier_ && !paused_) notifier_->setEnabled(true);
                });
            }
            return;
        }
        if (OnAccepted) OnAccepted(fd);
        else ::close(fd);
    }
}

TRciListener::~TRciListener() {
    delete notifier_;
    notifier_ = nullptr;
}

// --- connection ---

TRciConnection::TRciConnection(int fd, QObject* parent) : QObject(parent), fd_(fd) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Every answer goes out in one write; answers to requests sent together must not wait for the client's
    // acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    readNotifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Read, this);
    writeNotifier_ = new QSocketNotifier(static_cast<qintptr>(fd_), QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    QObject::connect(readNotifier_, &QSocketNotifier::activated, this, [this] {
        if (OnReadable) OnReadable();
    });
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { WriteSome(true); });
}

TRciConnection::~TRciConnection() { CloseNow(); }

QHostAddress PeerAddressOf(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (fd < 0 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

std::size_t TRciConnection::Read(TRciFrameSplitter& frames, std::size_t max) {
    if (fd_ < 0 || inputEnded_ || max == 0) return 0;
    char data[kReadChunk];
    const ssize_t n = ::recv(fd_, data, std::min(max, sizeof data), MSG_DONTWAIT);
    if (n > 0) {
        frames.Append(data, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }
    if (n == 0) {
        // The client has closed its sending side: nothing more comes, but it may still read.
        inputEnded_ = true;
        readNotifier_->setEnabled(false);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Failed();
    }
    return 0;
}

void TRciConnection::Discard() {
    // A bounded amount each time: a client that keeps sending does not hold the loop.
    for (int i = 0; i < 16 && fd_ >= 0 && !inputEnded_; ++i) {
        TRciFrameSplitter sink;
        if (Read(sink, kReadChunk) == 0) break;
    }
}

void TRciConnection::SetReading(bool on) {
    if (fd_ >= 0) readNotifier_->setEnabled(on && !inputEnded_);
}

bool TRciConnection::ClientClosedItsSide() const {
    if (fd_ < 0 || inputEnded_) return true;
    // The system marks a connection whose client has closed its side even while its bytes wait unread.
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool TRciConnection::NothingMoreComes() const {
    if (fd_ < 0 || inputEnded_) return true;
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void TRciConnection::Write(const std::string& bytes) {
    if (fd_ < 0 || bytes.empty()) return;
    out_ += bytes;
    // Handed over now; what the system does not take yet goes out as it drains.
    WriteSome(false);
}

void TRciConnection::WriteSome(bool draining) {
    while (fd_ >= 0 && BytesToWrite() > 0) {
        const ssize_t n = ::send(fd_, out_.data() + outStart_, BytesToWrite(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outStart_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        // The client has gone: what it did not take is written to nobody.
        Failed();
        return;
    }
    if (fd_ < 0) return;
    out_.clear();
    outStart_ = 0;
    writeNotifier_->setEnabled(false);
    // Written at once from a caller's own call: the caller goes on by itself.
    if (!draining) return;
    if (closing_) {
        CloseNow();
        if (OnClosed) OnClosed();
        return;
    }
    if (OnWritten) OnWritten();
}

bool TRciConnection::CloseAfterWriting() {
    if (fd_ < 0) return true;
    closing_ = true;
    if (BytesToWrite() > 0) return false;
    CloseNow();
    return true;
}

void TRciConnection::CloseNow() {
    // Bytes left unread would turn the close into a reset, which can overtake the last answer.
    Discard();
    Abort();
}

void TRciConnection::Abort() {
    if (fd_ < 0) return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    out_.clear();
    outStart_ = 0;
}

void TRciConnection::Failed() {
    Abort();
    // Told from the loop: the caller may be in the middle of a message.
    QTimer::singleShot(0, this, [this] {
        if (OnClosed) OnClosed();
    });
}

}  // namespace nv

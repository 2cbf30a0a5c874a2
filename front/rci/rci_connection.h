#pragma once
// The remote control's listener and connections on plain descriptors, served by the main loop. A Qt socket
// ends the whole connection when the client closes its sending side; a client that has sent its last
// request and shut down its side (a script whose input ends) still reads the answers, so a connection here
// keeps writing until the server closes it.
#include <QObject>
#include <QTcpServer>

#include <cstddef>
#include <functional>
#include <string>

class QHostAddress;
class QSocketNotifier;

namespace nv {

class TRciFrameSplitter;

// The remote address of a connected socket; a null address when there is none.
QHostAddress PeerAddressOf(int fd);

// Listens like QTcpServer but accepts by itself and hands over the connected descriptors. One look takes what
// the listening socket's queue holds, up to a bound, so that a flood that connects as fast as it is accepted
// never holds the loop; a paused listener looks no more, and newcomers wait in that queue (as long as the
// system allows) in the order they came.
class TRciListener : public QTcpServer {
public:
    ~TRciListener() override;
    bool Listen(const QHostAddress& address, quint16 port);
    void Close();
    void Pause();
    void Resume();
    // Each connection accepted; the callee owns the descriptor.
    std::function<void(int)> OnAccepted;

private:
    void AcceptSome();

    QSocketNotifier* notifier_ = nullptr;
    bool paused_ = false;
};

class TRciConnection : public QObject {
public:
    // Takes over fd, a connected TCP socket; it is closed with the connection.
    explicit TRciConnection(int fd, QObject* parent = nullptr);
    ~TRciConnection() override;

    // Bytes have come, or the client has closed its sending side.
    std::function<void()> OnReadable;
    // Everything queued has been handed to the system, after some had to wait for it to drain.
    std::function<void()> OnWritten;
    // The connection closed by itself: a close after writing has finished, or writing failed (the client
    // has gone). Not called for Abort.
    std::function<void()> OnClosed;

    int Descriptor() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    QHostAddress PeerAddress() const { return PeerAddressOf(fd_); }

    // Reads at most max bytes into frames; the count read. At the end of the client's bytes InputEnded
    // holds from then on; on a reset the connection closes (OnClosed, from the loop).
    std::size_t Read(TRciFrameSplitter& frames, std::size_t max);
    // Reads and drops what has come (bytes nobody takes, so that the close is not a reset).
    void Discard();
    // Whether OnReadable is called.
    void SetReading(bool on);
    // The client has closed its sending side and every byte it sent before has been read.
    bool InputEnded() const { return inputEnded_; }
    // Whether the client has closed its sending side (or the connection is gone), also while bytes it sent
    // before wait unread.
    bool ClientClosedItsSide() const;
    // Whether nothing the client sent waits unread in the system, and nothing more comes.
    bool NothingMoreComes() const;

    // Queues bytes and hands to the system what it takes now; the rest as it drains.
    void Write(const std::string& bytes);
    std::size_t BytesToWrite() const { return out_.size() - outStart_; }
    bool Closing() const { return closing_; }
    // Closes once everything queued has been written; true when it closed at once.
    bool CloseAfterWriting();
    // Closes at once, dropping what was not written.
    void Abort();

private:
    // draining: called as the system takes more, when OnWritten or OnClosed may follow.
    void WriteSome(bool draining);
    void CloseNow();
    void Failed();

    int fd_;
    QSocketNotifier* readNotifier_;
    QSocketNotifier* writeNotifier_;
    std::string out_;
    std::size_t outStart_ = 0;
    bool inputEnded_ = false;
    bool closing_ = false;
};

}  // namespace nv

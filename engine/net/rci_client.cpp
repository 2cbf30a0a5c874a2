#include "engine/net/rci_client.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/base/cipher.h"
#include "core/base/exceptions.h"

namespace nv {

namespace {

// One receive of ReadWaiting takes at most this much: a peer that streams without end is read no faster
// than its frames are taken.
constexpr std::size_t kReadChunk = 64 * 1024;
// After a frame larger than this the splitter's storage is given back, so that one long listing does not
// keep its megabytes for the rest of the session.
constexpr std::size_t kKeptStorage = 64 * 1024;

}  // namespace

std::string RciReplyTooLongText(std::int64_t announced) {
    return "Reply packet too long: " + std::to_string(static_cast<std::uint32_t>(announced)) +
           " bytes announced, at most " + std::to_string(kRciMaxReplySize) + " accepted";
}

bool IsRciNotice(const std::string& text) {
    const int code = ReplyCode(text);
    return code == 303 || code == 701;
}

void TRciReplyStream::Append(const char* data, std::size_t size) { frames_.Append(data, size); }

void TRciReplyStream::Reset() {
    frames_ = TRciFrameSplitter();
    late_ = 0;
}

bool TRciReplyStream::TooLong() const { return frames_.FrameOversized(kRciMaxReplySize); }

bool TRciReplyStream::Ready() const { return TooLong() || frames_.FrameComplete(); }

TRciReplyStream::TTaken TRciReplyStream::Take(const std::string& key, std::string& text) {
    text.clear();
    for (;;) {
        if (TooLong()) return TTaken::TooLong;
        std::string frame;
        if (!frames_.Take(frame)) return TTaken::Nothing;
        if (frame.size() > kKeptStorage) {
            const std::string rest = frames_.Held();
            frames_ = TRciFrameSplitter();
            frames_.Append(rest.data(), rest.size());
        }
        frame.erase(0, 4);
        text = key.empty() ? std::move(frame) : DecryptText(frame, key);
        if (IsRciNotice(text)) {
            late_ = 0;
            return TTaken::Message;
        }
        if (late_ == 0) return TTaken::Message;
        --late_;
        text.clear();
    }
}

void TRciSocket::Connect(const std::string& host, int port, int timeoutMs) {
    stream_.Reset();
    TSyncSocket::Connect(host, port, timeoutMs);
}

void TRciSocket::Close() {
    TSyncSocket::Close();
    stream_.Reset();
}

bool TRciSocket::ReadWaiting() {
    if (!IsOpen()) return false;
    // A length past the bound is never read beyond: the stream ends there.
    if (stream_.TooLong()) return true;
    std::string buffer(kReadChunk, '\0');
    ssize_t n;
    do {
        n = ::recv(Handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        stream_.Append(buffer.data(), static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool RCITakeMessage(TRciSocket& socket, std::string& reply, std::string& error, const std::string& sessionKey) {
    reply.clear();
    error.clear();
    TRciReplyStream& stream = socket.Stream();
    switch (stream.Take(sessionKey, reply)) {
        case TRciReplyStream::TTaken::Nothing:
            return false;
        case TRciReplyStream::TTaken::TooLong:
            // Its end is the end of the stream: nothing more is read, and the remote control is told at once.
            // The socket itself stays for its owner to close (another thread may be about to shut it down).
            error = RciReplyTooLongText(stream.NextLength());
            if (socket.IsOpen()) ::shutdown(socket.Handle(), SHUT_RDWR);
            return true;
        case TRciReplyStream::TTaken::Message:
            if (reply.find('\r') == std::string::npos) error = kRciErrorIncompleteReply;
            return true;
    }
    return false;
}

void RCIRequest(TRciSocket& socket, int timeoutMs, const std::string& data, std::string& reply, std::string& error,
                const std::string& sessionKey) {
    reply.clear();
    error.clear();
    TRciReplyStream& stream = socket.Stream();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    bool sent = false;
    try {
        if (!data.empty()) {
            socket.SendText(data);
            sent = true;
        }
        std::string chunk;
        for (;;) {
            if (RCITakeMessage(socket, reply, error, sessionKey)) return;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !socket.WaitForRead(static_cast<int>(left.count()))) {
                // No message within the time: the socket's own error when nothing of one came, as a receive
                // that waits in vain gives it.
                if (stream.HeldSize() == 0) {
                    error = SyncSockErrorClassText(kSockReadFailed);
                } else if (stream.HeldSize() < 4) {
                    error = kRciErrorWrongReplyPacket;
                } else {
                    error = kRciErrorRequestTimedOut;
                    reply = stream.Held();
                }
                if (sent) stream.GiveUp();
                return;
            }
            socket.ReceiveText(static_cast<int>(left.count()), chunk);
            stream.Append(chunk.data(), chunk.size());
        }
    } catch (const Exception& e) {
        const std::size_t held = stream.HeldSize();
        error = held > 0 && held < 4 ? kRciErrorWrongReplyPacket : e.what();
        if (sent) stream.GiveUp();
    }
}

}  // namespace nv

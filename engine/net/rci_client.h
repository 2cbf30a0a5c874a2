#pragma once
// The client side of the remote control: its connection read as one byte stream cut by the frames'
// lengths, with the splitter the server reads its requests with (TRciFrameSplitter, core/base/rci_protocol.h),
// and the exchange of a request and its answer over it. The telnet relay logs in and relays every command
// through it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/rci_protocol.h"
#include "engine/net/blocking_socket.h"

namespace nv {

// The remote control's refusal of an unknown name, a wrong password or a disabled operator (one reply
// for all three); velmora gives the same when it refuses a login itself.
inline constexpr const char* kRciReplyBadUserOrPassword = "602\nInvalid user name or password";
inline constexpr const char* kRciErrorWrongReplyPacket = "Wrong reply packet received";
inline constexpr const char* kRciErrorRequestTimedOut = "Request timed out";
inline constexpr const char* kRciErrorIncompleteReply = "Not complete reply received";

// The longest message a client takes from the remote control, as the server bounds a request
// (kRciMaxRequestSize): a frame announcing more, or a negative length, is never buffered; the client closes
// the connection at its length field. Answers are longer than requests: a listing of the tests of a folder
// ("tl") takes some 80 bytes a test, so this holds one of about 50,000 tests.
inline constexpr std::int64_t kRciMaxReplySize = 4 << 20;

// "Reply packet too long: <n> bytes announced, at most 4194304 accepted": the error of a frame whose
// length field (announced, taken as the u32 it travels as) is past kRciMaxReplySize.
std::string RciReplyTooLongText(std::int64_t announced);

// Whether a message of the remote control is one of the two it sends on its own, "303" (inactivity) and
// "701" (another operator disconnected this one), after which it closes the connection.
bool IsRciNotice(const std::string& text);

// What has been read of a remote-control connection and not yet taken, without the socket: the bytes
// after a frame stay for the next frame, whatever the reads bring. It also keeps the stream and the
// requests in step: an answer that comes after its request was given up (its time ran out) belongs to no
// later request, and is skipped when it comes.
class TRciReplyStream {
public:
    enum class TTaken { Nothing, Message, TooLong };

    void Append(const char* data, std::size_t size);
    // A new connection: nothing held, no answer owed.
    void Reset();
    // The request under way has got no answer and is given up: its answer, when it comes, is skipped.
    void GiveUp() { ++late_; }
    // Whether Take has something to give now: a whole frame, or a length past kRciMaxReplySize.
    bool Ready() const;
    // Whether the next frame's length is negative or past kRciMaxReplySize.
    bool TooLong() const;
    // The next message (its payload, deciphered under key when one is given; the login's answer travels
    // plain) when its frame has come whole: Message. Answers owed to requests given up are skipped first;
    // a notice ("303", "701") is never skipped, and after it none is owed (the connection closes behind
    // it). TooLong, text empty, when the next frame's length is negative or past kRciMaxReplySize: the
    // stream cannot go on, and the frame stays held as it is (NextLength names it). Nothing, text empty,
    // when no frame has come whole.
    TTaken Take(const std::string& key, std::string& text);
    // The next frame's length field (signed), once its 4 bytes have come.
    std::int64_t NextLength() const { return frames_.NextLength(); }
    std::size_t HeldSize() const { return frames_.HeldSize(); }
    std::string Held() const { return frames_.Held(); }
    int Late() const { return late_; }

private:
    TRciFrameSplitter frames_;
    int late_ = 0;  // answers still to come of requests given up
};

// A connection to the remote control: the socket and what has been read of it.
class TRciSocket : public TSyncSocket {
public:
    TRciSocket() : TSyncSocket(kStream, true) {}
    // Both begin a new stream: nothing read before is kept.
    void Connect(const std::string& host, int port, int timeoutMs);
    void Close();
    TRciReplyStream& Stream() { return stream_; }
    // Reads what the connection holds now, without waiting, into the stream: one receive of at most
    // 64 KB, none once a length past the bound is held. False when the remote control has closed the
    // connection or it failed (what came before it stays to be taken); true otherwise, also when nothing
    // was waiting.
    bool ReadWaiting();
    // A message (or a length past the bound) waits to be taken, read already.
    bool MessageWaiting() const { return stream_.Ready(); }

private:
    TRciReplyStream stream_;
};

// Takes a message the connection has read already, without reading: false, reply and error empty, when
// none waits. A notice or an answer comes as RCIRequest gives it; a length past kRciMaxReplySize gives
// RciReplyTooLongText and shuts the connection down (Stream().TooLong() tells it from then on; the owner
// closes the socket).
bool RCITakeMessage(TRciSocket& socket, std::string& reply, std::string& error, const std::string& sessionKey);

// Sends data (nothing when it is empty) on the connected socket and reads the next message within
// timeoutMs: with data, its answer (answers to earlier requests that were given up are skipped; a notice
// that comes in its place is given); without, whatever the remote control sends next (a notice). The
// message may arrive in any number of segments, its length field included, and the bytes after it stay for
// the next call. reply is the payload, decrypted under sessionKey when one is given (the login exchange
// passes none: its reply is plain). error is empty on success; otherwise the socket error's message when
// no byte of the message came, "Wrong reply packet received" (the connection ended, or the time ran out,
// before the 4 length bytes were whole), "Request timed out" (reply keeps the raw bytes held), "Not
// complete reply received" (no CR in the result), RciReplyTooLongText (a length past kRciMaxReplySize: the
// connection is shut down, its stream can go no further, and every later call gives the same), or the
// socket error's message. A request that ends without its answer is given up. Never raises for a socket
// failure.
void RCIRequest(TRciSocket& socket, int timeoutMs, const std::string& data, std::string& reply, std::string& error,
                const std::string& sessionKey);

}  // namespace nv

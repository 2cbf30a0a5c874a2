#pragma once
// One exchange with a remote monitoring agent: connect, send one encrypted request (engine/agent/agent_protocol.h),
// read the length-prefixed reply and decrypt it. No state between calls; many threads may run requests at
// the same time, each on its own connection.
#include <cstddef>
#include <functional>
#include <string>

#include "engine/net/blocking_socket.h"

namespace nv {

// The largest reply length a peer may announce. A reply is a few lines of text; a larger figure is a
// broken or hostile peer, and believing it would have the client buffer without bound.
constexpr std::size_t kAgentMaxReplyLength = 16u * 1024 * 1024;

// Error texts of the exchange itself (socket failures carry the socket layer's text).
constexpr char kAgentWrongReplyPacket[] = "Wrong reply packet received";
constexpr char kAgentRequestTimedOut[] = "Request timed out";
// The caller's stop on its socket (TSyncSocket::SetStop) ended the exchange before the reply was whole.
constexpr char kAgentRequestStopped[] = "Request stopped";

// Exactly one of the two is meaningful: an empty ErrorText means ReplyText holds the decrypted reply.
struct OxaResult {
    std::string ReplyText;
    std::string ErrorText;
    // Why the exchange failed, in words, when more is known than ErrorText says ("Connection refused",
    // "no reply within 5 s", "no reply within 2 s: the connection was closed"); empty otherwise.
    std::string ErrorReason;
    bool Ok() const { return ErrorText.empty(); }
};

// The time-out of an agent request in milliseconds: 0 or below is the default of the agent dialogs
// (120 s), more than a day is a day.
inline constexpr int kDefaultAgentTimeoutMs = 120000;
int AgentTimeoutMs(int timeoutMs);

// Sends request to the agent at host:port under password and returns its reply. The time-out (ms) bounds
// the connect, every send and the wait for the first reply bytes; the rest of the reply, in any number of
// segments, must be there before the time-out counted from the connect runs out. Bytes after the
// announced length are decrypted along. The time-out is taken through AgentTimeoutMs: agents.lst and
// the dialogs are outside input, and 0 would wait without limit in the socket layer. A socket of the
// caller is used when given (it is closed at the end as well), else one of its own; a stop set on it
// ends the exchange within about a tenth of a second of the stop, with kAgentRequestStopped.
// Errors: kAgentWrongReplyPacket when fewer than the four length bytes came before the connection ended
// or the time-out ran out; kAgentRequestTimedOut when the reply is still incomplete at the end of the time-out; a reply longer than
// kAgentMaxReplyLength is refused with a text naming the length; socket failures (refused, unknown host,
// nothing received in time, connection closed) give the socket layer's message.
// Throws nv::Exception only when no session key can be drawn from the random source.
OxaResult OxaRequest(TSyncSocket* socket, const std::string& host, int port, int timeoutMs,
                     const std::string& password, const std::string& request);

// OxaRequest on a connection of its own whose waits look at stopped (any thread may make it true: a request
// beside a window that was dropped, or the program is stopping); once true the exchange ends within about a
// tenth of a second, with kAgentRequestStopped. An empty stopped waits as OxaRequest does.
OxaResult OxaRequest(const std::string& host, int port, int timeoutMs, const std::string& password,
                     const std::string& request, const std::function<bool()>& stopped);

// One reply on a connection the caller keeps (a request that goes on after its first reply, as a program
// upgrade does): the four length bytes and what they announce, decrypted under sessionKey. The first
// receive waits up to timeoutMs; the rest must come within timeoutMs of the call. The errors of OxaRequest
// (kAgentWrongReplyPacket, kAgentRequestTimedOut, a length above kAgentMaxReplyLength, socket failures).
OxaResult ReceiveAgentReply(TSyncSocket& socket, int timeoutMs, const std::string& sessionKey);

}  // namespace nv

/*
 * Carries out one exchange with an agent: connect, send the built packet, collect the reply until
 * its announced length is there, and decrypt it with the session key of that same packet. The
 * reply starts with a four-byte little-endian length, which decides how long ReplyReader goes on
 * reading. Socket failures and bad replies come back in ErrorText instead of being raised.
 */
#include "engine/oxa_request.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/cipher.h"
#include "engine/oxa_const.h"

namespace nv {

namespace {

constexpr int kLengthBytes = 4;

// Reads on until the deadline of the exchange; false when the time is up or nothing more came in it.
class ReplyReader {
public:
    // The clock starts at construction, so the time spent on connecting and sending is taken from
    // what ReadMore() may still wait.
    ReplyReader(TSyncSocket& socket, int timeoutMs)
        : socket_(socket), timeoutMs_(timeoutMs), start_(std::chrono::steady_clock::now()) {}

    bool ReadMore(std::string& data) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start_).count();
        // With a timeout of 5000 ms and 1200 ms gone, 3800 ms are left as the limit for the wait
        // and for the receive after it.
        const auto left = timeoutMs_ - elapsed;
        if (left <= 0 || !socket_.WaitForRead(static_cast<int>(left))) return false;
        std::string chunk;
        socket_.ReceiveText(static_cast<int>(left), chunk);
        data += chunk;
        return true;
    }

private:
    TSyncSocket& socket_;
    int timeoutMs_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

OxaResult OxaRequest(TSyncSocket* socket, const std::string& host, int port, int timeoutMs,
                     const std::string& password, const std::string& request) {
    OxaResult result;
    std::unique_ptr<TSyncSocket> own;
    if (!socket) {
        own = std::make_unique<TSyncSocket>(TSyncSocket::kStream, true);
        socket = own.get();
    }
    // Declared after own, so it is destroyed first and Close() still has a live socket. A socket
    // passed in by the caller is closed too, on every way out.
    struct Closer {
        TSyncSocket* socket;
        ~Closer() { socket->Close(); }
    } closer{socket};

    try {
        ReplyReader reader(*socket, timeoutMs);
        socket->Connect(host, port, timeoutMs);
        const AgentRequestPacket packet = BuildAgentRequest(password, request);
        socket->SendText(packet.Packet);

        std::string data;
        socket->ReceiveText(timeoutMs, data);
        // The length may come split from the rest like any other bytes of the stream; only a connection
        // that ends (or stays silent) before it is whole has sent a broken packet.
        while (data.size() < kLengthBytes) {
            bool more = false;
            // A socket error before the length is whole is reported as a broken packet. The same
            // error later, while the body is read, goes to the outer catch and keeps its own text.
            try {
                more = reader.ReadMore(data);
            } catch (const EYQSyncSockError&) {
            }
            if (!more) {
                result.ErrorText = kAgentWrongReplyPacket;
                return result;
            }
        }
        // The cast to 32 bits drops any sign extension before the value is widened: the bytes 10
        // 00 00 00 give 16, and FF FF FF FF gives 4294967295, not a negative number that would
        // slip under the limit.
        const std::uint64_t length = static_cast<std::uint32_t>(ReadLittleEndian(data, kLengthBytes));
        if (length > kAgentMaxReplyLength) {
            result.ErrorText = "Reply packet too long: " + std::to_string(length) + " bytes announced, at most " +
                               std::to_string(kAgentMaxReplyLength) + " accepted";
            return result;
        }
        // The subtraction cannot wrap, because the loop above left at least four bytes in data. An
        // announced length of 16 is complete at 20 bytes.
        while (data.size() - kLengthBytes < length) {
            if (!reader.ReadMore(data)) {
                result.ErrorText = kAgentRequestTimedOut;
                return result;
            }
        }
        result.ReplyText = AgentDecrypt(data.substr(kLengthBytes), packet.SessionKey);
    } catch (const EYQSyncSockError& e) {
        result.ReplyText.clear();
        result.ErrorText = e.what();
    }
    return result;
}

}  // namespace nv

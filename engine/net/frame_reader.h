#pragma once
// Reading one length-prefixed reply (a 4-byte little-endian length, then the payload) that may arrive in
// any number of segments, the length itself included, within one time limit counted from the reader's
// creation. The agent client reads its replies through it: one reply to one request, after which nothing of
// the connection is read again but a later reply the agent sends on its own turn. (The remote control's
// client reads its connection as a stream with the server's frame splitter: engine/net/rci_client.h.)
#include <chrono>
#include <cstddef>
#include <string>

#include "engine/net/blocking_socket.h"

namespace nv {

inline constexpr std::size_t kFrameLengthBytes = 4;

class TFrameReader {
public:
    TFrameReader(TSyncSocket& socket, int timeoutMs);

    // Waits for more bytes within what is left of the time and appends them; false when the time is up
    // or nothing came in it. A socket failure (the peer closed, a read error) raises EYQSyncSockError.
    bool ReadMore(std::string& data);
    // Reads until data holds the whole length field; false when the peer ended the connection, or the
    // time ran out, before it was whole.
    bool ReadLengthField(std::string& data);

private:
    TSyncSocket& socket_;
    int timeoutMs_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace nv

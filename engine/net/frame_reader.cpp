#include "engine/net/frame_reader.h"

namespace nv {

TFrameReader::TFrameReader(TSyncSocket& socket, int timeoutMs)
    : socket_(socket), timeoutMs_(timeoutMs), start_(std::chrono::steady_clock::now()) {}

bool TFrameReader::ReadMore(std::string& data) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    const auto left = timeoutMs_ - elapsed;
    if (left <= 0 || !socket_.WaitForRead(static_cast<int>(left))) return false;
    std::string chunk;
    socket_.ReceiveText(static_cast<int>(left), chunk);
    data += chunk;
    return true;
}

bool TFrameReader::ReadLengthField(std::string& data) {
    // The length may come split from the rest like any other bytes of the stream; only a connection that
    // ends (or stays silent) before it is whole has sent a broken packet.
    while (data.size() < kFrameLengthBytes) {
        try {
            if (!ReadMore(data)) return false;
        } catch (const EYQSyncSockError&) {
            return false;
        }
    }
    return true;
}

}  // namespace nv

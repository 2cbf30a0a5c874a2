#pragma once
// Messages between the programs of one installation on this computer (asking a running instance to
// show its window, handing log records over): a local socket per receiver, one message per packet,
// accepted only from the receiver's own user or root.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/exceptions.h"

namespace nv {

class EMsgBusError : public Exception {
public:
    using Exception::Exception;
};

// The largest message body one packet carries.
constexpr size_t kMsgBusMaxBody = 64 * 1024;

// The id of a named message, the same in every program and run (never 0), so sender and receiver agree
// on "YQ Norvane Registered Message" without asking each other.
uint32_t RegisterMessageName(const std::string& name);

// Where receivers put their sockets, in the order senders look: the program folder (the executable's
// folder or $NORVANE_HOME), then $XDG_RUNTIME_DIR/norvane-<8 hex digits naming the program folder>.
std::vector<std::string> MsgBusFolders();

// The packet: "NVMB", the message id (4 bytes, little-endian), the body.
std::string EncodeMsgBusPacket(uint32_t messageId, const std::string& body);
// False for anything that is not a whole packet of that form.
bool DecodeMsgBusPacket(const std::string& packet, uint32_t& messageId, std::string& body);

// The copy-data message: a block of bytes handed to another program's window, with the sender's
// "window handle" (for the programs here: the sender's process id) and a number the receiver may use.
constexpr uint32_t kMsgCopyData = 0x004A;
// The answer of a receiver that took a log hand-over.
constexpr int64_t kCopyDataAccepted = 3333;

struct CopyDataPacket {
    uint64_t wParam = 0;
    uint32_t dwData = 0;
    std::string data;
};

// The body of a copy-data message: wParam (8 bytes, little-endian), dwData (4 bytes), the data.
std::string EncodeCopyData(const CopyDataPacket& packet);
// False for a body shorter than its 12-byte head.
bool DecodeCopyData(const std::string& body, CopyDataPacket& packet);

// Resolves overloads: a receiver whose callback answers with a number.
struct MsgBusWithResult {};

class MsgBusServer {
public:
    using Callback = std::function<void(uint32_t messageId, const std::string& body)>;
    // The returned number goes back to the sender (see MsgBusSendForResult).
    using ResultCallback = std::function<int64_t(uint32_t messageId, const std::string& body)>;

    // Listens under name (letters, digits, "_", "-", "." only) in the first folder where the socket can
    // be made. The callback runs in the server's own thread: hand the work to the main thread from it.
    // A message is accepted when the callback returns; one that throws counts as refused.
    // Throws EMsgBusError when the name is taken by a running receiver or no folder can hold it.
    MsgBusServer(const std::string& name, Callback callback, std::vector<std::string> folders = MsgBusFolders());
    // The same for a receiver that answers with a number (0 for the plain form above).
    MsgBusServer(const std::string& name, MsgBusWithResult, ResultCallback callback,
                 std::vector<std::string> folders = MsgBusFolders());
    ~MsgBusServer();
    MsgBusServer(const MsgBusServer&) = delete;
    MsgBusServer& operator=(const MsgBusServer&) = delete;

    const std::string& SocketPath() const { return path_; }
    // Senders turned away because they ran as another user.
    unsigned Refused() const { return refused_; }

private:
    void Run();
    void Serve(int client);

    void Open(const std::string& name, const std::vector<std::string>& folders);

    ResultCallback callback_;
    std::string path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<unsigned> refused_{0};
    std::thread thread_;
};

// Sends one message to the receiver of that name; true when it accepted the message.
bool MsgBusSend(const std::string& name, uint32_t messageId, const std::string& body,
                const std::vector<std::string>& folders = MsgBusFolders());
// The same, also giving the receiver's answer number; false (result untouched) when nobody accepted.
bool MsgBusSendForResult(const std::string& name, uint32_t messageId, const std::string& body, int64_t& result,
                         const std::vector<std::string>& folders = MsgBusFolders());

// The names of the receivers whose names begin with prefix (case-sensitive), each once, in the order of
// folders then by name. Listed from their sockets without contacting them: one that has ended since
// simply refuses the message sent to it.
std::vector<std::string> MsgBusReceivers(const std::string& prefix,
                                         const std::vector<std::string>& folders = MsgBusFolders());

}  // namespace nv

/*
 * Passes short messages between processes over Unix sequenced-packet sockets, with one connection,
 * one packet and one answer per message. A server binds a socket file called after its name in the
 * first folder that works, and its thread then accepts clients one at a time, checks their user,
 * decodes the packet, runs the callback and replies. A sender tries its folders in order and talks
 * to the first receiver that accepts a connection, so both sides need a folder in common. Closing
 * the connection without a reply is how a message is refused. Since clients are served in turn, a
 * slow callback delays the others, and senders wait a limited time.
 */
#include "platform/msgbus.h"

#include "core/settings/settings_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/base/crc.h"
#include "core/base/system_helpers.h"

namespace nv {

namespace {

// Four characters without a terminating zero, so its length has to come from sizeof.
const char kMagic[4] = {'N', 'V', 'M', 'B'};
// Four bytes of magic and four of message id.
constexpr size_t kHeader = 8;
constexpr char kAccepted = 'A';
constexpr int kClientTimeoutMs = 1000;  // a connected sender has this long to send its packet
constexpr int kReplyTimeoutMs = 3000;   // a sender waits this long for the receiver's answer

// The name becomes a file name, so a slash, "." and ".." must not get through. The characters are
// taken as unsigned because isalnum is undefined for negative values.
void CheckName(const std::string& name) {
    bool ok = !name.empty() && name.size() <= 64 && name != "." && name != "..";
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') ok = false;
    if (!ok) throw EMsgBusError("Invalid message receiver name \"" + name + "\"");
}

// The path must leave room for the terminating zero, which comes from clearing addr. A longer one
// is reported as false and not cut, since a cut path would name another socket.
bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Owns one descriptor and closes it at the end of the scope, so the early returns below leak
// nothing; -1 stands for none.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller, who must close it from then on.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Also true when the other side has hung up, so the recv that follows must still handle 0 bytes. A
// signal restarts the wait with the full timeout.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Connects to a live receiver at path; -1 when nobody listens there.
int ConnectTo(const std::string& path) {
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return -1;
    Fd s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return -1;
    // A socket file whose receiver has ended refuses the connection, which is how Open tells a
    // leftover from a live one.
    if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    return s.release();
}

}  // namespace

// The top two bits are set and 30 bits of the CRC fill the rest: a CRC of 0x12345678 gives
// 0xD2345678. Names whose CRCs agree in those 30 bits share an id.
uint32_t RegisterMessageName(const std::string& name) {
    // Named ids live above the fixed ones, as registered window messages did.
    return 0xC0000000u | (CrcOfString(name) & 0x3FFFFFFFu);
}

std::vector<std::string> MsgBusFolders() {
    std::string program = ProgramFolder();
    // The text is hashed below, so the same folder with and without a final slash must read the
    // same. A lone "/" is kept.
    if (program.size() > 1 && program.back() == '/') program.pop_back();
    std::vector<std::string> folders = {program};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        // Eight digits and the terminating zero.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(CrcOfString(program)));
        folders.push_back(std::string(runtime) + "/norvane-" + hex);
    }
    return folders;
}

// The id goes low byte first: 0x004A becomes 4A 00 00 00. A body of exactly kMsgBusMaxBody bytes
// still passes.
std::string EncodeMsgBusPacket(uint32_t messageId, const std::string& body) {
    if (body.size() > kMsgBusMaxBody) throw EMsgBusError("Message too long");
    std::string packet(kMagic, sizeof kMagic);
    for (int i = 0; i < 4; ++i) packet += static_cast<char>((messageId >> (8 * i)) & 0xFF);
    return packet + body;
}

// The size is checked before the bytes are looked at, and the outputs are written only once the
// packet has passed both tests.
bool DecodeMsgBusPacket(const std::string& packet, uint32_t& messageId, std::string& body) {
    if (packet.size() < kHeader || packet.size() > kHeader + kMsgBusMaxBody) return false;
    if (std::memcmp(packet.data(), kMagic, sizeof kMagic) != 0) return false;
    messageId = 0;
    // Without the unsigned char step a byte such as 0xC0 could be sign-extended and set the bits
    // above it.
    for (int i = 0; i < 4; ++i) messageId |= uint32_t(static_cast<unsigned char>(packet[4 + i])) << (8 * i);
    body = packet.substr(kHeader);
    return true;
}

// The 12-byte head counts towards the body limit, so at most 65524 bytes of data fit into one
// message.
std::string EncodeCopyData(const CopyDataPacket& packet) {
    std::string body;
    for (int i = 0; i < 8; ++i) body += static_cast<char>((packet.wParam >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) body += static_cast<char>((packet.dwData >> (8 * i)) & 0xFF);
    return body + packet.data;
}

// A body of exactly 12 bytes is valid and gives empty data.
bool DecodeCopyData(const std::string& body, CopyDataPacket& packet) {
    if (body.size() < 12) return false;
    packet.wParam = 0;
    packet.dwData = 0;
    for (int i = 0; i < 8; ++i) packet.wParam |= uint64_t(static_cast<unsigned char>(body[i])) << (8 * i);
    for (int i = 0; i < 4; ++i) packet.dwData |= uint32_t(static_cast<unsigned char>(body[8 + i])) << (8 * i);
    packet.data = body.substr(12);
    return true;
}

// Wraps the plain callback in one that answers 0. An empty callback is not wrapped: callback_ then
// stays empty and Serve accepts messages without calling anything, whereas a wrapped empty one
// would throw and refuse them.
MsgBusServer::MsgBusServer(const std::string& name, Callback callback, std::vector<std::string> folders) {
    if (callback)
        callback_ = [cb = std::move(callback)](uint32_t id, const std::string& body) -> int64_t {
            cb(id, body);
            return 0;
        };
    Open(name, folders);
}

MsgBusServer::MsgBusServer(const std::string& name, MsgBusWithResult, ResultCallback callback,
                           std::vector<std::string> folders)
    : callback_(std::move(callback)) {
    Open(name, folders);
}

// Binds, listens and creates the wake pipe before starting the thread, because Run uses them at
// once. A throw here leaves the constructor, so the destructor will not run.
void MsgBusServer::Open(const std::string& name, const std::vector<std::string>& folders) {
    CheckName(name);
    // Keeps the reason of the last folder that failed, for the final message; this text remains if
    // the list is empty.
    std::string lastError = "no folder";
    for (const std::string& folder : folders) {
        // A runtime folder of our own is made private; the program folder is left as it is.
        if (folder != folders.front()) ::mkdir(folder.c_str(), 0700);
        const std::string path = folder + "/" + name + ".sock";
        sockaddr_un addr;
        if (!MakeAddress(path, addr)) {
            lastError = SystemErrorText(ENAMETOOLONG);
            continue;
        }
        Fd s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (s.get() < 0) throw EMsgBusError(SystemErrorText(errno));
        // bind creates the socket file. EADDRINUSE means the file exists, live or left over; other
        // errors, such as a missing or read-only folder, lead on to the next folder.
        if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            const int err = errno;
            if (err != EADDRINUSE) {
                lastError = SystemErrorText(err);
                continue;
            }
            // A live receiver sees this probe as a client that hangs up without sending, and
            // ignores it.
            const int live = ConnectTo(path);
            if (live >= 0) {
                ::close(live);
                throw EMsgBusError("A receiver named \"" + name + "\" is already running");
            }
            // Left behind by a receiver that ended without cleaning up.
            ::unlink(path.c_str());
            // Can still fail, for instance when the old file could not be removed.
            if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                lastError = SystemErrorText(errno);
                continue;
            }
        }
        // Who may send is decided by the peer's credentials, not by the file's mode.
        ::chmod(path.c_str(), 0666);
        if (::listen(s.get(), 16) != 0) throw EMsgBusError(SystemErrorText(errno));
        // Set once the socket is listening; a listen_ of 0 or more is the sign of success tested
        // after the loop.
        path_ = path;
        listen_ = s.release();
        break;
    }
    if (listen_ < 0) throw EMsgBusError("Cannot create message receiver \"" + name + "\": " + lastError);
    // The pipe lets the destructor wake the thread out of a poll that has no timeout.
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(listen_);
        ::unlink(path_.c_str());
        throw EMsgBusError(SystemErrorText(err));
    }
    thread_ = std::thread([this] { Run(); });
}

// The byte wakes Run and join waits for a callback still at work, so the server must not be
// destroyed from its own callback. The descriptors are closed after the join because the thread
// uses them until then.
MsgBusServer::~MsgBusServer() {
    const char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(listen_);
    ::unlink(path_.c_str());
}

void MsgBusServer::Run() {
    for (;;) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the socket, so a stop request wins over clients still waiting.
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        // The client is closed when this scope ends, whether or not Serve has replied. A failed
        // accept just leads back to the wait.
        Fd client(::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.get() >= 0) Serve(client.get());
    }
}

void MsgBusServer::Serve(int client) {
    ucred peer{};
    socklen_t len = sizeof peer;
    // The kernel recorded these credentials when the client connected; they are not something the
    // packet claims.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return;
    if (peer.uid != ::geteuid() && peer.uid != 0) {
        // Atomic, because Refused may be called from another thread.
        ++refused_;
        return;  // closing without an answer is the refusal
    }
    // A sender that connects and says nothing must not hold the receiver up.
    if (!WaitReadable(client, kClientTimeoutMs)) return;
    // One byte more than the largest valid packet. A longer one is cut to the buffer size, and the
    // full 65545 bytes then fail the size check in DecodeMsgBusPacket; without the extra byte the
    // cut packet would pass as whole.
    std::string packet(kHeader + kMsgBusMaxBody + 1, '\0');
    ssize_t n;
    do {
        n = ::recv(client, packet.data(), packet.size(), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // 0 means that the client closed without sending.
    if (n <= 0) return;
    packet.resize(static_cast<size_t>(n));
    uint32_t id;
    std::string body;
    if (!DecodeMsgBusPacket(packet, id, body)) return;
    int64_t result = 0;
    if (callback_) {
        // An exception leaving the thread would end the program. Returning without a reply tells
        // the sender that the message was refused.
        try {
            result = callback_(id, body);
        } catch (...) {
            return;
        }
    }
    // The acceptance mark, then the answer number (8 bytes, little-endian).
    char reply[9] = {kAccepted};
    // Shifted as unsigned so that negative results keep their bit pattern: 3333 is sent as 05 0D
    // and six zero bytes.
    for (int i = 0; i < 8; ++i) reply[1 + i] = static_cast<char>((static_cast<uint64_t>(result) >> (8 * i)) & 0xFF);
    // Without MSG_NOSIGNAL a sender that has already gone would raise SIGPIPE here. The message is
    // handled by now, so a failed reply is ignored.
    [[maybe_unused]] ssize_t sent = ::send(client, reply, sizeof reply, MSG_NOSIGNAL);
}

bool MsgBusSend(const std::string& name, uint32_t messageId, const std::string& body,
                const std::vector<std::string>& folders) {
    int64_t result = 0;
    return MsgBusSendForResult(name, messageId, body, result, folders);
}

// Goes to the first folder where a receiver accepts the connection. Once connected, a failure
// returns false without trying further folders, so the message is not given to a second receiver.
// Throws EMsgBusError for an invalid name or a body that is too long.
bool MsgBusSendForResult(const std::string& name, uint32_t messageId, const std::string& body, int64_t& result,
                         const std::vector<std::string>& folders) {
    CheckName(name);
    const std::string packet = EncodeMsgBusPacket(messageId, body);
    for (const std::string& folder : folders) {
        Fd s(ConnectTo(folder + "/" + name + ".sock"));
        if (s.get() < 0) continue;
        if (::send(s.get(), packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size()))
            return false;
        // On a timeout the receiver may still handle the message later, so false does not prove
        // that it had no effect.
        if (!WaitReadable(s.get(), kReplyTimeoutMs)) return false;
        char reply[9] = {};
        const ssize_t n = ::recv(s.get(), reply, sizeof reply, 0);
        // 0 bytes is the connection closed without a reply, that is, a refusal.
        if (n < 1 || reply[0] != kAccepted) return false;
        int64_t value = 0;
        // A reply holding just the acceptance mark counts as accepted with the number 0.
        if (n == sizeof reply) {
            uint64_t u = 0;
            for (int i = 0; i < 8; ++i) u |= uint64_t(static_cast<unsigned char>(reply[1 + i])) << (8 * i);
            value = static_cast<int64_t>(u);
        }
        result = value;
        return true;
    }
    return false;
}

// Lists a name found in several folders at its first place, the one a sender would try first.
std::vector<std::string> MsgBusReceivers(const std::string& prefix, const std::vector<std::string>& folders) {
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        std::vector<std::string> here;
        while (const dirent* entry = ::readdir(dir)) {
            std::string file = entry->d_name;
            constexpr std::string_view kExt = ".sock";
            // The name must be longer than the extension, so a file called just ".sock" does not
            // give an empty name.
            if (file.size() <= kExt.size() || file.compare(file.size() - kExt.size(), kExt.size(), kExt) != 0) continue;
            file.resize(file.size() - kExt.size());
            // A name shorter than prefix does not match; an empty prefix matches all names.
            if (file.compare(0, prefix.size(), prefix) != 0) continue;
            struct stat st;
            // lstat does not follow links, so a symbolic link is left out, as is an ordinary file
            // with this extension.
            if (::lstat((folder + "/" + entry->d_name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
            here.push_back(file);
        }
        ::closedir(dir);
        // Sorted per folder before merging, which keeps the order of the folders above the order
        // of names.
        std::sort(here.begin(), here.end());
        for (std::string& n : here)
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
    }
    return names;
}

}  // namespace nv

/*
 * Accepts loopback connections on one thread and serves each on a thread of its own, which splits
 * the byte stream into frames. The first frame of a connection must be a valid login, which sets
 * its session key; later frames are deciphered, recorded and answered. The lock guards the client,
 * thread and request lists and the setting of a key, since Notify and the waiting test look at
 * them from other threads. The destructor wakes the blocked threads by shutting their sockets
 * down, and closes descriptors only after the joins.
 */
#include "tests/support/recording_rci_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

struct RecordingRciServer::Client {
    int fd = -1;
    std::string key;  // the session key once logged in
    std::mutex sendLock;
    // Replies from the serving thread and messages from Notify can meet on one socket; the lock
    // keeps the bytes of one frame from landing inside another.
    void Send(const std::string& bytes) {
        std::lock_guard<std::mutex> guard(sendLock);
        size_t done = 0;
        // send may take only part of the bytes, so the rest is offered again; an error ends the
        // attempt silently, as the client may have gone.
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
};

RecordingRciServer::RecordingRciServer(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 16);
    // The address was bound with port 0, so the system chose a free port, which getsockname reads
    // back.
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RecordingRciServer::~RecordingRciServer() {
    // Set before the shutdown, because the accept loop checks it as soon as accept returns; the
    // other way round it could go on accepting.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    ::close(listenFd_);
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& c : clients_) ::shutdown(c->fd, SHUT_RDWR);
    }
    // Joined without the lock, since a serving thread may still need it to store a key or a
    // request. The accept thread has ended by now, so the list no longer grows.
    for (std::thread& t : threads_) t.join();
    for (const auto& c : clients_) ::close(c->fd);
}

void RecordingRciServer::AcceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (stopping_) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        auto client = std::make_shared<Client>();
        client->fd = fd;
        // Client and thread are added under one lock.
        std::lock_guard<std::mutex> guard(lock_);
        clients_.push_back(client);
        threads_.emplace_back([this, client] { Serve(client); });
    }
}

void RecordingRciServer::Serve(std::shared_ptr<Client> client) {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(client->fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
        // One recv can bring part of a frame or several frames; an incomplete rest stays in the
        // buffer for the next round.
        while (nv::PacketComplete(buffer)) {
            // The four-byte length does not count itself: a value of 10 means a frame of 14 bytes.
            const size_t size = 4 + static_cast<size_t>(nv::ReadLittleEndian(buffer, 4));
            const std::string frame = buffer.substr(0, size);
            buffer.erase(0, size);
            if (client->key.empty()) {
                std::string name, digest, reply, encryptedKey;
                const bool parsed = nv::ParseLoginPacket(frame, name, digest, reply, encryptedKey);
                if (parsed && name == user_ && digest == nv::Md5Digest(password_)) {
                    {
                        // Notify reads the key under this lock to tell who is logged in. Only this
                        // thread writes it, so its own reads need no lock.
                        std::lock_guard<std::mutex> guard(lock_);
                        client->key = nv::DecryptText(encryptedKey, password_);
                    }
                    ++logins_;
                    client->Send(nv::PlainFrame("200\nHello " + name + "\n\r"));
                } else {
                    ++refused_;
                    client->Send(nv::PlainFrame("602\nInvalid user name or password\n\r"));
                    ::shutdown(client->fd, SHUT_RDWR);
                    return;
                }
                continue;
            }
            const std::string request = nv::DecryptText(frame.substr(4), client->key);
            {
                // Recorded before the reply goes out, so a client that has its reply can already
                // find the request in Requests.
                std::lock_guard<std::mutex> guard(lock_);
                requests_.push_back(request);
            }
            changed_.notify_all();
            const std::string reply = Reply ? Reply(request) : "200\nok\n\r";
            client->Send(nv::EncryptFramed(reply, client->key, 4));
        }
    }
}

std::vector<std::string> RecordingRciServer::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

bool RecordingRciServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void RecordingRciServer::Notify(const std::string& text, bool close) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& c : clients_) {
        if (c->key.empty()) continue;
        c->Send(nv::EncryptFramed(text, c->key, 4));
        // Shutdown only: it ends the recv in the serving thread, while the descriptor stays open
        // until the destructor closes it.
        if (close) ::shutdown(c->fd, SHUT_RDWR);
    }
}

// Below the range of outgoing connections' local ports: the port is handed to a program started later, and
// another test's connection could take one from that range meanwhile.
int FreeLoopbackTcpPort() { return ClosedTcpPort(); }

}  // namespace nvtest

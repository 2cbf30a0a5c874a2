#pragma once
// A stand-in for the monitor's remote control that records what a client sends: it listens on a free
// loopback port, takes the login of one operator (name and password as given), deciphers every request
// and answers it with the text Reply gives. Notify sends an unsolicited message to every logged-in
// client, as the monitor does before it closes an idle session.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nvtest {

// A TCP port on loopback that nothing listens on just now.
int FreeLoopbackTcpPort();

class RecordingRciServer {
public:
    RecordingRciServer(std::string user, std::string password);
    ~RecordingRciServer();
    RecordingRciServer(const RecordingRciServer&) = delete;
    RecordingRciServer& operator=(const RecordingRciServer&) = delete;

    int Port() const { return port_; }
    // The reply text of a request text; by default "200\nok\n\r". Set before clients connect.
    std::function<std::string(const std::string& request)> Reply;

    // The deciphered request texts, in the order received.
    std::vector<std::string> Requests() const;
    // Waits up to timeoutMs until at least count requests have come; false when they did not.
    bool WaitForRequests(size_t count, int timeoutMs = 5000) const;
    // Logins accepted and refused so far.
    int Logins() const { return logins_; }
    int Refused() const { return refused_; }
    // Sends text, enciphered, to every logged-in client; then closes their connections when close is set.
    void Notify(const std::string& text, bool close);

private:
    struct Client;
    void AcceptLoop();
    void Serve(std::shared_ptr<Client> client);

    std::string user_;
    std::string password_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> logins_{0};
    std::atomic<int> refused_{0};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> requests_;
    std::vector<std::shared_ptr<Client>> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

}  // namespace nvtest

#pragma once
// Real servers from Debian's packages for the service checks, each on a free loopback port with its files
// in a temp folder, stopped and removed by the destructor:
//   AiosmtpdServer   an SMTP sink (python3-aiosmtpd), VRFY answered 250/550 or left to the server (252)
//   ChronyServer     chronyd serving its own clock, as synchronised or not (needs root)
//   FreeRadiusServer freeradius with users from a small users file and secret "testing123"
//   DovecotServer    dovecot serving POP3 and IMAP from Maildirs of passwd-file users
//   SlapdServer      slapd on an mdb folder filled by slapadd
// and DelayingRelay, a TCP relay that holds each client request back for a while (a slow server).
// Ready() tells whether the server came up; a test skips when the package is missing (Available()).
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "nv_srv");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class AiosmtpdServer {
public:
    explicit AiosmtpdServer(bool vrfyHandler);
    static bool Available();
    int Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    TempFolder dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildServer> server_;
};

class ChronyServer {
public:
    explicit ChronyServer(bool localStratum);
    static bool Available();  // installed and running as root
    int Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    TempFolder dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildServer> server_;
};

class FreeRadiusServer {
public:
    // users: name and clear-text password of each user the server knows.
    explicit FreeRadiusServer(const std::vector<std::pair<std::string, std::string>>& users);
    ~FreeRadiusServer();
    static bool Available();
    static constexpr const char* kSecret = "testing123";
    int Port() const { return port_; }
    bool Ready() const { return ready_; }
    const std::string& Log() const { return log_; }  // why it did not come up
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    TempFolder dir_;
    int port_ = 0;
    bool ready_ = false;
    std::string log_;
    std::unique_ptr<ChildServer> server_;
};

struct MailUser {
    std::string Name;
    std::string Password;  // no ':' (the passwd-file separator)
};

class DovecotServer {
public:
    explicit DovecotServer(const std::vector<MailUser>& users);
    static bool Available();
    int Pop3Port() const { return pop3_; }
    int ImapPort() const { return imap_; }
    bool Ready() const { return ready_; }
    std::string Log() const;
    // Puts a message of exactly size bytes into the user's INBOX: into new/ (recent) or cur/ (seen).
    void AddMessage(const std::string& user, size_t size, bool toNew = true);
    // Opens the INBOX read-write with Python's imaplib, as the user's own mail client does, so the
    // messages there stop being recent. False when that failed.
    bool ReadWithClient(const std::string& user, const std::string& password) const;

private:
    std::filesystem::path Maildir(const std::string& user) const;

    TempFolder dir_;
    int pop3_ = 0;
    int imap_ = 0;
    bool ready_ = false;
    int serial_ = 0;
    std::unique_ptr<ChildServer> server_;
};

class SlapdServer {
public:
    // Base "dc=example,dc=org" with "ou=people" and `people` inetOrgPerson entries below it;
    // anonCred: a simple bind with an empty name and a password counts as anonymous.
    SlapdServer(int people, bool anonCred);
    static bool Available();
    static constexpr const char* kBase = "dc=example,dc=org";
    int Port() const { return port_; }
    bool Ready() const { return ready_; }
    std::string Log() const;

private:
    TempFolder dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildServer> server_;
};

// Accepts on a free loopback port and relays every connection to 127.0.0.1:targetPort; each chunk the
// client sends reaches the server delayMs later, answers come back at once.
class DelayingRelay {
public:
    DelayingRelay(int targetPort, int delayMs);
    ~DelayingRelay();
    int Port() const { return port_; }

private:
    void Serve();
    void Relay(int client);

    int target_;
    int delay_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
    std::thread thread_;
};

}  // namespace nvtest

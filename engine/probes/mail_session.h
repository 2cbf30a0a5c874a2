#pragma once
// One mailbox session on libcurl (pop3:// or imap://): the login happens with the first command, later
// commands go over the same connection. Credentials are handed to libcurl as they are; libcurl quotes
// and escapes them for the protocol, so blanks, quotes and backslashes in a password log in.
#include <functional>
#include <string>

namespace nv {

class TMailSession {
public:
    // address: a resolved numeric IPv4 address; timeoutSec bounds each command including the connect.
    TMailSession(const std::string& scheme, const std::string& address, int port, const std::string& user,
                 const std::string& password, int timeoutSec, std::function<bool()> cancelled = {});
    ~TMailSession();
    TMailSession(const TMailSession&) = delete;
    TMailSession& operator=(const TMailSession&) = delete;

    // Sends one command (logging in first on a new connection). What the server sends besides its
    // status lines goes to body (at most 16 MB; more fails the command). noBody: a one-line answer is
    // expected. The libcurl result code (0 on success).
    int Run(const std::string& command, bool noBody, std::string& body);
    // The server's or libcurl's message of the last failure.
    const std::string& ErrorText() const { return error_; }

private:
    void* curl_ = nullptr;
    std::string url_;
    std::function<bool()> cancelled_;
    std::string error_;
};

// The test status of a failed command by its libcurl code: 4 host not found; 2 no connection,
// time-out or broken connection; 8 the server refused (login, -ERR, NO, missing mailbox); 3 the rest.
uint8_t MailFailureStatus(int curlCode);

}  // namespace nv

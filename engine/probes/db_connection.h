#pragma once
// A login to a database server and nothing more: set the fields, connect, see whether the session is
// open, disconnect. One implementation per client library (PostgreSQL, MySQL/MariaDB, Firebird and the
// TDS servers); the login checks use only this.
#include <functional>
#include <memory>
#include <string>

namespace nv {

// Every login gives up after this long, also against a server that accepts and then stays silent.
constexpr int kDbLoginTimeoutS = 30;

class TDbConnection {
public:
    virtual ~TDbConnection() = default;

    std::string Host;
    int Port = 0;  // 0: the client library's default
    std::string Database;
    std::string User;
    std::string Password;
    int Protocol = 0;  // Firebird only: 0 TCP; any other transport is not available here
    int TimeoutS = kDbLoginTimeoutS;
    // When set and true, a login in progress gives up (the program is stopping); polled while waiting.
    std::function<bool()> Stop;

    // Opens the session. A failure is not raised: Connected() stays false and ErrorText() says why.
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
    const std::string& ErrorText() const { return error_; }

protected:
    std::string error_;
};

std::unique_ptr<TDbConnection> CreatePgConnection();
std::unique_ptr<TDbConnection> CreateMySqlConnection();
std::unique_ptr<TDbConnection> CreateFirebirdConnection();

}  // namespace nv

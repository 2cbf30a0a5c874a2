#pragma once
// A throw-away MariaDB server from Debian's packages: a fresh data folder in a temp folder (no option
// files read), listening on 127.0.0.1 on a free port, with one database and one password user. Under
// root the server runs as the unprivileged user "nobody".
//
//   nvtest::MariaDbServer db;
//   if (!nvtest::MariaDbServer::Available()) GTEST_SKIP() << "MariaDB server not installed";
//   db.Start();                       // throws with the server's log when it does not come up
#include <memory>
#include <string>

#include "tests/support/child_process.h"

namespace nvtest {

class MariaDbServer {
public:
    MariaDbServer() = default;
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    static bool Available();
    void Start();
    void Stop();

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    std::string User() const { return "norvane"; }
    std::string Password() const { return "my-test-secret"; }
    std::string Database() const { return "norvane"; }

    // Runs sql with the mariadb client as the administrator over the server's socket; returns stdout.
    std::string Sql(const std::string& sql) const;

private:
    std::string dir_;
    int port_ = 0;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest

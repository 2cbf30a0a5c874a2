#pragma once
// A throw-away Firebird server from Debian's packages: its own root folder in a temp folder (its own
// firebird.conf with the port and the loopback address, the packaged plugins linked in, a copy of the
// packaged security database with one password user made by isql-fb) and one database file.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

class FirebirdServer {
public:
    FirebirdServer() = default;
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    static bool Available();
    void Start();

    int Port() const { return port_; }
    std::string User() const { return "NORVANE"; }
    std::string Password() const { return "fbsecret"; }
    std::string Database() const { return dir_ + "/norvane.fdb"; }

    // isql-fb as a client of the running server; its exit code (0: logged in and ran the statement).
    int IsqlLogin(const std::string& server, const std::string& database, const std::string& user,
                  const std::string& password) const;

private:
    ProgramResult Isql(const std::vector<std::string>& args, const std::string& input) const;

    std::string dir_;
    int port_ = 0;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest

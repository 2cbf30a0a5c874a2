#pragma once
// A throw-away PostgreSQL server from Debian's packages: a fresh cluster in a temp folder, listening on
// 127.0.0.1 on a free port, with one database and one password user. The server refuses to run as
// root, so under root the cluster and the server belong to the unprivileged user "nobody".
//
//   nvtest::PostgresServer pg;
//   if (!nvtest::PostgresServer::Available()) GTEST_SKIP() << "PostgreSQL server binaries not installed";
//   pg.Start();                       // throws with the server's log when it does not come up
//   pg.Psql("select 1");              // psql -At as the test user, returns stdout
#include <sys/types.h>

#include <string>

namespace nvtest {

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder of initdb, postgres and pg_ctl of the newest installed version; empty when absent.
    static std::string BinDir();
    static bool Available() { return !BinDir().empty(); }

    // Creates the cluster (first call only) and starts the server; waits until it accepts connections.
    void Start();
    // Stops the server (fast shutdown) and waits for it; the cluster stays for another Start(), which
    // listens on the same port unless that has been taken meanwhile.
    void Stop();
    bool Running() const { return pid_ > 0; }

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    std::string User() const { return "norvane"; }
    std::string Password() const { return "pg-test-secret"; }
    std::string Database() const { return "norvane"; }
    const std::string& Folder() const { return dir_; }

    // Runs sql through psql (-At: unaligned, tuples only) as User() on Database(); returns its output.
    std::string Psql(const std::string& sql) const;

private:
    void InitCluster();

    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool dropPrivileges_ = false;
    // In the environment of every process of the cluster (ChildServer::Mark), to end what outlives it.
    std::string mark_ = NewMark();
    static std::string NewMark();
};

}  // namespace nvtest

/*
 * Builds a private Firebird root folder, fills its security file and database, then serves them
 * from a child process on a loopback port. The start-up relies on its order: folder and
 * configuration first, then isql-fb run twice, then the server on the same files. Set-up and later
 * client logins share one isql-fb helper, which points the FIREBIRD variables at that folder. A
 * failed step throws, and the destructor clears whatever folder had been made by then.
 */
#include "tests/support/firebird_server.h"
#include "tests/support/loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace nvtest {

namespace fs = std::filesystem;

namespace {

const char kLibRoot[] = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char kSecurityDb[] = "/var/lib/firebird/3.0/system/security3.fdb";

// Below the range outgoing connections take, so no other test's client holds it when the server opens there.
int FreePort() { return nvtest::ClosedTcpPort(); }

}  // namespace

bool FirebirdServer::Available() {
    return HaveProgram("/usr/sbin/firebird") && HaveProgram("/usr/bin/isql-fb") && fs::exists(kSecurityDb) &&
           fs::exists(std::string(kLibRoot) + "/plugins");
}

// The server goes first because it works on files inside dir_. An empty dir_ means Start made no
// folder, and the error_code keeps a failed removal from throwing out of the destructor.
FirebirdServer::~FirebirdServer() {
    server_.reset();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

ProgramResult FirebirdServer::Isql(const std::vector<std::string>& args, const std::string& input) const {
    const std::string script = dir_ + "/script.sql";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before isql-fb opens it. Each call overwrites the same script.sql, so calls on one object
    // must not overlap.
    std::ofstream(script, std::ios::trunc) << input << "\nquit;\n";
    std::vector<std::string> argv = {"/usr/bin/env", "FIREBIRD=" + dir_, "FIREBIRD_LOCK=" + dir_ + "/lock",
                                     "FIREBIRD_TMP=" + dir_, "/usr/bin/isql-fb", "-q", "-i", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

void FirebirdServer::Start() {
    if (server_) return;
    std::string tmpl = (fs::temp_directory_path() / "norvane-fb-XXXXXX").string();
    // mkdtemp replaces the six X characters inside tmpl itself, so tmpl holds the real folder name
    // afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    for (const char* f : {"plugins", "intl", "firebird.msg", "UDF"})
        fs::create_symlink(std::string(kLibRoot) + "/" + f, dir_ + "/" + f);
    fs::copy_file("/etc/firebird/3.0/plugins.conf", dir_ + "/plugins.conf");
    if (fs::exists("/etc/firebird/3.0/fbintl.conf")) fs::copy_file("/etc/firebird/3.0/fbintl.conf", dir_ + "/fbintl.conf");
    std::ofstream(dir_ + "/databases.conf").close();
    fs::copy_file(kSecurityDb, dir_ + "/security3.fdb");
    // The user is created by writing to this copy, so its owner needs write access whatever mode
    // the packaged file has.
    fs::permissions(dir_ + "/security3.fdb", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(dir_ + "/lock");
    port_ = FreePort();
    std::ofstream(dir_ + "/firebird.conf") << "RemoteServicePort = " << port_ << "\nRemoteBindAddress = 127.0.0.1\n"
                                           << "SecurityDatabase = " << dir_ << "/security3.fdb\n";
    // The user and the database are made in-process (embedded) before the server opens the files.
    ProgramResult r = Isql({"-user", "SYSDBA", dir_ + "/security3.fdb"},
                           "create user " + User() + " password '" + Password() + "';\ncommit;");
    if (r.ExitCode != 0) throw std::runtime_error("isql-fb create user failed: " + r.Output);
    // The path has no host prefix, so no server is needed here. SYSDBA creates the database, hence
    // the grant that lets User() work in it.
    r = Isql({"-user", "SYSDBA"}, "create database '" + Database() + "';\ngrant all on rdb$database to " + User() + ";");
    if (r.ExitCode != 0) throw std::runtime_error("isql-fb create database failed: " + r.Output);
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{"/usr/bin/env", "FIREBIRD=" + dir_, "FIREBIRD_LOCK=" + dir_ + "/lock",
                                 "FIREBIRD_TMP=" + dir_, "/usr/sbin/firebird"},
        dir_ + "/server.log");
    if (!WaitForLoopbackPort("tcp", port_)) throw std::runtime_error("Firebird did not come up");
}

int FirebirdServer::IsqlLogin(const std::string& server, const std::string& database, const std::string& user,
                              const std::string& password) const {
    // The "server:" prefix sends the client over the network instead of opening the file itself.
    // rdb$database holds a single row, which makes the select a minimal proof of login.
    return Isql({"-user", user, "-password", password, server + ":" + database}, "select 1 from rdb$database;")
        .ExitCode;
}

}  // namespace nvtest

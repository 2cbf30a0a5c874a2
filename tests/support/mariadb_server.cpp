/*
 * Runs a private MariaDB server for a test: it fills a new data folder, launches the daemon on it
 * and polls until a client query succeeds. Start has to come before Sql, since it sets the folder
 * whose socket the client connects through. Failed steps surface as exceptions, with the tool's
 * output or the server's log where there is one. Stop ends the server but leaves the folder to the
 * destructor.
 */
#include "tests/support/mariadb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/run_tool.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

namespace fs = std::filesystem;

namespace {

// Below the range outgoing connections take, so no other test's client holds it when the server opens there.
int FreePort() { return nvtest::ClosedTcpPort(); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

bool MariaDbServer::Available() {
    return HaveProgram("/usr/sbin/mariadbd") && HaveProgram("/usr/bin/mariadb-install-db") &&
           HaveProgram("/usr/bin/mariadb");
}

// The server goes first, so that it is not still using files while they are removed. The
// error_code form keeps a failed removal from throwing out of the destructor.
MariaDbServer::~MariaDbServer() {
    Stop();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

void MariaDbServer::Start() {
    // The test is whether server_ is held, not whether its process still runs.
    if (server_) return;
    std::string tmpl = (fs::temp_directory_path() / "norvane-my-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::vector<std::string> userArg;
    // mkdtemp gives the folder to its creator alone (mode 0700), so it must change owner before
    // the installer and the server work in it as nobody.
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand the data folder to nobody");
        userArg = {"--user=nobody"};
    }
    std::vector<std::string> install = {"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + dir_ + "/data",
                                        "--auth-root-authentication-method=normal", "--skip-test-db"};
    install.insert(install.end(), userArg.begin(), userArg.end());
    const ProgramResult r = RunProgram(install);
    if (r.ExitCode != 0) throw std::runtime_error("mariadb-install-db failed:\n" + r.Output);
    port_ = FreePort();
    std::vector<std::string> argv = {"/usr/sbin/mariadbd", "--no-defaults", "--datadir=" + dir_ + "/data",
                                     "--port=" + std::to_string(port_), "--bind-address=127.0.0.1",
                                     "--socket=" + dir_ + "/sock", "--pid-file=" + dir_ + "/pid",
                                     "--skip-log-bin", "--innodb-buffer-pool-size=16M", "--skip-name-resolve"};
    argv.insert(argv.end(), userArg.begin(), userArg.end());
    server_ = std::make_unique<ChildServer>(argv, dir_ + "/server.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool up = false;
    // A server that exits early ends the wait at once instead of using up the 60 seconds.
    while (std::chrono::steady_clock::now() < deadline && server_->Running()) {
        // The socket file alone does not prove that queries are answered, so a real one decides.
        if (fs::exists(dir_ + "/sock") &&
            RunProgram({"/usr/bin/mariadb", "--no-defaults", "-S", dir_ + "/sock", "-u", "root", "-e", "select 1"})
                    .ExitCode == 0) {
            up = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) {
        const std::string log = ReadAll(dir_ + "/server.log");
        // With server_ empty again, a later Start tries afresh instead of returning at its first
        // check.
        server_.reset();
        throw std::runtime_error("MariaDB did not come up:\n" + log);
    }
    Sql("create database " + Database() + "; create user '" + User() + "'@'%' identified by '" + Password() +
        "'; grant all on " + Database() + ".* to '" + User() + "'@'%';");
}

void MariaDbServer::Stop() { server_.reset(); }

std::string MariaDbServer::Sql(const std::string& sql) const {
    const ProgramResult r =
        RunProgram({"/usr/bin/mariadb", "--no-defaults", "-S", dir_ + "/sock", "-u", "root", "-N", "-B", "-e", sql});
    if (r.ExitCode != 0) throw std::runtime_error("mariadb failed: " + r.Output);
    return r.Output;
}

}  // namespace nvtest

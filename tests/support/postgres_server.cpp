/*
 * Runs a private PostgreSQL cluster as a child process and talks to it through the psql program.
 * Start() builds the cluster in a temp folder when there is none yet, launches the server and
 * probes it until it answers, then creates the test database in a new cluster. Stop() ends the
 * server but leaves the folder and port number for another Start(); the destructor also deletes
 * the folder. initdb and the server are both launched through Spawn(), with the same mark in their
 * environment, by which Stop() ends leftovers.
 */
#include "tests/support/postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <atomic>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/loopback_servers.h"

namespace nvtest {

namespace fs = std::filesystem;

namespace {

// Below the range outgoing connections take, so no other test's client holds it when the server opens there.
int FreeLoopbackPort() { return nvtest::ClosedTcpPort(); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// A missing folder sets ec instead of throwing, so the loop does not run and the result is empty.
// Only a version folder with both initdb and postgres counts.
std::string PostgresServer::BinDir() {
    std::string best;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = e.path() / "bin";
        if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
        const std::string name = e.path().filename().string();
        // Versions compare as numbers, not text: 15 beats 9, although "9" sorts after "15".
        if (best.empty() || std::stoi(name) > std::stoi(fs::path(best).parent_path().filename().string()))
            best = bin.string();
    }
    return best;
}

// The server must end before its data folder is deleted. An exception may not leave a destructor,
// so a failed stop is swallowed and the folder is still removed.
PostgresServer::~PostgresServer() {
    try {
        Stop();
    } catch (...) {
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

// The process id separates test programs running at once, the counter the objects within one: the
// second object of process 1234 gets "NVTEST_FIXTURE=1234.pg2".
std::string PostgresServer::NewMark() {
    static std::atomic<int> count{0};
    return "NVTEST_FIXTURE=" + std::to_string(::getpid()) + ".pg" + std::to_string(++count);
}

// Forks a program with argv as the cluster's owner, output into log, with mark (ChildServer::Mark) in
// its environment; returns the child's pid.
static pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, bool drop, uid_t uid, gid_t gid,
                   const std::string& mark) {
    // The pointers refer to argv's own strings, which outlive the execve; both arrays need a
    // closing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Built before the fork: the child only calls what is safe there.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(mark.c_str()));
    env.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        // Groups go first, the user last: after setuid the process is no longer root and could not
        // change its groups. Exit code 126 means this step failed, 127 that the program could not
        // be executed.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    return pid;
}

void PostgresServer::InitCluster() {
    const std::string bin = BinDir();
    if (bin.empty()) throw std::runtime_error("PostgreSQL server binaries not found under /usr/lib/postgresql");
    std::string tmpl = (fs::temp_directory_path() / "norvane-pg-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // Set before the later steps that can throw, so the destructor removes the folder after a
    // failure too.
    dir_ = tmpl;
    dropPrivileges_ = ::geteuid() == 0;
    if (dropPrivileges_) {
        const passwd* pw = ::getpwnam("nobody");
        if (!pw) throw std::runtime_error("no user nobody to run PostgreSQL as");
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
    }
    {
        // The inner scope closes the file, so the password is on disk before initdb reads it.
        std::ofstream pwfile(dir_ + "/pwfile");
        pwfile << Password() << "\n";
    }
    if (dropPrivileges_) {
        // mkdtemp gives access to the owner only, so without the change of owner initdb could
        // neither read the password file nor create the data folder.
        for (const std::string& p : {dir_, dir_ + "/pwfile"})
            if (::chown(p.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown failed: " + p);
    }
    const std::string log = dir_ + "/initdb.log";
    const pid_t pid = Spawn({bin + "/initdb", "-D", dir_ + "/data", "-U", User(), "--pwfile=" + dir_ + "/pwfile",
                             "--auth=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"},
                            log, dropPrivileges_, uid_, gid_, mark_);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("initdb failed:\n" + ReadAll(log));
}

void PostgresServer::Start() {
    if (Running()) return;
    const bool fresh = dir_.empty();
    if (fresh) InitCluster();
    const std::string bin = BinDir();
    const std::string log = dir_ + "/server.log";
    for (int attempt = 0; attempt < 5 && !Running(); ++attempt) {
        // A first start has port 0 and picks one at once. A restart tries its old port on attempt
        // 0 and takes new ones on attempts 1 to 4.
        if (attempt > 0 || port_ == 0) port_ = FreeLoopbackPort();  // a restart keeps its port when it can
        const pid_t pid = Spawn({bin + "/postgres", "-D", dir_ + "/data", "-p", std::to_string(port_), "-c",
                                 "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + dir_, "-c",
                                 "fsync=off", "-c", "max_connections=40"},
                                log, dropPrivileges_, uid_, gid_, mark_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // A server that exits early, for instance because its port is taken, is reaped here
            // and the outer loop tries again.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            const std::string probe = bin + "/pg_isready -q -h 127.0.0.1 -p " + std::to_string(port_);
            if (std::system(probe.c_str()) == 0) {
                // Running() turns true only here, once the server accepts connections.
                pid_ = pid;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Still alive but silent after 60 seconds: this ends the start with an exception rather
        // than another attempt.
        if (!Running() && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw std::runtime_error("PostgreSQL did not come up:\n" + ReadAll(log));
        }
    }
    if (!Running()) throw std::runtime_error("PostgreSQL did not start:\n" + ReadAll(log));
    // A restarted cluster already holds the database, so it is created once.
    if (fresh) {
        // The cluster's own database is "postgres"; the tests get theirs.
        const std::string psql = fs::exists(bin + "/psql") ? bin + "/psql" : std::string("psql");
        RunTool("PGPASSWORD='" + Password() + "' " + psql + " -X -q -h 127.0.0.1 -p " + std::to_string(port_) +
                " -U " + User() + " -d postgres -c 'create database " + Database() + "'");
    }
}

void PostgresServer::Stop() {
    if (!Running()) return;
    ::kill(pid_, SIGINT);  // fast shutdown: sessions are ended, the cluster stays consistent
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // A backend or helper that outlived its postmaster goes too.
    EndProcessesMarked(mark_);
}

// The quoted here-document marker keeps the shell from expanding $ or backquotes in sql.
// ON_ERROR_STOP makes psql quit at the first failing statement.
std::string PostgresServer::Psql(const std::string& sql) const {
    const std::string bin = BinDir();
    const std::string psql = fs::exists(bin + "/psql") ? bin + "/psql" : std::string("psql");
    return RunTool("PGPASSWORD='" + Password() + "' " + psql + " -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " +
                   std::to_string(port_) + " -U " + User() + " -d " + Database() + " <<'NV_SQL_EOF'\n" + sql +
                   "\nNV_SQL_EOF\n");
}

}  // namespace nvtest

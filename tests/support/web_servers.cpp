/*
 * Each server here writes its configuration or content into a fresh folder under /tmp, starts the
 * real program as a child process and then waits for its loopback port to answer. The folder is a
 * member declared before the child process, so destruction in reverse order stops the process
 * first and removes its files afterwards. NginxServer needs its ports reserved before Start, which
 * throws on failure, while the proxy and the ftp server start in their constructors and report the
 * outcome through Ready(). Certificates are made by a shell script on first use and shared by
 * later callers.
 */
#include "tests/support/web_servers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"

namespace fs = std::filesystem;

namespace nvtest {

namespace {

// Gives an empty string for a file that cannot be opened, so a log not yet written reads as having
// no lines.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script takes the target folder as $1, and set -e ends it at the first failing command. One
// key and one signing request serve good, wrongname and expired, which differ only in names or
// dates. The expired one goes through openssl ca, which takes explicit start and end dates but
// wants the small database and configuration built just before it.
const char* kMakeCertificates = R"(set -e
cd "$1"
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout ca.key -out ca.crt -days 3650 -subj "/CN=Norvane Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign 2>/dev/null
openssl req $ec -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > good.ext
printf 'subjectAltName=DNS:wrong.example\n' > wrong.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 365 -extfile good.ext \
  -out good.crt 2>/dev/null
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 365 -extfile wrong.ext \
  -out wrongname.crt 2>/dev/null
mkdir -p db && : > db/index.txt && echo 1000 > db/serial
cat > ca.cnf <<CNF
[ca]
default_ca=test
[test]
database=db/index.txt
serial=db/serial
new_certs_dir=db
default_md=sha256
policy=any
x509_extensions=ext
[any]
commonName=supplied
[ext]
subjectAltName=DNS:localhost,IP:127.0.0.1
CNF
openssl ca -config ca.cnf -batch -notext -cert ca.crt -keyfile ca.key -in server.csr -out expired.crt \
  -startdate 20200101000000Z -enddate 20200131000000Z 2>/dev/null
openssl req -x509 -key server.key -out selfsigned.crt -days 365 -subj "/CN=localhost" \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 2>/dev/null
chmod 644 *.crt *.key
)";

}  // namespace

// mkdtemp fills in the X's in place and makes the folder with mode 0700; the chmod to 0755 lets a
// server running as nobody enter it.
ReadableTempDir::ReadableTempDir() {
    char tmpl[] = "/tmp/nv_web_XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a temp folder");
    path_ = tmpl;
    chmod(path_.c_str(), 0755);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
ReadableTempDir::~ReadableTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ReadableTempDir::WriteFile(const std::string& relative, const std::string& content) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    // Opens up each folder between the file and the root, whatever the umask left. For
    // "html/a/b.html" it visits html/a, then html, and stops at path_ because that is no longer
    // than itself.
    for (fs::path d = p.parent_path(); d.string().size() > path_.size(); d = d.parent_path())
        chmod(d.c_str(), 0755);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
    chmod(p.c_str(), 0644);
}

const TestCertificates& Certificates() {
    // Declared before certs, so the folder outlives the paths that point into it and stays until
    // the program ends.
    static ReadableTempDir dir;
    static const TestCertificates certs = [] {
        std::ofstream(dir.Path() + "/make.sh") << kMakeCertificates;
        RunTool("sh " + dir.Path() + "/make.sh " + dir.Path());
        TestCertificates c;
        c.Folder = dir.Path();
        c.CaFile = dir.Path() + "/ca.crt";
        c.Key = dir.Path() + "/server.key";
        c.Good = dir.Path() + "/good.crt";
        c.Expired = dir.Path() + "/expired.crt";
        c.WrongName = dir.Path() + "/wrongname.crt";
        c.SelfSigned = dir.Path() + "/selfsigned.crt";
        return c;
    }();
    return certs;
}

NginxServer::NginxServer() : root_(dir_.Path() + "/html") {
    fs::create_directories(root_);
    chmod(root_.c_str(), 0755);
}

NginxServer::~NginxServer() = default;

bool NginxServer::Available() { return HaveProgram("/usr/sbin/nginx"); }

// Nothing listens on a port handed out here until Start, so ClosedTcpPort may offer the same one
// again; ports_ filters out repeats. Start waits for each port in the list, so every one requested
// must appear in a listen directive.
int NginxServer::NewPort() {
    for (;;) {
        const int port = ClosedTcpPort();
        bool taken = false;
        for (const int p : ports_) taken = taken || p == port;
        if (!taken) {
            ports_.push_back(port);
            return port;
        }
    }
}

void NginxServer::WriteFile(const std::string& relative, const std::string& content) const {
    dir_.WriteFile("html/" + relative, content);
}

void NginxServer::Start(const std::string& servers) {
    const std::string& p = dir_.Path();
    std::ostringstream conf;
    // Only a master started as root can switch its workers to another user, so the directive is
    // left out otherwise. The pid, log and temp paths all lie in the test's folder, which keeps
    // nginx off the system's own.
    conf << (geteuid() == 0 ? "user nobody nogroup;\n" : "") << "worker_processes 1;\n"
         << "pid " << p << "/nginx.pid;\n"
         << "error_log " << p << "/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  client_body_temp_path " << p << "/body; proxy_temp_path " << p << "/proxy;\n"
         << "  fastcgi_temp_path " << p << "/fcgi; uwsgi_temp_path " << p << "/uwsgi; scgi_temp_path " << p
         << "/scgi;\n"
         << "  default_type text/html; keepalive_timeout 5s; server_tokens off;\n"
         << "  log_format nv '$request_method $server_port $request_uri host=$host ua=$http_user_agent "
            "cookie=$http_cookie auth=$http_authorization x=$http_x_norvane pragma=$http_pragma "
            "ctype=$content_type';\n"
         << "  access_log " << p << "/access.log nv;\n"
         << "  root " << root_ << ";\n"
         << servers << "\n}\n";
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before nginx reads it.
    std::ofstream(p + "/nginx.conf") << conf.str();
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", p, "-c", p + "/nginx.conf", "-g", "daemon off;"},
        p + "/stderr.log");
    // Running() is checked besides the port, since an answer could come from another process after
    // nginx has quit. Both logs go into the error because nginx reports early failures on stderr.
    for (const int port : ports_) {
        if (!WaitForLoopbackPort("tcp", port) || !server_->Running())
            throw std::runtime_error("nginx did not start: " + ReadAll(p + "/stderr.log") + ReadAll(p + "/error.log"));
    }
}

std::vector<std::string> NginxServer::AccessLog() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(dir_.Path() + "/access.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The log is read afresh every 20 ms, and expected is a lower bound: the result can be higher, or
// lower once the time is up. With expected 2 and one matching line, it returns 1 after about
// waitMs. With expected 0 it returns after the first reading, without waiting for late lines.
int NginxServer::CountLog(const std::vector<std::string>& parts, int expected, int waitMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int n = 0;
        for (const std::string& line : AccessLog()) {
            bool all = true;
            for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
            n += all;
        }
        if (n >= expected || std::chrono::steady_clock::now() > deadline) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TinyProxy::TinyProxy(const std::string& user, const std::string& password) {
    port_ = ClosedTcpPort();
    std::ostringstream conf;
    conf << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
         << "LogLevel Connect\nLogFile \"" << dir_.Path() << "/tinyproxy.log\"\nDisableViaHeader Yes\n";
    if (geteuid() == 0) conf << "User nobody\nGroup nogroup\n";
    if (!user.empty()) conf << "BasicAuth " << user << " " << password << "\n";
    std::ofstream(dir_.Path() + "/tinyproxy.conf") << conf.str();
    // The log file is written by the proxy's own user.
    std::ofstream(dir_.Path() + "/tinyproxy.log").flush();
    // A proxy that dropped to nobody could not create a file in this 0755 folder, so the log is
    // made beforehand and opened to all writers.
    chmod((dir_.Path() + "/tinyproxy.log").c_str(), 0666);
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", dir_.Path() + "/tinyproxy.conf"},
        dir_.Path() + "/stderr.log");
    ready_ = WaitForLoopbackPort("tcp", port_);
}

TinyProxy::~TinyProxy() = default;

bool TinyProxy::Available() { return HaveProgram("/usr/bin/tinyproxy"); }

std::string TinyProxy::Log() const { return ReadAll(dir_.Path() + "/tinyproxy.log"); }

FtpServer::FtpServer(const std::string& script) {
    port_ = ClosedTcpPort();
    std::vector<std::string> argv = {"/usr/bin/python3", script, std::to_string(port_), dir_.Path()};
    // Without a script, pyftpdlib's own command line serves the folder; a given script receives
    // the port and the folder as its two arguments.
    if (script.empty())
        argv = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-d", dir_.Path()};
    server_ = std::make_unique<ChildServer>(argv, "");
    ready_ = WaitForLoopbackPort("tcp", port_);
}

FtpServer::~FtpServer() = default;

// Tries the import itself, because the module has no fixed program path to look for.
bool FtpServer::Available() { return RunProgram({"/usr/bin/python3", "-c", "import pyftpdlib"}).ExitCode == 0; }

}  // namespace nvtest

#pragma once
// Real servers from Debian's packages for the page checks, each in a temp folder on free loopback ports,
// stopped by its destructor: nginx (http and https), tinyproxy with basic authorization, and a
// pyftpdlib ftp server; plus a set of certificates made by openssl at test time.
//
//   nvtest::NginxServer web;
//   const int port = web.NewPort();
//   web.WriteFile("page.html", "<html>...</html>");
//   web.Start("server { listen 127.0.0.1:" + std::to_string(port) + "; }");  // throws with nginx's log
//   web.AccessLog();  // one line per request, in the format below
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace nvtest {

// A folder under /tmp that every user may read (servers drop their rights to "nobody"), removed at the end.
class ReadableTempDir {
public:
    ReadableTempDir();
    ~ReadableTempDir();
    ReadableTempDir(const ReadableTempDir&) = delete;
    ReadableTempDir& operator=(const ReadableTempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Writes path (relative, folders created) with mode 0644.
    void WriteFile(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

// Certificates for 127.0.0.1 and localhost made by openssl: Good (signed by the test CA), Expired (the
// same, valid only in January 2020), WrongName (the test CA's, for wrong.example), SelfSigned (its own
// issuer). One private key serves all. Made once per test program.
struct TestCertificates {
    std::string Folder;
    std::string CaFile;
    std::string Key;
    std::string Good, Expired, WrongName, SelfSigned;
};
const TestCertificates& Certificates();

class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    static bool Available();

    // A free loopback port for a listen directive.
    int NewPort();
    // A file under the served root ("html/").
    void WriteFile(const std::string& relative, const std::string& content) const;
    const std::string& Root() const { return root_; }
    const std::string& Prefix() const { return dir_.Path(); }
    // Starts nginx with these server blocks inside its http block; every server logs to the access log:
    //   <method> <port> <uri> host=<Host> ua=<User-Agent> cookie=<Cookie> auth=<Authorization> x=<X-Norvane>
    //   pragma=<Pragma> ctype=<Content-Type>
    void Start(const std::string& servers);
    std::vector<std::string> AccessLog() const;
    // Lines of the access log that contain every one of the parts. nginx writes a line just after the
    // answer went out, so this waits up to waitMs for the count to reach expected.
    int CountLog(const std::vector<std::string>& parts, int expected, int waitMs = 2000) const;

private:
    ReadableTempDir dir_;
    std::string root_;
    std::unique_ptr<ChildServer> server_;
    std::vector<int> ports_;
};

// tinyproxy on a free port; with a user, clients must authenticate (407 otherwise).
class TinyProxy {
public:
    TinyProxy(const std::string& user, const std::string& password);
    ~TinyProxy();
    static bool Available();
    int Port() const { return port_; }
    bool Ready() const { return ready_; }
    // Requests the proxy passed on ("CONNECT" and "GET" lines of its log).
    std::string Log() const;

private:
    ReadableTempDir dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildServer> server_;
};

// An anonymous read-only ftp server over a folder: pyftpdlib's own, or the python script given, run with the
// port and the folder (tests/support/stalling_ftp_server.py: every read stalls after 10 bytes).
class FtpServer {
public:
    FtpServer() : FtpServer(std::string()) {}
    explicit FtpServer(const std::string& script);
    ~FtpServer();
    static bool Available();
    void WriteFile(const std::string& name, const std::string& content) const { dir_.WriteFile(name, content); }
    int Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    ReadableTempDir dir_;
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<ChildServer> server_;
};

}  // namespace nvtest

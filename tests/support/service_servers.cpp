/*
 * Starts real mail, time, RADIUS and directory servers on loopback, each with a configuration
 * written into its own temporary folder, and a small TCP relay that slows requests down. The
 * server constructors share one pattern: pick a closed port, write the files, start the child
 * process, then wait until it answers or logs that it is ready. They report a failed start through
 * a ready flag, so a test has to check it before it connects. The relay runs inside the test
 * program itself, with one accepting thread and one worker for each connection.
 */
#include "tests/support/service_servers.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "tests/support/loopback_servers.h"

namespace fs = std::filesystem;

namespace nvtest {

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kChronyd = "/usr/sbin/chronyd";
const std::string kFreeRadius = "/usr/sbin/freeradius";
const std::string kDovecot = "/usr/sbin/dovecot";
const std::string kSlapd = "/usr/sbin/slapd";
const std::string kSlapadd = "/usr/sbin/slapadd";
// Dovecot refuses to give mail access to root; the Maildirs belong to "nobody".
constexpr int kMailUid = 65534;
constexpr int kMailGid = 65534;

// A file that does not exist yet reads as empty, which lets WaitForText start polling before the
// server has made its log.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks up to 200 times with 50 ms between, so about 10 seconds at most. It gives up early when
// the process has ended, because the text can then no longer appear.
bool WaitForText(const fs::path& file, const std::string& text, ChildServer& server) {
    for (int i = 0; i < 200; ++i) {
        if (ReadAll(file).find(text) != std::string::npos) return true;
        if (!server.Running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void ChownTree(const fs::path& root) {
    // The iterator below does not visit the root itself, so that is changed first. lchown changes
    // a symbolic link and not its target.
    if (lchown(root.c_str(), kMailUid, kMailGid) != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (lchown(e.path().c_str(), kMailUid, kMailGid) != 0) return;
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
    // mkdtemp creates the folder and fills in the X characters of the template, which is why the
    // string is not const.
    path_ = mkdtemp(tmpl.data());
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// ---- SMTP sink

AiosmtpdServer::AiosmtpdServer(bool vrfyHandler) {
    port_ = ClosedTcpPort();
    // The script takes the port and the handler choice as arguments. With "1" VRFY gets 250 for
    // addresses that start with "postmaster@" and 550 for others; with "0" the library's default
    // answer stands. The controller serves on its own thread, so the main thread waits on an event
    // that SIGTERM sets, and then stops it in order.
    std::ofstream(dir_.Path() / "smtpd.py") << R"(import signal, sys, threading
from aiosmtpd.controller import Controller
class Vrfy:
    async def handle_VRFY(self, server, session, envelope, address):
        return '250 <%s>' % address if address.startswith('postmaster@') else '550 no such user'
class Plain:
    pass
c = Controller(Vrfy() if sys.argv[2] == '1' else Plain(), hostname='127.0.0.1', port=int(sys.argv[1]))
c.start()
done = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: done.set())
done.wait()
c.stop()
)";
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{kPython, (dir_.Path() / "smtpd.py").string(), std::to_string(port_),
                                 vrfyHandler ? "1" : "0"},
        (dir_.Path() / "log").string());
    ready_ = WaitForLoopbackPort("tcp", port_);
}

bool AiosmtpdServer::Available() {
    // The module is installed separately from the interpreter, so only a trial import shows that
    // it is there.
    return HaveProgram(kPython) && RunProgram({kPython, "-c", "import aiosmtpd.controller"}).ExitCode == 0;
}

// ---- chrony

ChronyServer::ChronyServer(bool localStratum) {
    port_ = ClosedUdpPort();
    // With "local stratum 8" chronyd serves its own clock as a valid source although it has no
    // upstream; without it clients are told that it is not synchronised. "cmdport 0" turns off the
    // command port, which could clash with a chronyd of the machine.
    std::ofstream(dir_.Path() / "chrony.conf")
        << "port " << port_ << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\ncmdport 0\n"
        << (localStratum ? "local stratum 8\n" : "") << "pidfile " << (dir_.Path() / "chronyd.pid").string()
        << "\ndriftfile " << (dir_.Path() / "drift").string() << "\n";
    // -d keeps chronyd in the foreground and -x stops it from touching the system clock.
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{kChronyd, "-d", "-x", "-u", "root", "-f", (dir_.Path() / "chrony.conf").string()},
        (dir_.Path() / "log").string());
    ready_ = WaitForLoopbackPort("udp", port_);
}

bool ChronyServer::Available() { return HaveProgram(kChronyd) && geteuid() == 0; }

// ---- freeradius

FreeRadiusServer::FreeRadiusServer(const std::vector<std::pair<std::string, std::string>>& users) {
    const fs::path dir = dir_.Path();
    port_ = ClosedUdpPort();
    // The -d option below makes this folder the configuration folder, where the server looks for
    // its dictionary; this one only includes the installed one.
    std::ofstream(dir / "dictionary") << "$INCLUDE /usr/share/freeradius/dictionary\n";
    {
        // The block closes the stream before the server starts, so the file is fully written. A
        // user u1 with password pw becomes the line: u1 Cleartext-Password := "pw".
        std::ofstream out(dir / "users");
        for (const auto& [name, password] : users) out << name << " Cleartext-Password := \"" << password << "\"\n";
    }
    const std::string d = dir.string();
    // All working paths lead into the temporary folder. For a request "files" looks the user up
    // and supplies the password, and "pap" compares it. With reject_delay at 0 a refusal comes at
    // once, so a test of a wrong password does not have to wait.
    std::ofstream(dir / "radiusd.conf")
        << "prefix = /usr\nexec_prefix = /usr\nsysconfdir = /etc\nlocalstatedir = /var\nsbindir = /usr/sbin\n"
        << "logdir = " << d << "\nraddbdir = " << d << "\nradacctdir = " << d << "\nname = freeradius\n"
        << "confdir = " << d << "\nmodconfdir = " << d << "\nrun_dir = " << d << "\ndb_dir = " << d
        << "\nlibdir = /usr/lib/freeradius\npidfile = " << d << "/radiusd.pid\n"
        << "max_request_time = 30\ncleanup_delay = 0\nmax_requests = 1024\nhostname_lookups = no\n"
        << "log {\n destination = stdout\n}\n"
        << "security {\n allow_core_dumps = no\n max_attributes = 200\n reject_delay = 0\n status_server = no\n}\n"
        << "client loop {\n ipaddr = 127.0.0.1\n secret = " << kSecret << "\n}\n"
        << "modules {\n files {\n  filename = " << d << "/users\n }\n pap {\n }\n}\n"
        << "server default {\n listen {\n  type = auth\n  ipaddr = 127.0.0.1\n  port = " << port_ << "\n }\n"
        << " authorize {\n  files\n  pap\n }\n authenticate {\n  pap\n }\n}\n";
    const fs::path log = dir / "log";
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{kFreeRadius, "-f", "-X", "-d", d, "-l", "stdout"}, log.string());
    // Readiness is read from the debug output that -X produces, not from the port.
    ready_ = WaitForText(log, "Ready to process requests", *server_);
    // Kept only for a failed start, so a test can show the reason; otherwise it stays empty.
    if (!ready_) log_ = ReadAll(log);
}

FreeRadiusServer::~FreeRadiusServer() = default;

bool FreeRadiusServer::Available() { return HaveProgram(kFreeRadius); }

// ---- dovecot

DovecotServer::DovecotServer(const std::vector<MailUser>& users) {
    const fs::path dir = dir_.Path();
    pop3_ = ClosedTcpPort();
    imap_ = ClosedTcpPort();
    // The mail processes run as the mail user and must reach the Maildirs.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "mail");
    {
        // Each user gets a line such as u1:{PLAIN}pw:::::: and a Maildir with its three standard
        // folders, ready for AddMessage before any mail client has logged in.
        std::ofstream passwd(dir / "passwd");
        for (const auto& u : users) {
            passwd << u.Name << ":{PLAIN}" << u.Password << "::::::\n";
            for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(dir / "mail" / u.Name / "Maildir" / sub);
        }
    }
    // Done before the server starts, because the folders were made by root and the mail processes
    // could not write to them.
    ChownTree(dir / "mail");
    const std::string d = dir.string();
    // The static userdb gives every user the same uid and the home mail/<user>, so "~/Maildir" is
    // the folder that Maildir returns. The listeners with port 0 are switched off; otherwise
    // Dovecot would open its standard ports for them.
    std::ofstream(dir / "dovecot.conf")
        << "base_dir = " << d << "/run\nstate_dir = " << d << "/state\nlog_path = " << d << "/dovecot.log\n"
        << "protocols = imap pop3\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
        << "auth_mechanisms = plain login\nauth_failure_delay = 0\nmail_location = maildir:~/Maildir\n"
        << "pop3_uidl_format = %08Xu%08Xv\n"
        << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << d << "/passwd\n}\n"
        << "userdb {\n  driver = static\n  args = uid=" << kMailUid << " gid=" << kMailGid << " home=" << d
        << "/mail/%u\n}\n"
        << "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = " << imap_
        << "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
        << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << pop3_
        << "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n"
        << "service submission-login {\n  inet_listener submission {\n    port = 0\n  }\n}\n";
    server_ = std::make_unique<ChildServer>(std::vector<std::string>{kDovecot, "-F", "-c", d + "/dovecot.conf"},
                                            d + "/stdout.log");
    ready_ = WaitForLoopbackPort("tcp", pop3_) && WaitForLoopbackPort("tcp", imap_);
}

// The mail processes switch to the mail user, which needs root.
bool DovecotServer::Available() {
    return HaveProgram(kDovecot) && fs::exists("/usr/lib/dovecot/imap") && fs::exists("/usr/lib/dovecot/pop3") &&
           geteuid() == 0;
}

std::string DovecotServer::Log() const {
    // The first file holds what the process printed itself, the second what Dovecot wrote through
    // its log_path.
    return ReadAll(dir_.Path() / "stdout.log") + ReadAll(dir_.Path() / "dovecot.log");
}

fs::path DovecotServer::Maildir(const std::string& user) const { return dir_.Path() / "mail" / user / "Maildir"; }

void DovecotServer::AddMessage(const std::string& user, size_t size, bool toNew) {
    // The message becomes exactly size bytes long, headers included. The first one has 48 bytes of
    // headers: for size 200 the loop adds a line of 76 characters plus line end, giving 126, then
    // one of 72 plus line end, giving 200.
    std::string text = "From: sender@example.org\r\nSubject: message " + std::to_string(++serial_) + "\r\n\r\n";
    while (text.size() + 2 < size) text += std::string(std::min<size_t>(76, size - text.size() - 2), 'x') + "\r\n";
    // Settles what the loop cannot: a gap of one or two bytes, too small for a line, is filled
    // with x (size 128 stops at 126), and a size below the header length cuts the headers.
    text.resize(size, 'x');
    // The serial number keeps names unique and, as it is added to 100000, equally wide, so they
    // sort in the order of delivery: the first is 17000100001.M1P1.nv.
    const std::string name = "17000" + std::to_string(100000 + serial_) + ".M" + std::to_string(serial_) + "P1.nv";
    // Maildir delivery writes in tmp and then renames, so a reader never meets a half-written
    // message. Both folders are in the same Maildir, which keeps the rename a single step.
    const fs::path tmp = Maildir(user) / "tmp" / name;
    std::ofstream(tmp, std::ios::binary) << text;
    // In cur the suffix ":2,S" carries the flags and marks the message as seen; one in new has no
    // flags yet.
    const fs::path target = toNew ? Maildir(user) / "new" / name : Maildir(user) / "cur" / (name + ":2,S");
    fs::rename(tmp, target);
    if (lchown(target.c_str(), kMailUid, kMailGid) != 0) return;
}

// Logs in with Python's own IMAP client and opens the inbox for reading and writing, as a mail
// program would. An error in a step raises an exception there, so the exit code is not zero and
// the result is false.
bool DovecotServer::ReadWithClient(const std::string& user, const std::string& password) const {
    return RunProgram({kPython, "-c",
                "import imaplib, sys\nm = imaplib.IMAP4('127.0.0.1', int(sys.argv[1]))\nm.login(sys.argv[2], "
                "sys.argv[3])\nm.select('INBOX')\nm.logout()\n",
                std::to_string(imap_), user, password})
               .ExitCode == 0;
}

// ---- slapd

SlapdServer::SlapdServer(int people, bool anonCred) {
    const fs::path dir = dir_.Path();
    port_ = ClosedTcpPort();
    // The mdb database does not create its folder, so it has to exist before slapadd runs.
    fs::create_directories(dir / "db");
    const std::string d = dir.string();
    // "allow bind_anon_cred" makes slapd accept a bind that has a password but no name as an
    // anonymous one, which it refuses by default.
    std::ofstream(dir / "slapd.conf")
        << "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
        << "include /etc/ldap/schema/inetorgperson.schema\npidfile " << d << "/slapd.pid\nargsfile " << d
        << "/slapd.args\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
        << (anonCred ? "allow bind_anon_cred\n" : "") << "database mdb\nmaxsize 10485760\nsuffix \"" << kBase
        << "\"\nrootdn \"cn=admin," << kBase << "\"\nrootpw admin-secret\ndirectory " << d << "/db\n";
    {
        std::ofstream ldif(dir / "data.ldif");
        ldif << "dn: " << kBase << "\nobjectClass: dcObject\nobjectClass: organization\ndc: example\no: Example\n\n"
             << "dn: ou=people," << kBase << "\nobjectClass: organizationalUnit\nou: people\n\n";
        // Numbers start at 1: with people = 2 the entries are uid=u1 and uid=u2, and with 0 the
        // people unit stays empty.
        for (int i = 1; i <= people; ++i)
            ldif << "dn: uid=u" << i << ",ou=people," << kBase << "\nobjectClass: inetOrgPerson\nuid: u" << i
                 << "\ncn: User " << i << "\nsn: Person" << i << "\n\n";
    }
    // slapadd writes straight into the database files, so it has to finish before slapd opens
    // them. If it fails, no server is started.
    if (RunProgram({kSlapadd, "-f", d + "/slapd.conf", "-l", d + "/data.ldif"}).ExitCode != 0) return;
    server_ = std::make_unique<ChildServer>(
        std::vector<std::string>{kSlapd, "-d", "0", "-h", "ldap://127.0.0.1:" + std::to_string(port_) + "/", "-f",
                                 d + "/slapd.conf"},
        d + "/log");
    ready_ = WaitForLoopbackPort("tcp", port_);
}

bool SlapdServer::Available() { return HaveProgram(kSlapd) && HaveProgram(kSlapadd); }

std::string SlapdServer::Log() const { return ReadAll(dir_.Path() / "log"); }

// ---- delaying relay

DelayingRelay::DelayingRelay(int targetPort, int delayMs) : target_(targetPort), delay_(delayMs) {
    // When a call below fails, the constructor returns before it starts a thread, which is why the
    // destructor asks whether there is one to join.
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

DelayingRelay::~DelayingRelay() {
    // The order matters: the accepting thread is the only one that adds workers, so once it is
    // joined the list is final and can be walked without a lock. The listening socket closes after
    // its last user has ended.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& w : workers_) w.join();
    close(listen_);
}

void DelayingRelay::Serve() {
    while (!stop_) {
        pollfd p{listen_, POLLIN, 0};
        // The wait is limited to 100 ms so that the loop sees the stop flag soon even when nobody
        // connects.
        if (poll(&p, 1, 100) <= 0) continue;
        const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) workers_.emplace_back([this, client] { Relay(client); });
    }
}

void DelayingRelay::Relay(int client) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(target_));
    // When the target does not accept, both sockets are closed at once and the client sees its
    // connection end.
    if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        char buf[16384];
        while (!stop_) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 100) <= 0) continue;
            // Any event counts, also a hang-up or an error: recv then returns 0 or less and ends
            // the relay for both sides.
            if (p[0].revents) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) break;
                // Only data towards the server is delayed, in steps of 10 ms so that a stop cuts
                // it short; a delay of 25 takes three steps, about 30 ms. Answers wait meanwhile
                // too, as one thread serves both directions.
                for (int waited = 0; waited < delay_ && !stop_; waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (send(server, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
            if (p[1].revents) {
                const ssize_t n = recv(server, buf, sizeof buf, 0);
                if (n <= 0) break;
                if (send(client, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
        }
    }
    close(server);
    close(client);
}

}  // namespace nvtest

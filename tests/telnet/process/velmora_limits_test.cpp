// The relay's bounds and the values of its settings file through the real velmora program: connections
// that never log in cannot lock the operators out, not even pouring in from many addresses, nor
// connections that type a name and stop, renewed from the operator's own address or network, nor those that
// type it as a person would from other addresses, while velmora's threads, sockets and memory stay bounded
// (and what such connections do from the operator's own address is measured); operators past
// [Telnet] MaxClients are turned away; the login and idle time-outs; and what velmora says and does (exit
// status, listening or not) for values it cannot take.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "telnet/login_room.h"
#include "telnet/telnet_server.h"
#include "tests/telnet/process/velmora_process_fixture.h"
#include "tests/telnet/raw_telnet_client.h"
#include "tests/support/loopback_client.h"
#include "tests/support/memory_figures.h"
#include "tests/support/silent_peer.h"
#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "engine/net/blocking_socket.h"
#include "engine/net/rci_client.h"

using namespace nv;
using nvtest::ConnectFrom;
using nvtest::RawTelnetClient;
using nvtest::SilentPeer;
using nvtest::kMemoryFiguresHold;

namespace {

using VelmoraBounds = nvtest::VelmoraWithNorvan;
using VelmoraSettingValues = nvtest::VelmoraWithNorvan;

constexpr const char* kBusyLine = "Server is busy. Try again later.\r\n";

TEST_F(VelmoraBounds, ConnectionsThatNeverLogInDoNotLockTheOperatorsOut) {
    StartNorvan();
    StartVelmora();  // no [Telnet] MaxClients: 32 operators
    for (const int count : {4, 32, 100}) {
        SCOPED_TRACE(std::to_string(count) + " connections held without a login");
        std::vector<std::unique_ptr<RawTelnetClient>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<RawTelnetClient>(telnetPort));
            ASSERT_TRUE(held.back()->Connected()) << i;
        }
        // The newest of them are asked for a name; none is told the server is busy.
        ASSERT_TRUE(held.back()->WaitFor("User name: ")) << held.back()->Received();
        for (auto& h : held) h->Idle(0);
        for (auto& h : held) EXPECT_EQ(h->Received().find(kBusyLine), std::string::npos);

        // An operator who comes now with the system's telnet client logs in and works as if nobody else
        // were there.
        const nvtest::ProgramResult r = Expect(kTelnetLogin + R"(
send "getstatus\r"
expect {
  "Ok. nv version=" {}
  timeout { fail "getstatus" }
}
)");
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
    }
}

// A fresh address for the n-th connection, each in a /24 of its own across 127.0.0.0/8, outside 127.0.0.0/16
// where the operator and the other attacks are.
std::string FreshSource(size_t n) {
    n %= 254 * 256;
    return "127." + std::to_string(1 + n / 256) + "." + std::to_string(n % 256) + ".1";
}

// Opens idle connections to the port from the sources in turn, one every everyMs ms, until stopped; keeps
// the newest 200 open. Counts those the relay has closed: the connections that gave way.
class IdleFlood {
public:
    IdleFlood(int port, std::vector<std::string> sources, int everyMs = 20)
        : IdleFlood(port, [sources](size_t n) { return sources[n % sources.size()]; }, everyMs) {}
    IdleFlood(int port, std::function<std::string(size_t)> source, int everyMs)
        : thread_([this, port, source, everyMs] { Run(port, source, everyMs); }) {}
    ~IdleFlood() {
        stop_ = true;
        thread_.join();
        for (const int fd : open_) ::close(fd);
    }
    int Opened() const { return opened_; }
    int Closed() const { return closed_; }
    // Those it gave up on itself without ever having been asked for a name: they waited for a place.
    int KeptWaiting() const { return keptWaiting_; }

private:
    void Run(int port, const std::function<std::string(size_t)>& source, int everyMs) {
        for (size_t n = 0; !stop_; ++n) {
            if (const int fd = nvtest::ConnectFrom(source(n), port); fd >= 0) {
                ++opened_;
                open_.push_back(fd);
            }
            while (open_.size() > 200) {
                // One that was never asked for its name waited for a place all along.
                if (asked_.erase(open_.front()) == 0) ++keptWaiting_;
                ::close(open_.front());
                open_.erase(open_.begin());
            }
            // A connection the relay has ended reads its end after "User name: ".
            for (auto it = open_.begin(); it != open_.end();) {
                char buf[256];
                ssize_t got;
                while ((got = ::recv(*it, buf, sizeof buf, MSG_DONTWAIT)) > 0) asked_.insert(*it);
                if (got == 0) {
                    ++closed_;
                    asked_.erase(*it);
                    ::close(*it);
                    it = open_.erase(it);
                } else {
                    ++it;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> closed_{0};
    std::atomic<int> keptWaiting_{0};
    std::vector<int> open_;
    std::set<int> asked_;  // open ones that have had bytes from the relay
    std::thread thread_;
};

TEST_F(VelmoraBounds, AnOperatorWhoTypesSlowlyLogsInWhileIdleConnectionsPourIn) {
    StartNorvan();
    StartVelmora();
    // Fifty connections a second that never type, from 16 addresses of one network or of 16 networks (all
    // of them loopback); the operator's telnet client comes from 127.0.0.1 and takes seconds to type.
    const struct {
        const char* what;
        std::vector<std::string> sources;
    } rows[] = {
        {"16 addresses of one network",
         {"127.0.5.1", "127.0.5.2", "127.0.5.3", "127.0.5.4", "127.0.5.5", "127.0.5.6", "127.0.5.7", "127.0.5.8",
          "127.0.5.9", "127.0.5.10", "127.0.5.11", "127.0.5.12", "127.0.5.13", "127.0.5.14", "127.0.5.15", "127.0.5.16"}},
        {"16 networks",
         {"127.0.1.1", "127.0.2.1", "127.0.3.1", "127.0.4.1", "127.0.5.1", "127.0.6.1", "127.0.7.1", "127.0.8.1",
          "127.0.9.1", "127.0.10.1", "127.0.11.1", "127.0.12.1", "127.0.13.1", "127.0.14.1", "127.0.15.1", "127.0.16.1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        IdleFlood flood(telnetPort, row.sources);
        std::this_thread::sleep_for(std::chrono::seconds(1));  // every place not logged in taken
        const nvtest::ProgramResult r = Expect(R"(
spawn telnet 127.0.0.1 $port
expect {
  "User name: " {}
  timeout { fail "User name" }
}
sleep 2
send "admin
"
expect {
  "Password: " {}
  eof { fail "closed before the password" }
  timeout { fail "Password" }
}
sleep 2
send "adm1n
"
expect {
  -re {Ok\. Hello Ann Admin\r\n\r\nNV Status: \r\nOk\. nv version=[^\r]*\r\n} {}
  eof { fail "closed before the login" }
  timeout { fail "login and status" }
}
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt" }
}
send "getstatus
"
expect {
  "Ok. nv version=" {}
  timeout { fail "getstatus" }
}
)");
        EXPECT_EQ(r.ExitCode, 0) << r.Output;
        // The flood did fill the places: many of its connections had to give way, or wait for a place
        // until the flood gave them up, meanwhile.
        EXPECT_GT(flood.Opened(), 100);
        EXPECT_GT(flood.Closed() + flood.KeptWaiting(), 50) << flood.Closed() << " closed by the relay";
    }
}

// Keeps perSource connections from each source address that type a user name and stop there: at once on
// connecting, or (whenAsked) when "User name: " has come, after a pause of typeMs to typeMs + spreadMs
// (drawn anew each time) as a person would; each one the relay closes is opened again at once, as fast as
// it can, and types its name again (from a fresh address each time when freshEachTime). Counts the
// connections opened and those the relay closed: told the server is busy, told the login time ran out, or
// closed without a word.
class StalledNames {
public:
    StalledNames(int port, std::vector<std::string> sources, int perSource, bool whenAsked = false, int typeMs = 0,
                 int spreadMs = 0, bool freshEachTime = false)
        : thread_([this, port, sources, perSource, whenAsked, typeMs, spreadMs, freshEachTime] {
              Run(port, sources, perSource, whenAsked, typeMs, spreadMs, freshEachTime);
          }) {}
    ~StalledNames() {
        stop_ = true;
        thread_.join();
    }
    int Opened() const { return opened_; }
    int Closed() const { return closed_; }
    int Busy() const { return busy_; }
    int TimedOut() const { return timedOut_; }
    int WithoutAWord() const { return closed_ - busy_ - timedOut_; }
    // Whether every slot holds a connection asked for its name and answered: the places are taken.
    bool Holding() const { return holding_; }

private:
    struct Slot {
        std::string source;
        int fd = -1;
        std::string received;
        bool named = false;
        std::chrono::steady_clock::time_point nameAt{};  // when asked: the moment it types the name
        bool asked = false;
    };
    static int Open(int port, const std::string& source) { return ConnectFrom(source, port); }
    static void Name(Slot& conn) {
        (void)!::send(conn.fd, "admin\r\n", 7, MSG_NOSIGNAL);
        conn.named = true;
    }
    void Run(int port, const std::vector<std::string>& sources, int perSource, bool whenAsked, int typeMs,
             int spreadMs, bool freshEachTime) {
        size_t fresh = 30000;  // apart from the idle flood's fresh addresses
        std::vector<Slot> connections;
        for (const auto& source : sources)
            for (int i = 0; i < perSource; ++i) connections.push_back({source, -1, {}, false});
        std::minstd_rand pause(static_cast<unsigned>(port));
        while (!stop_) {
            const auto now = std::chrono::steady_clock::now();
            for (Slot& conn : connections)
                if (conn.fd >= 0 && conn.asked && !conn.named && now >= conn.nameAt) Name(conn);
            std::vector<pollfd> fds;
            bool holding = true;
            for (Slot& conn : connections) {
                if (conn.fd < 0) {
                    if (freshEachTime) conn.source = FreshSource(fresh++);
                    conn.fd = Open(port, conn.source);
                    conn.received.clear();
                    conn.named = false;
                    conn.asked = false;
                    if (conn.fd >= 0) {
                        ++opened_;
                        if (!whenAsked) Name(conn);
                    }
                }
                holding = holding && conn.received.find("Password: ") != std::string::npos;
                fds.push_back({conn.fd, POLLIN, 0});
            }
            holding_ = holding;
            ::poll(fds.data(), fds.size(), 1);
            for (size_t i = 0; i < connections.size(); ++i) {
                Slot& conn = connections[i];
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buf[256];
                const ssize_t got = ::recv(conn.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (got > 0) {
                    conn.received.append(buf, static_cast<size_t>(got));
                    if (whenAsked && !conn.asked && conn.received.find("User name: ") != std::string::npos) {
                        conn.asked = true;
                        const int ms = typeMs + (spreadMs > 0 ? static_cast<int>(pause() % (spreadMs + 1u)) : 0);
                        conn.nameAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                        if (ms == 0) Name(conn);
                    }
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                ++closed_;
                busy_ += conn.received.find("Server is busy. Try again later.\r\n") != std::string::npos;
                timedOut_ += conn.received.find("\r\nLogin time-out\r\n") != std::string::npos;
                ::close(conn.fd);
                conn.fd = -1;
            }
        }
        for (const Slot& conn : connections)
            if (conn.fd >= 0) ::close(conn.fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> holding_{false};
    std::atomic<int> opened_{0};
    std::atomic<int> closed_{0};
    std::atomic<int> busy_{0};
    std::atomic<int> timedOut_{0};
    std::thread thread_;
};

// Guessers: threads each of which, over and over, connects and sends a login with a wrong password at once,
// then reads until the connection ends. Counts the guesses answered with "Authorization failed" (at the
// relay: from a fresh address each time) or the remote control's "602" refusal (straight to it). Straight to
// the remote control a guesser may hang up when no answer has come within hangUpMs: a correct login is
// answered at once, so that silence alone tells it the password was wrong.
class Guessers {
public:
    enum class Target { Relay, RemoteControl };
    // Straight to the remote control the first bigFrames threads send, in place of a login, a frame of 1 MB.
    Guessers(Target target, int port, int threads, int hangUpMs = 0, int bigFrames = 0)
        : sockets_(static_cast<size_t>(threads)) {
        for (std::atomic<int>& fd : sockets_) fd = -1;
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, target, port, i, hangUpMs, big = i < bigFrames] {
                for (size_t n = 0; !stop_; ++n) {
                    if (target == Target::Relay ? GuessAtTheRelay(port, FreshSource(60000 + n * 64 + static_cast<size_t>(i)))
                                                : GuessAtTheRemoteControl(port, hangUpMs, sockets_[static_cast<size_t>(i)], big))
                        ++answered_;
                }
            });
    }
    ~Guessers() {
        stop_ = true;
        // Guesses waiting for their answer end now rather than when it comes.
        for (const std::atomic<int>& fd : sockets_)
            if (const int f = fd.load(); f >= 0) ::shutdown(f, SHUT_RDWR);
        for (std::thread& t : threads_) t.join();
    }
    int Answered() const { return answered_; }

private:
    bool GuessAtTheRelay(int port, const std::string& source) {
        RawTelnetClient c(port, source.c_str());
        if (!c.Connected()) return false;
        c.Send("admin\r\nwrong\r\n");
        c.WaitClosed(15000);
        return c.Received().find("Authorization failed") != std::string::npos;
    }
    bool GuessAtTheRemoteControl(int port, int hangUpMs, std::atomic<int>& current, bool big) {
        try {
            TRciSocket socket;
            socket.Connect("127.0.0.1", port, 5000);
            current = socket.Handle();
            if (stop_) ::shutdown(socket.Handle(), SHUT_RDWR);
            std::string key, packet, reply, error;
            if (big) {
                constexpr uint32_t kBig = 1000000;
                packet = std::string(reinterpret_cast<const char*>(&kBig), 4) + std::string(kBig, 'x');
            } else {
                BuildRCILogin("admin", "wrong", key, packet);
            }
            RCIRequest(socket, hangUpMs > 0 ? hangUpMs : 60000, packet, reply, error, "");
            current = -1;
            return reply.rfind("602\n", 0) == 0;
        } catch (const std::exception&) {
            current = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return false;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::vector<std::atomic<int>> sockets_;  // each thread's connection while it waits for an answer; -1 none
    std::vector<std::thread> threads_;
};

// The refused logins the monitor's system log tells of: its "Authorization failed" lines and the counts of
// those past one line a second.
long RefusalsLogged(const std::string& log) {
    long refused = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("RCI Authorization failed: ") != std::string::npos) ++refused;
        const size_t counted = line.find("RCI: ");
        if (counted != std::string::npos && line.find(" more login(s) refused") != std::string::npos)
            refused += std::atol(line.c_str() + counted + 5);
    }
    return refused;
}

// The size in bytes and lines of a file (0 when missing).
std::pair<long, long> FileSizeAndLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return {static_cast<long>(text.size()), static_cast<long>(std::count(text.begin(), text.end(), '\n'))};
}

// How the operator at 127.0.0.1 types, with the system's telnet client: name and password at once, or
// after each prompt a pause of pauseMs to pauseMs + spreadMs (drawn anew each time).
struct Typing {
    int pauseMs = 0;  // 0: both lines at once
    int spreadMs = 0;
};

// The script of that operator: logs in, prints "login took N ms" (from starting the client to the
// status after the login), then leaves.
std::string OperatorScript(Typing typing) {
    const std::string wait = typing.pauseMs > 0 ? "after [expr {" + std::to_string(typing.pauseMs) +
                                                      " + int(rand() * " + std::to_string(typing.spreadMs + 1) +
                                                      ")}]\n"
                                                : "";
    const std::string name = typing.pauseMs > 0 ? "send \"admin\\r\"\nexpect {\n  \"Password: \" {}\n"
                                                  "  \"Server is busy\" { fail \"busy before the password\" }\n"
                                                  "  eof { fail \"closed before the password\" }\n"
                                                  "  timeout { fail \"Password\" }\n}\n"
                                                : "send \"admin\\radm1n\\r\"\n";
    return R"(
set started [clock milliseconds]
spawn telnet 127.0.0.1 $port
expect {
  "User name: " {}
  eof { fail "closed before the user name" }
  timeout { fail "User name" }
}
)" + wait + name + (typing.pauseMs > 0 ? wait + "send \"adm1n\\r\"\n" : "") +
           R"(expect {
  -re {Ok\. Hello Ann Admin\r\n\r\nNV Status: \r\nOk\. nv version=[^\r]*\r\n} {}
  "Server is busy" { fail "busy" }
  eof { fail "closed before the login" }
  timeout { fail "login and status" }
}
puts "\nlogin took [expr {[clock milliseconds] - $started}] ms"
expect {
  "\r\n\r\n>" {}
  timeout { fail "prompt" }
}
send "disconnect\r"
expect {
  eof {}
  timeout { fail "disconnect" }
}
)";
}

std::vector<std::string> Addresses(const std::string& prefix, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

TEST_F(VelmoraBounds, ConnectionsThatTypeANameAndStopDoNotLockTheOperatorOut) {
    StartNorvan();
    StartVelmora();
    std::vector<std::string> fourNetworks;
    for (int net = 1; net <= 4; ++net)
        for (const auto& a : Addresses("127.0." + std::to_string(net) + ".", 1, 8)) fourNetworks.push_back(a);
    // Each place not logged in that the attacker can take it holds with a name typed, and renews at once
    // whatever the relay closes; the operator comes from 127.0.0.1, and logs in attempts times in a row.
    const struct {
        const char* what;
        std::vector<std::string> sources;
        int perSource;
        bool whenAsked;  // the attacker types its names when asked, not at once on connecting
        Typing typing;
        int attempts;
    } rows[] = {
        {"four from the operator's own address", {"127.0.0.1"}, 4, false, {}, 5},
        {"eight from the operator's /24", Addresses("127.0.0.", 2, 9), 1, false, {}, 5},
        {"32 from four other /24s", fourNetworks, 1, false, {}, 5},
        {"32 from four other /24s, the operator typing slowly", fourNetworks, 1, false, {2000, 0}, 1},
        // Every local user shares 127.0.0.1. The operator waits for each prompt and answers at a
        // person's pace, the moments in between being where a renewed name could push it out.
        {"four asked for a name from the operator's own address, the operator typing at a person's pace",
         {"127.0.0.1"}, 4, true, {150, 150}, 20},
        {"eight asked for a name from the operator's /24, the operator typing at a person's pace",
         Addresses("127.0.0.", 2, 9), 1, true, {150, 150}, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        StalledNames attacker(telnetPort, row.sources, row.perSource, row.whenAsked);
        bool holding = false;
        for (int i = 0; i < 500 && !(holding = attacker.Holding()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(holding) << attacker.Opened();
        std::vector<int> loginMs;
        for (int attempt = 0; attempt < row.attempts; ++attempt) {
            const nvtest::ProgramResult r = Expect(OperatorScript(row.typing));
            EXPECT_EQ(r.ExitCode, 0) << "attempt " << attempt << "\n" << r.Output;
            const size_t at = r.Output.find("login took ");
            if (r.ExitCode == 0 && at != std::string::npos) loginMs.push_back(std::atoi(r.Output.c_str() + at + 11));
        }
        // Every connection the relay closed was told why: those that gave way that the server is busy.
        EXPECT_EQ(attacker.WithoutAWord(), 0) << attacker.Closed() << " closed";
        std::sort(loginMs.begin(), loginMs.end());
        const int median = loginMs.empty() ? 0 : loginMs[loginMs.size() / 2];
        std::cout << "[ figures  ] " << row.what << ": " << loginMs.size() << " of " << row.attempts
                  << " logins, median " << median << " ms (from starting the client to the status); attacker's "
                  << "connections opened " << attacker.Opened() << ", closed by the relay " << attacker.Closed()
                  << " (told busy " << attacker.Busy() << ", timed out " << attacker.TimedOut() << ")" << std::endl;
    }
}

// The highest thread count, open descriptors and resident memory of a process, read from /proc every
// 20 ms until stopped.
class ProcessPeaks {
public:
    explicit ProcessPeaks(pid_t pid) : thread_([this, pid] { Run(pid); }) {}
    ~ProcessPeaks() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long Threads() const { return threads_; }
    long Descriptors() const { return descriptors_; }
    long ResidentKb() const { return residentKb_; }

private:
    void Run(pid_t pid) {
        const std::string proc = "/proc/" + std::to_string(pid);
        while (!stop_) {
            std::ifstream status(proc + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("Threads:", 0) == 0) threads_ = std::max<long>(threads_, std::atol(line.c_str() + 8));
                if (line.rfind("VmRSS:", 0) == 0) residentKb_ = std::max<long>(residentKb_, std::atol(line.c_str() + 6));
            }
            long fds = 0;
            std::error_code ec;
            for (std::filesystem::directory_iterator it(proc + "/fd", ec), end; !ec && it != end; it.increment(ec)) ++fds;
            descriptors_ = std::max<long>(descriptors_, fds);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long> threads_{0};
    std::atomic<long> descriptors_{0};
    std::atomic<long> residentKb_{0};
    std::thread thread_;
};

// An operator at 127.0.0.1 who answers each prompt after 0.4 s, as a person does, logs in 20 times in a row
// beside an attack that holds the places not logged in: connections that type a name 0.1 to 0.3 s after
// their prompt (as a person would) and stop, each renewed at once when closed, and a flood of idle
// connections that never name. Each row runs a velmora of its own, whose peaks are sampled, and ends with
// SIGTERM while the attack goes on.
struct VelmoraBoundsBySource : nvtest::VelmoraWithNorvan {
    struct Attack {
        const char* what;
        std::vector<std::string> typing;  // one connection from each (an address may come again)
        std::vector<std::string> flood;   // idle connections from these in turn, fifty a second
        int freshFloodEveryMs = 0;        // above 0: idle connections from fresh addresses, one every so often
        int freshTypers = 0;              // connections typing a name, each renewal from a fresh address
        int wrongPasswords = 0;           // threads sending a name and a wrong password at once, again and again
    };
    struct Figures {
        int logins = 0;
        double guessesPerSecond = 0;  // wrong passwords answered, while the operator logged in
        double logLinesPerSecond = 0;  // growth of the monitor's system log meanwhile
        double logBytesPerSecond = 0;
        long threads = 0;
        long descriptors = 0;
        long residentKb = 0;
        long sigtermMs = -1;  // -1: it did not end within 10 s
    };
    static constexpr int kAttempts = 20;

    Figures OperatorBeside(const Attack& attack, Typing typing = {400, 0}, int attempts = kAttempts) {
        Figures f;
        StartVelmora();
        if (::testing::Test::HasFatalFailure()) return f;
        ProcessPeaks peaks(velmora->Pid());
        {
            std::unique_ptr<StalledNames> typers;
            std::unique_ptr<IdleFlood> flood;
            std::unique_ptr<Guessers> guessers;
            if (!attack.typing.empty())
                typers = std::make_unique<StalledNames>(telnetPort, attack.typing, 1, true, 100, 200);
            if (attack.freshTypers > 0)
                typers = std::make_unique<StalledNames>(telnetPort, std::vector<std::string>(attack.freshTypers, ""), 1,
                                                        true, 100, 200, true);
            if (!attack.flood.empty()) flood = std::make_unique<IdleFlood>(telnetPort, attack.flood);
            if (attack.freshFloodEveryMs > 0)
                flood = std::make_unique<IdleFlood>(telnetPort, FreshSource, attack.freshFloodEveryMs);
            if (attack.wrongPasswords > 0)
                guessers = std::make_unique<Guessers>(Guessers::Target::Relay, telnetPort, attack.wrongPasswords);
            // The typing connections hold their places, all of them when as many places are there.
            bool holding = !typers;
            for (int i = 0; i < 1000 && !(holding = holding || typers->Holding()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (attack.typing.size() <= static_cast<size_t>(nv::kTelnetMaxPending) && attack.freshTypers == 0) {
                EXPECT_TRUE(holding) << "the typing attack never held its places";
            }
            // Long enough for the names to have stalled and the flood to have filled what it can.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            const auto started = std::chrono::steady_clock::now();
            const int answeredBefore = guessers ? guessers->Answered() : 0;
            const auto logBefore = FileSizeAndLines(home.File("Logs/system.txt"));
            for (int attempt = 0; attempt < attempts; ++attempt) {
                const nvtest::ProgramResult r = Expect(OperatorScript(typing));
                f.logins += r.ExitCode == 0;
                const size_t failed = r.Output.find("EXPECT FAILED");
                if (r.ExitCode != 0)
                    std::cout << "attempt " << attempt << ": "
                              << (failed == std::string::npos ? "exit " + std::to_string(r.ExitCode)
                                                              : r.Output.substr(failed, r.Output.find('\n', failed) - failed))
                              << std::endl;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const auto logAfter = FileSizeAndLines(home.File("Logs/system.txt"));
            if (guessers) f.guessesPerSecond = (guessers->Answered() - answeredBefore) / seconds;
            f.logLinesPerSecond = static_cast<double>(logAfter.second - logBefore.second) / seconds;
            f.logBytesPerSecond = static_cast<double>(logAfter.first - logBefore.first) / seconds;
            // SIGTERM while the attack goes on.
            const auto sent = std::chrono::steady_clock::now();
            ::kill(velmora->Pid(), SIGTERM);
            for (int i = 0; i < 2000 && velmora->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!velmora->Running())
                f.sigtermMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - sent)
                                                    .count());
        }
        peaks.Stop();
        velmora.reset();
        f.threads = peaks.Threads();
        f.descriptors = peaks.Descriptors();
        f.residentKb = peaks.ResidentKb();
        std::cout << "[ figures  ] " << attack.what << ", answering after " << typing.pauseMs << " ms: " << f.logins
                  << " of " << attempts << " logins; wrong passwords answered " << f.guessesPerSecond
                  << "/s; the monitor's log grew " << f.logLinesPerSecond << " lines/s (" << f.logBytesPerSecond
                  << " bytes/s); velmora's peaks " << f.threads << " threads, " << f.descriptors << " descriptors, "
                  << f.residentKb / 1024 << " MB resident; SIGTERM ended it in " << f.sigtermMs << " ms" << std::endl;
        return f;
    }

    // Velmora stays within its bounds however hard it is pressed: a thread and a socket for each session
    // (two sockets once logged in or logging in), at most MaxClients (32) operators and beside them the
    // sessions waiting and ending, a socket for each newcomer waiting for a place, and the process's own
    // few; and SIGTERM ends it at once.
    static void ExpectBounded(const Figures& f) {
        const long sessions = 32 + static_cast<long>(nv::kTelnetMaxSessionsBesideOperators);
        EXPECT_LE(f.threads, sessions + 8);
        EXPECT_LE(f.descriptors, 2 * sessions + nv::kTelnetMaxNewcomersWaiting + 24);
        if (kMemoryFiguresHold) {
            EXPECT_LE(f.residentKb, 64 * 1024);
        }
        EXPECT_GE(f.sigtermMs, 0) << "SIGTERM did not end velmora within 10 s";
    }

    // Eight from the operator's /24, one from each of 32 other /24s, and a flood from 64 addresses of 16
    // other /24s.
    static std::vector<std::string> OwnNetwork() { return Addresses("127.0.0.", 2, 9); }
    static std::vector<std::string> OtherNetworks() {
        std::vector<std::string> out;
        for (int net = 1; net <= 32; ++net) out.push_back("127.0." + std::to_string(net) + ".1");
        return out;
    }
    static std::vector<std::string> FloodSources() {
        std::vector<std::string> out;
        for (int net = 101; net <= 116; ++net)
            for (const auto& a : Addresses("127.0." + std::to_string(net) + ".", 1, 4)) out.push_back(a);
        return out;
    }
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(VelmoraBoundsBySource, AnOperatorAnsweringEachPromptGetsInBesideConnectionsFromElsewhere) {
    StartNorvan();
    const Attack rows[] = {
        {"eight from the operator's /24 that type a name and stop", OwnNetwork(), {}},
        {"32 from 32 other /24s that type a name and stop", OtherNetworks(), {}},
        {"a flood that never reads nor names, from 64 other addresses", {}, FloodSources()},
        {"those three at once", Join(OwnNetwork(), OtherNetworks()), FloodSources()},
    };
    for (const Attack& row : rows) {
        SCOPED_TRACE(row.what);
        const Figures f = OperatorBeside(row);
        EXPECT_EQ(f.logins, kAttempts);
        ExpectBounded(f);
    }
}

// Every local client shares 127.0.0.1: connections from the operator's own address that type as a person
// does cannot be told from the operator, and may take its place. Measured, not promised; velmora stays
// bounded all the same. An idle flood that has 127.0.0.1 among its many addresses is the exception: the
// addresses take places in turn, so the operator's one connection more does not put it last.
TEST_F(VelmoraBoundsBySource, ConnectionsFromTheOperatorsOwnAddressCannotBeToldFromIt) {
    StartNorvan();
    const std::vector<std::string> fourHere(4, "127.0.0.1");
    const struct {
        Attack attack;
        bool promised;
    } rows[] = {
        {{"four at 127.0.0.1 that type a name and stop", fourHere, {}}, false},
        {{"a flood that never reads nor names, from 64 other addresses and 127.0.0.1", {},
          Join(FloodSources(), {"127.0.0.1"})},
         true},
        {{"all at once, with the four at 127.0.0.1", Join(Join(OwnNetwork(), OtherNetworks()), fourHere),
          Join(FloodSources(), {"127.0.0.1"})},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attack.what);
        const Figures f = OperatorBeside(row.attack);
        if (row.promised) {
            EXPECT_EQ(f.logins, kAttempts);
        }
        ExpectBounded(f);
    }
}

// Attackers whose every connection comes from a fresh address (one /24 after another across 127.0.0.0/8) hold
// nothing an address or a network could be blamed for. An operator at 127.0.0.1 answering each prompt after
// 0.4 s and after 1.2 s gets in all the same; wrong passwords are answered after a delay, so guesses stay in
// the tens a second, and the monitor's log counts the refusals past one line a second.
TEST_F(VelmoraBoundsBySource, AnOperatorAtAPersonsPaceGetsInBesideFloodsFromFreshAddresses) {
    StartNorvan();
    Attack idle{"idle connections, 17 a second, each from a fresh address", {}, {}};
    idle.freshFloodEveryMs = 59;
    Attack typers{"48 that type a name and stop, each renewal from a fresh address", {}, {}};
    typers.freshTypers = 48;
    Attack guessers{"48 threads sending a name and a wrong password at once, again and again", {}, {}};
    guessers.wrongPasswords = 48;
    for (const Attack& row : {idle, typers, guessers})
        for (const int pauseMs : {400, 1200}) {
            SCOPED_TRACE(std::string(row.what) + ", answering after " + std::to_string(pauseMs) + " ms");
            const Figures f = OperatorBeside(row, {pauseMs, 0}, 15);
            EXPECT_EQ(f.logins, 15);
            EXPECT_LE(f.guessesPerSecond, 50);
            EXPECT_LE(f.logLinesPerSecond, 50);
            if (row.wrongPasswords > 0) {
                EXPECT_GT(f.guessesPerSecond, 0) << "the guesses were answered";
            }
            ExpectBounded(f);
        }
}

// The remote control's own port, whose logins come straight from the network: threads guess there from
// 127.0.0.1, the operator's own address, each waiting for its answer, or hanging up when none has come at
// once (the silence says the password was wrong). However many connections guess, the monitor checks no
// more logins than its 64 places for refusals allow in their 2 s, some 32 a second, and answers no more;
// the operator, whose login waits its turn for a place like theirs, gets in every time; the refusals are
// counted in the log, and the monitor's threads, descriptors and memory stay bounded.
TEST_F(VelmoraBoundsBySource, GuessingStraightAtTheRemoteControlStaysSlowHoweverManyConnectionsGuess) {
    StartNorvan();
    const struct {
        int guessers;
        int hangUpMs;  // 0: each waits for its answer
        int attempts;  // the operator's logins
        long slowestMs;
    } rows[] = {{48, 0, 10, 3000}, {200, 0, 10, 15000}, {400, 0, 3, 30000}, {200, 100, 5, 15000}};
    ProcessPeaks peaks(norvan.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long threadsIdle = peaks.Threads();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.guessers) + " guessers" +
                     (row.hangUpMs ? ", hanging up after " + std::to_string(row.hangUpMs) + " ms" : ""));
        Guessers guessers(Guessers::Target::RemoteControl, rciPort, row.guessers, row.hangUpMs);
        // Long enough for every guesser to have been answered once and the places to be taken in turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(row.guessers * 1000 / 32 + 1000));
        const auto started = std::chrono::steady_clock::now();
        const int answeredBefore = guessers.Answered();
        const long refusedBefore = RefusalsLogged(norvan.SystemLog());
        const auto logBefore = FileSizeAndLines(home.File("Logs/system.txt"));
        int logins = 0;
        std::vector<long> loginMs;
        for (int attempt = 0; attempt < row.attempts; ++attempt) {
            const auto t = std::chrono::steady_clock::now();
            std::string reply, error;
            try {
                TRciSocket socket;
                socket.Connect("127.0.0.1", rciPort, 30000);
                std::string key, packet;
                BuildRCILogin("admin", "adm1n", key, packet);
                RCIRequest(socket, 60000, packet, reply, error, "");
            } catch (const std::exception& e) {
                error = e.what();
            }
            logins += reply == "200\nHello Ann Admin\n\r";
            EXPECT_EQ(reply, "200\nHello Ann Admin\n\r") << "attempt " << attempt << ": " << error;
            loginMs.push_back(static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        // Ten seconds at least, so that the places taken when the count began weigh little.
        while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double answers = (guessers.Answered() - answeredBefore) / seconds;
        // The counted refusals reach the log within a second: wait for them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double refusals = static_cast<double>(RefusalsLogged(norvan.SystemLog()) - refusedBefore) / seconds;
        const auto logAfter = FileSizeAndLines(home.File("Logs/system.txt"));
        const double lines = static_cast<double>(logAfter.second - logBefore.second) / seconds;
        std::sort(loginMs.begin(), loginMs.end());
        std::cout << "[ figures  ] " << row.guessers << " guessers at the remote control"
                  << (row.hangUpMs ? " hanging up after " + std::to_string(row.hangUpMs) + " ms" : "") << ": " << logins
                  << " of " << row.attempts << " logins in " << loginMs.front() << "-" << loginMs.back()
                  << " ms (median " << loginMs[loginMs.size() / 2] << "); wrong passwords answered " << answers
                  << "/s, refused " << refusals << "/s over " << seconds << " s; the monitor's log grew " << lines
                  << " lines/s; the monitor's peaks " << peaks.Threads() << " threads, " << peaks.Descriptors()
                  << " descriptors, " << peaks.ResidentKb() / 1024 << " MB resident" << std::endl;
        EXPECT_EQ(logins, row.attempts);
        EXPECT_LE(loginMs.back(), row.slowestMs);
        // 64 refusals in 2 s, and those whose places were taken when the count began.
        EXPECT_LE(answers, 40);
        // The log's count reaches further than the window: its first count line may hold up to 2 s of
        // refusals from before it (lines are counted for a second and written at the next tick), and the
        // 1.5 s waited after it add theirs. The places allow 64 in each 2 s of that span, one batch more at
        // its edges; main's early answers were over 1,000 a second.
        const double countedSpan = seconds + 3.5;
        EXPECT_LE(refusals, 64.0 * (std::ceil(countedSpan / 2.0) + 1) / seconds);
        if (row.hangUpMs == 0) {
            EXPECT_GE(answers, 10) << "the guesses were answered";
        }
        EXPECT_GE(refusals, 10) << "the guesses were checked";
        EXPECT_LE(lines, 10);
    }
    // Every connection is served by the monitor's one loop: no thread per connection, and a socket each for
    // the refusals waiting, the logins waiting for a place and the few not logged in.
    EXPECT_LE(peaks.Threads(), threadsIdle + 4);
    EXPECT_LE(peaks.Descriptors(), 64 + 256 + 64 + 100);
    if (kMemoryFiguresHold) {
        EXPECT_LE(peaks.ResidentKb(), 512 * 1024);
    }
    // The refusals past one line a second are counted in the log, not written one by one.
    EXPECT_NE(norvan.SystemLog().find(" more login(s) refused"), std::string::npos);
}

TEST_F(VelmoraBounds, OperatorsPastMaxClientsAreToldTheServerIsBusy) {
    StartNorvan();
    StartVelmora({}, true, 0, {{"Telnet", "MaxClients", "2"}});
    std::vector<std::unique_ptr<RawTelnetClient>> operators;
    for (int i = 0; i < 2; ++i) {
        operators.push_back(std::make_unique<RawTelnetClient>(telnetPort));
        ASSERT_TRUE(operators.back()->LogIn("admin", "adm1n")) << operators.back()->Received();
    }
    RawTelnetClient extra(telnetPort);
    EXPECT_TRUE(extra.WaitClosed()) << extra.Received();
    EXPECT_EQ(extra.Received(), kBusyLine);

    // An operator who leaves frees the place for the next one.
    operators.back().reset();
    bool served = false;
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        RawTelnetClient next(telnetPort);
        served = next.LogIn("admin", "adm1n");
        if (!served) {
            ASSERT_EQ(next.Received(), kBusyLine);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(served);
}

TEST_F(VelmoraBounds, LoginAndIdleTimeOutsEndTheSession) {
    StartNorvan();
    StartVelmora({}, true, 0, {{"Telnet", "LoginTimeout", "1"}, {"Telnet", "IdleTimeout", "2"}});
    auto seconds = [](auto since) { return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count(); };
    {
        SCOPED_TRACE("nothing typed");
        RawTelnetClient client(telnetPort);
        ASSERT_TRUE(client.WaitFor("User name: "));
        EXPECT_TRUE(client.WaitFor("\r\nLogin time-out\r\n")) << client.Rest();
        EXPECT_TRUE(client.WaitClosed());
    }
    {
        SCOPED_TRACE("a name and no password");
        RawTelnetClient client(telnetPort);
        client.Send("admin\r\n");
        ASSERT_TRUE(client.WaitFor("Password: "));
        EXPECT_TRUE(client.WaitFor("\r\nLogin time-out\r\n")) << client.Rest();
        EXPECT_TRUE(client.WaitClosed());
    }
    {
        SCOPED_TRACE("bytes trickling in without a line end do not keep the login open");
        RawTelnetClient client(telnetPort);
        const auto since = std::chrono::steady_clock::now();
        while (!client.WaitClosed(200) && seconds(since) < 20) client.Send("a");
        EXPECT_TRUE(client.WaitClosed(0));
        EXPECT_NE(client.Received().find("\r\nLogin time-out\r\n"), std::string::npos) << client.Received();
    }
    {
        SCOPED_TRACE("logged in, no command");
        RawTelnetClient client(telnetPort);
        ASSERT_TRUE(client.LogIn("admin", "adm1n")) << client.Received();
        EXPECT_TRUE(client.WaitFor("\r\nIdle time-out\r\n", 6000)) << client.Rest();
        EXPECT_TRUE(client.WaitClosed());
    }
    {
        SCOPED_TRACE("commands keep a session open past its idle time-out");
        RawTelnetClient client(telnetPort);
        ASSERT_TRUE(client.LogIn("admin", "adm1n")) << client.Received();
        const auto since = std::chrono::steady_clock::now();
        while (seconds(since) < 4) {
            client.Send("getstatus\r\n");
            ASSERT_TRUE(client.WaitFor("\r\n\r\n>")) << client.Rest();
            client.Idle(500);
        }
        EXPECT_TRUE(client.WaitFor("\r\nIdle time-out\r\n", 6000)) << client.Rest();
        EXPECT_TRUE(client.WaitClosed());
    }
    // Both logged-in sessions were sessions of the remote control of their own.
    EXPECT_TRUE(norvan.WaitForLog("RCI connection established. Operator: admin", 2));
}

// Runs velmora on the fixture's folder without a display (the messages go to standard error) and waits
// for its end, at most 20 seconds (timeout's 124 when it runs on).
nvtest::ProgramResult RunVelmoraToEnd(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                  "/usr/bin/timeout", "20", NV_VELMORA_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return nvtest::RunProgram(argv);
}

// Whether the program's events reach standard error (no journal and no syslog socket to take them).
bool EventsOnStandardError() {
    return !std::filesystem::exists("/run/systemd/journal/socket") && !std::filesystem::exists("/dev/log");
}

TEST_F(VelmoraSettingValues, APortSettingThatIsNoPortStopsTheServerWithItsReason) {
    const struct {
        std::string port;
        bool service;
    } rows[] = {
        {"abc", false}, {"99999999999", false}, {"0", false}, {"-5", false}, {"70000", false}, {"", false},
        {"12x", false}, {"abc", true},          {"70000", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("Port=" + row.port + (row.service ? " /service" : ""));
        nv::TIniFile ini(home.File("velmora.ini"));
        ini.WriteString("Telnet", "Port", row.port);
        ini.WriteBool("Telnet", "Active", true);
        ini.UpdateFile();
        const nvtest::ProgramResult r = RunVelmoraToEnd(row.service ? std::vector<std::string>{"/service"}
                                                                    : std::vector<std::string>{});
        EXPECT_EQ(r.ExitCode, 1) << r.Output;
        if (!row.service || EventsOnStandardError()) {
            EXPECT_NE(r.Output.find(home.File("velmora.ini") + ": [Telnet] Port=" + row.port +
                                    " is not a port number from 1 to 65535; the telnet server does not start.\n"),
                      std::string::npos)
                << r.Output;
        }
        EXPECT_EQ(r.Output.find("Probably port is in use"), std::string::npos) << r.Output;
    }
}

TEST_F(VelmoraSettingValues, AnAddressSettingThatIsNoIpv4AddressStopsTheServerWithItsReason) {
    for (const std::string address : {"localhost", "::1", "127.0.0.256", "10.0.0.1 x"}) {
        SCOPED_TRACE("Address=" + address);
        nv::TIniFile ini(home.File("velmora.ini"));
        ini.WriteInteger("Telnet", "Port", telnetPort);
        ini.WriteString("Telnet", "Address", address);
        ini.UpdateFile();
        const nvtest::ProgramResult r = RunVelmoraToEnd({});
        EXPECT_EQ(r.ExitCode, 1) << r.Output;
        EXPECT_NE(r.Output.find(home.File("velmora.ini") + ": [Telnet] Address=" + address +
                                " is not an IPv4 address of this computer; the telnet server does not start.\n"),
                  std::string::npos)
            << r.Output;
    }
}

TEST_F(VelmoraSettingValues, AServiceThatCannotListenEndsWithStatus1) {
    SilentPeer holder;  // holds the port on 127.0.0.1: velmora cannot listen on it on every address
    ASSERT_TRUE(holder.Ok());
    nv::TIniFile ini(home.File("velmora.ini"));
    ini.WriteInteger("Telnet", "Port", holder.Port());
    ini.UpdateFile();
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "/service" : "application without a display");
        const nvtest::ProgramResult r =
            RunVelmoraToEnd(service ? std::vector<std::string>{"/service"} : std::vector<std::string>{});
        EXPECT_EQ(r.ExitCode, 1) << r.Output;
        if (!service || EventsOnStandardError()) {
            EXPECT_NE(r.Output.find("Cannot open port #" + std::to_string(holder.Port()) + ". Probably port is in use."),
                      std::string::npos)
                << r.Output;
        }
    }
}

TEST_F(VelmoraSettingValues, EachOutOfRangeTimeoutIsNamedAndTheServerRunsOn) {
    for (const std::string value : {"0", "-5", "4", "301", "abc", "", "99999999999", "10s"}) {
        SCOPED_TRACE("Timeout=" + value);
        StartVelmora({}, true, 0, {{"RCI", "Timeout", value}});
        const std::string expected =
            home.File("velmora.ini") + ": [RCI] Timeout=" + value + " is not a number from 5 to 300; 10 is used.\n";
        bool said = false;
        for (int i = 0; i < 250 && !(said = VelmoraOutput().find(expected) != std::string::npos); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(said) << VelmoraOutput();
        EXPECT_TRUE(velmora->Running());
        velmora.reset();
        ASSERT_TRUE(nvtest::WaitListening(telnetPort, false));
    }
}

TEST_F(VelmoraSettingValues, OutOfRangeValuesAreNamedAndTakeTheDefault) {
    SilentPeer silent;
    ASSERT_TRUE(silent.Ok());
    StartVelmora({}, true, silent.Port(),
                 {{"RCI", "Timeout", "0"},
                  {"Telnet", "MaxClients", "-1"},
                  {"Telnet", "LoginTimeout", "1e3"},
                  {"Telnet", "IdleTimeout", "301"}});
    const std::string ini = home.File("velmora.ini");
    const std::string expected = ini + ": [RCI] Timeout=0 is not a number from 5 to 300; 10 is used.\n" + ini +
                                 ": [Telnet] MaxClients=-1 is not a number from 1 to 1024; 32 is used.\n" + ini +
                                 ": [Telnet] LoginTimeout=1e3 is not a number from 1 to 600; 20 is used.\n" + ini +
                                 ": [Telnet] IdleTimeout=301 is not a number from 1 to 300; 300 is used.\n";
    EXPECT_NE(VelmoraOutput().find(expected), std::string::npos) << VelmoraOutput();
    EXPECT_TRUE(velmora->Running());

    // [RCI] Timeout=0 once meant no limit: a login to a remote control that never answers never ended.
    // Now the default 10 seconds end it, with the socket's reason.
    RawTelnetClient client(telnetPort);
    ASSERT_TRUE(client.WaitFor("User name: "));
    client.Send("admin\r\nadm1n\r\n");
    EXPECT_TRUE(client.WaitClosed(30000)) << client.Received();
    EXPECT_NE(client.Received().find("\r\nCannot read data\r\n"), std::string::npos) << client.Received();
}


// The operator's login straight to the remote control: its reply ("" when none came) and the time it took.
struct OperatorLogin {
    std::string reply;
    std::string error;
    long ms = 0;
};

OperatorLogin LogInStraight(int port, int timeoutMs = 60000) {
    OperatorLogin l;
    const auto t = std::chrono::steady_clock::now();
    try {
        TRciSocket socket;
        socket.Connect("127.0.0.1", port, timeoutMs);
        std::string key, packet;
        BuildRCILogin("admin", "adm1n", key, packet);
        RCIRequest(socket, timeoutMs, packet, l.reply, l.error, "");
    } catch (const std::exception& e) {
        l.error = e.what();
    }
    l.ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
    return l;
}

// A line of /proc/<pid>/status in kB (VmHWM: the peak resident size).
long StatusKb(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// A thousand guessers and their sockets need more descriptors than a shell's usual soft limit.
void RaiseDescriptorLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

using RemoteControlUnderFlood = nvtest::VelmoraWithNorvan;

// Closing the remote control while logins wait for their places touches no closed listener: SIGTERM ends the
// service with 0 beside 400 guessers at its address.
TEST_F(RemoteControlUnderFlood, SigtermEndsTheServiceWithZeroWhileLoginsWait) {
    RaiseDescriptorLimit();
    StartNorvan();
    Guessers guessers(Guessers::Target::RemoteControl, rciPort, 400);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const pid_t pid = norvan.Pid();
    const int status = norvan.Stop();
    EXPECT_EQ(status, 0) << "pid " << pid << "\n" << norvan.Output();
    EXPECT_NE(norvan.SystemLog().find("\tRCI disabled"), std::string::npos) << norvan.SystemLog();
}

// reload_cfg with another [RCI] Port, beside 400 guessers: the monitor answers, moves the server and runs on,
// listening on the new port, where the operator logs in.
TEST_F(RemoteControlUnderFlood, ReloadCfgMovesTheServerAndTheMonitorRunsOn) {
    RaiseDescriptorLimit();
    StartNorvan();
    TRciSocket op;
    op.Connect("127.0.0.1", rciPort, 3000);
    std::string key, packet, reply, error;
    BuildRCILogin("admin", "adm1n", key, packet);
    RCIRequest(op, 3000, packet, reply, error, "");
    ASSERT_EQ(reply, "200\nHello Ann Admin\n\r") << error;
    const int newPort = nvtest::FreeLoopbackTcpPort();
    {
        Guessers guessers(Guessers::Target::RemoteControl, rciPort, 400);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        nv::TIniFile ini(home.File("norvan.ini"));
        ini.WriteInteger("RCI", "Port", newPort);
        ini.UpdateFile();
        RCIRequest(op, 10000, EncryptFramed("reload_cfg\n\r", key, 4), reply, error, key);
        EXPECT_EQ(reply.substr(0, 4), "200\n") << reply << error;
        EXPECT_TRUE(nvtest::WaitListening(newPort)) << norvan.SystemLog();
        std::this_thread::sleep_for(std::chrono::seconds(6));
        EXPECT_FALSE(norvan.Ended(0)) << "exit " << norvan.ExitCode() << "\n" << norvan.Output();
    }
    EXPECT_TRUE(nvtest::Listening(newPort));
    EXPECT_FALSE(nvtest::Listening(rciPort));
    const OperatorLogin l = LogInStraight(newPort, 10000);
    EXPECT_EQ(l.reply, "200\nHello Ann Admin\n\r") << l.error;
    EXPECT_EQ(norvan.Stop(), 0);
}

// Before a login a frame longer than a login can be is refused at its length: 200 connections sending 1 MB
// frames again and again leave the monitor's peak memory far below what their frames would take.
TEST_F(RemoteControlUnderFlood, FramesOfAMegabyteBeforeTheLoginAreNotKept) {
    RaiseDescriptorLimit();
    StartNorvan();
    const long before = StatusKb(norvan.Pid(), "VmHWM");
    {
        // Guessers beside them keep the places for refusals taken, so that frames wait for one.
        Guessers frames(Guessers::Target::RemoteControl, rciPort, 200 + 100, 0, 200);
        std::this_thread::sleep_for(std::chrono::seconds(8));
    }
    const long peak = StatusKb(norvan.Pid(), "VmHWM");
    std::cout << "[ figures  ] 200 connections sending 1 MB frames: the monitor's peak resident " << before / 1024
              << " MB before, " << peak / 1024 << " MB after" << std::endl;
    if (kMemoryFiguresHold) {
        EXPECT_LT(peak, 100 * 1024);
        EXPECT_LT(peak - before, 32 * 1024) << "a frame was kept";
    }
    const OperatorLogin l = LogInStraight(rciPort, 10000);
    EXPECT_EQ(l.reply, "200\nHello Ann Admin\n\r") << l.error;
}

// Beside 1,000 guessers at its own address, a hundred of them sending 1 MB frames, the operator gets in every
// time, late if it must, and is never closed as not logged in.
TEST_F(RemoteControlUnderFlood, TheOperatorAtTheGuessersAddressGetsInEveryTime) {
    RaiseDescriptorLimit();
    StartNorvan();
    Guessers guessers(Guessers::Target::RemoteControl, rciPort, 1000, 0, 100);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Five logins a moment apart, each waiting its turn beside the others.
    std::vector<OperatorLogin> logins(5);
    std::vector<std::thread> operators;
    for (size_t attempt = 0; attempt < logins.size(); ++attempt) {
        operators.emplace_back([&logins, attempt, this] { logins[attempt] = LogInStraight(rciPort, 120000); });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    for (std::thread& t : operators) t.join();
    std::vector<long> ms;
    for (size_t attempt = 0; attempt < logins.size(); ++attempt) {
        const OperatorLogin& l = logins[attempt];
        EXPECT_EQ(l.reply, "200\nHello Ann Admin\n\r") << "attempt " << attempt << ": " << l.error;
        EXPECT_EQ(l.reply.find("303"), std::string::npos);
        ms.push_back(l.ms);
    }
    std::sort(ms.begin(), ms.end());
    std::cout << "[ figures  ] beside 1,000 guessers (100 sending 1 MB frames): the operator's logins took "
              << ms.front() << "-" << ms.back() << " ms; the monitor's peak resident "
              << StatusKb(norvan.Pid(), "VmHWM") / 1024 << " MB" << std::endl;
}

// Guessers that give up after a while leave logins behind in the listening socket's queue: those whose client
// has gone are dropped unchecked, so the operator at their address waits only behind live logins.
TEST_F(RemoteControlUnderFlood, LoginsWhoseClientsHaveGoneTakeNoPlace) {
    RaiseDescriptorLimit();
    StartNorvan();
    Guessers guessers(Guessers::Target::RemoteControl, rciPort, 200, 5000);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    const auto started = std::chrono::steady_clock::now();
    const int answeredBefore = guessers.Answered();
    const long refusedBefore = RefusalsLogged(norvan.SystemLog());
    std::vector<long> ms;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const OperatorLogin l = LogInStraight(rciPort, 60000);
        EXPECT_EQ(l.reply, "200\nHello Ann Admin\n\r") << "attempt " << attempt << ": " << l.error;
        ms.push_back(l.ms);
    }
    std::sort(ms.begin(), ms.end());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::cout << "[ figures  ] beside 200 guessers hanging up after 5 s: the operator's logins took " << ms.front()
              << "-" << ms.back() << " ms; answers that reached a guesser still listening "
              << (guessers.Answered() - answeredBefore) / seconds << "/s, logins refused "
              << (RefusalsLogged(norvan.SystemLog()) - refusedBefore) / seconds << "/s" << std::endl;
}

}  // namespace

namespace {

// One frame's payload read from fd until deadline; "" when the connection ended first or none came in time
// (then late, when given, says which).
std::string ReadFramePayload(int fd, std::chrono::steady_clock::time_point deadline, bool* late = nullptr) {
    std::string got;
    if (late) *late = false;
    for (;;) {
        if (got.size() >= 4) {
            uint32_t length = 0;
            std::memcpy(&length, got.data(), 4);
            if (got.size() >= 4 + static_cast<size_t>(length)) return got.substr(4, length);
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return "";
        got.append(buf, static_cast<size_t>(n));
    }
    if (late) *late = true;
    return "";
}

// The reply to a login frame sent from source, unframed; "" when the connection ended without one (or
// "<no connection>", "<no reply in time>").
std::string LoginFrom(const std::string& source, int port, const std::string& packet, int timeoutMs = 30000) {
    const int fd = ConnectFrom(source, port);
    if (fd < 0) return "<no connection>";
    (void)!::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    bool late = false;
    const std::string reply =
        ReadFramePayload(fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), &late);
    ::close(fd);
    return late ? "<no reply in time>" : reply;
}

// Sends the login frame from source and closes at once, without waiting for any answer.
void SendAndHangUp(const std::string& source, int port, const std::string& packet) {
    const int fd = ConnectFrom(source, port);
    if (fd < 0) return;
    (void)!::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    ::close(fd);
}

// Writes users.lst with "admin" allowed from each of the addresses.
void AdminFrom(const nvtest::TempHome& home, const std::vector<std::string>& addresses) {
    nv::TUsersList users;
    users.LoadFromFile(home.File("users.lst"));
    nv::TUserRec* admin = users.FindByName("admin");
    admin->Addresses.clear();
    admin->AddressMarks.clear();
    for (const std::string& a : addresses) {
        admin->Addresses += (admin->Addresses.empty() ? "" : "\r\n") + a;
        admin->AddressMarks += '1';
    }
    users.SaveToFile(home.File("users.lst"));
}

// The logins the monitor's log says were established, each in a line of its own.
long EstablishedLogged(const std::string& log) {
    long n = 0;
    for (size_t at = log.find("RCI connection established. Operator: "); at != std::string::npos;
         at = log.find("RCI connection established. Operator: ", at + 1))
        ++n;
    return n;
}

// The lines that count the established logins past one line a second ("RCI: <n> more connection(s)
// established").
long EstablishedCountLines(const std::string& log) {
    long n = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        n += line.find("RCI: ") != std::string::npos &&
             line.find(" more connection(s) established") != std::string::npos;
    return n;
}

// The most lines of the log that begin with the same time stamp (the text before the message, which ends in
// the second) and contain text: the most such lines written within one second.
long MostInOneSecond(const std::string& log, const std::string& text) {
    std::map<std::string, long> perStamp;
    long most = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(text);
        if (at == std::string::npos) continue;
        const size_t tab = line.rfind('\t', at);
        most = std::max(most, ++perStamp[line.substr(0, tab == std::string::npos ? 0 : tab)]);
    }
    return most;
}

}  // namespace

// Four clients at 127.0.0.1 send the correct login and close at once, again and again, beside [RCI]
// MaxClients=4: each of their logins opens a session, recorded, which holds no place once what was read shows
// its client has gone, so the operator at 127.0.0.2 gets in 20 times of 20, never told the places are taken,
// and the log has at most a line a second of them (the rest counted).
TEST_F(RemoteControlUnderFlood, ClientsThatHangUpAfterTheirLoginsHoldNoPlaceFromTheOperator) {
    AdminFrom(home, {"127.0.0.1", "127.0.0.2"});
    StartNorvan(300, 4);
    std::string key, right;
    BuildRCILogin("admin", "adm1n", key, right);
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::vector<std::thread> hangUps;
    const auto floodStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
        hangUps.emplace_back([&] {
            while (!stop) {
                SendAndHangUp("127.0.0.1", rciPort, right);
                ++sent;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int logins = 0;
    std::vector<std::string> failures;
    const auto operatorStart = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string reply = LoginFrom("127.0.0.2", rciPort, right);
        if (reply == "200\nHello Ann Admin\n\r") ++logins;
        else failures.push_back(std::to_string(attempt) + ": \"" + reply + "\"");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const long operatorSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - operatorStart).count();
    stop = true;
    for (std::thread& t : hangUps) t.join();
    // The refusals counted past one line a second reach the log at the next tick but one at the latest.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string log = norvan.SystemLog();
    std::cout << "[ figures  ] beside 4 clients sending correct logins and hanging up (" << sent
              << " logins): the operator at 127.0.0.2 got in " << logins << " of 20; logins established "
              << EstablishedLogged(log) << ", refused " << RefusalsLogged(log) << std::endl;
    EXPECT_EQ(logins, 20) << ::testing::PrintToString(failures);
    EXPECT_EQ(RefusalsLogged(log), 0);
    // At most a line a second of theirs and a line a second of the operator's while it logs in, from another
    // address (before, some 40 in these seconds). The operator's twenty logins take longer on a busy machine,
    // and each second they take may bring its own line: the bound counts the seconds of each.
    const long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - floodStart).count();
    EXPECT_LE(EstablishedLogged(log), std::max(20L, seconds) + operatorSeconds + 4)
        << seconds << " s, the operator's logins " << operatorSeconds << " s";
}

// 50 correct logins one after another, each closed right after it was sent: each opens a session and is
// recorded, none is refused for want of a place (the places they held are free once their ends are read), and
// the log writes a line a second of them and counts the rest.
TEST_F(RemoteControlUnderFlood, LoginsHungUpOneAfterAnotherAreEachRecordedAndRefuseNone) {
    StartNorvan();
    std::string key, right;
    BuildRCILogin("admin", "adm1n", key, right);
    for (int i = 0; i < 50; ++i) SendAndHangUp("127.0.0.1", rciPort, right);
    // Behind them, the operator: answered once they have all been read.
    EXPECT_EQ(LoginFrom("127.0.0.1", rciPort, right), "200\nHello Ann Admin\n\r");
    // The logins counted past one line a second reach the log at the next tick but one at the latest.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string log = norvan.SystemLog();
    const long lines = EstablishedLogged(log), accounted = norvan.EstablishedLogins();
    std::cout << "[ figures  ] 50 correct logins hung up one after another and the operator's: " << accounted
              << " established in " << lines << " lines and " << EstablishedCountLines(log) << " count lines, "
              << RefusalsLogged(log) << " refused" << std::endl;
    EXPECT_EQ(accounted, 51);
    EXPECT_LE(lines, 3);
    EXPECT_EQ(RefusalsLogged(log), 0);
}

namespace {

// One turn of a client that logs in and goes: connects from 127.0.0.1, sends the correct login, closes its
// sending side at once, reads until the server ends the connection and closes. The login's answer; "" when
// none came, "<no connection>" when the connection could not be made.
std::string LogInAndHalfClose(int port, const std::string& packet) {
    const int fd = ConnectFrom("127.0.0.1", port);
    if (fd < 0) return "<no connection>";
    (void)!::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    const std::string reply = ReadFramePayload(fd, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    char buf[256];
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 2000) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0;) {
    }
    ::close(fd);
    return reply;
}

}  // namespace

// 64 threads at 127.0.0.1 loop "correct login, half-close, read, close" for 15 s beside [RCI] MaxClients=4,
// while the operator at 127.0.0.2 logs in every 0.3 s, halfway through with a reload_cfg that moves the remote
// control to another port (the flood follows it there). Every login of theirs opens a session and is recorded,
// and a session whose client has closed its side holds no place once its answers are written: the operator
// is answered "200" every time, the move is applied, and the system log names the flood's logins on a line of
// their own at most once a second, counting the others in a line that names them, so that every login
// answered "200" is accounted for; the operator's, from another address, are named and counted apart.
TEST_F(RemoteControlUnderFlood, CorrectLoginsThatHalfCloseAreRecordedAndKeepNoOperatorOut) {
    RaiseDescriptorLimit();
    AdminFrom(home, {"127.0.0.1", "127.0.0.2"});
    StartNorvan(300, 4);
    ProcessPeaks peaks(norvan.Pid());
    std::string key, right;
    BuildRCILogin("admin", "adm1n", key, right);
    const std::string hello = "200\nHello Ann Admin\n\r";
    std::atomic<int> port{rciPort};
    std::atomic<bool> stop{false};
    std::atomic<long> connections{0}, accepted{0}, full{0}, unanswered{0}, notConnected{0}, other{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> flood;
    for (int i = 0; i < 64; ++i)
        flood.emplace_back([&] {
            while (!stop) {
                const std::string reply = LogInAndHalfClose(port, right);
                ++connections;
                if (reply == hello) ++accepted;
                else if (reply == "602\nMaximum number of connections reached\n\r") ++full;
                else if (reply.empty()) ++unanswered;
                else if (reply == "<no connection>") ++notConnected;
                else ++other;
            }
        });
    // The operator, every 0.3 s for 15 s; halfway, the move.
    int attempts = 0, operatorIn = 0;
    bool moved = false;
    std::vector<std::string> failures;
    const int newPort = nvtest::FreeLoopbackTcpPort();
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(15)) {
        const auto turn = std::chrono::steady_clock::now();
        if (!moved && turn - started >= std::chrono::milliseconds(7500)) {
            moved = true;
            {
                nv::TIniFile ini(home.File("norvan.ini"));
                ini.WriteInteger("RCI", "Port", newPort);
                ini.UpdateFile();
            }
            ++attempts;
            const int fd = ConnectFrom("127.0.0.2", port);
            (void)!::send(fd, right.data(), right.size(), MSG_NOSIGNAL);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            const std::string login = ReadFramePayload(fd, deadline);
            if (login == hello) ++operatorIn;
            else failures.push_back("reload_cfg's login: \"" + login + "\"");
            const std::string request = EncryptFramed("reload_cfg\n\r", key, 4);
            (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            const std::string reply = DecryptText(ReadFramePayload(fd, deadline), key);
            ::close(fd);
            EXPECT_EQ(reply, "200\nSettings reloaded\n\r");
            EXPECT_TRUE(nvtest::WaitListening(newPort)) << norvan.SystemLog();
            port = newPort;
        } else {
            ++attempts;
            const std::string reply = LoginFrom("127.0.0.2", port, right);
            if (reply == hello) ++operatorIn;
            else failures.push_back(std::to_string(attempts) + ": \"" + reply + "\"");
        }
        std::this_thread::sleep_until(turn + std::chrono::milliseconds(300));
    }
    stop = true;
    for (std::thread& t : flood) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The logins counted past one line a second reach the log at the next tick but one at the latest.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    peaks.Stop();
    const std::string log = norvan.SystemLog();
    const long lines = EstablishedLogged(log), countLines = EstablishedCountLines(log);
    const long accounted = norvan.EstablishedLogins();
    const auto logBytes = FileSizeAndLines(home.File("Logs/system.txt"));
    std::cout << "[ figures  ] 64 clients logging in and half-closing for " << seconds << " s beside MaxClients 4: "
              << connections << " connections, " << accepted << " answered 200, " << full
              << " refused for want of a place, " << unanswered << " closed unanswered, " << notConnected
              << " not connected (the move), " << other << " other; the operator at 127.0.0.2 got in "
              << operatorIn << " of " << attempts << " (reload_cfg moved the port: " << (moved ? "yes" : "no")
              << "); logins the log accounts for " << accounted << " in " << lines << " established lines (at most "
              << MostInOneSecond(log, "RCI connection established. Operator: ") << " in one second) and "
              << countLines << " count lines; refusals logged " << RefusalsLogged(log) << "; system log "
              << logBytes.first / 1024 << " KB, " << logBytes.second << " lines; the monitor's peaks "
              << peaks.Descriptors() << " descriptors, " << peaks.Threads() << " threads, "
              << peaks.ResidentKb() / 1024 << " MB resident" << std::endl;
    EXPECT_EQ(operatorIn, attempts) << ::testing::PrintToString(failures);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(nvtest::Listening(newPort));
    EXPECT_FALSE(nvtest::Listening(rciPort));
    // Whether the flood ran at all: a quiet machine answers thousands, two cores shared with other tests
    // far fewer (608 in one such run), and what follows holds for any number.
    EXPECT_GT(accepted, 200) << "the flood did not run";
    // Every "200" is in the log, in a line of its own or counted.
    EXPECT_EQ(accounted, accepted + operatorIn);
    // About one line a second of each address's, and a count line beside each: the flood's as the
    // operator's, each count naming its address.
    EXPECT_LE(MostInOneSecond(log, "RCI connection established. Operator: "), 2);
    EXPECT_LE(lines, 2 * (static_cast<long>(seconds) + 4));
    for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
        long from = 0;
        std::istringstream logLines(log);
        for (std::string l; std::getline(logLines, l);)
            from += l.find(std::string(" more connection(s) established. Operator: admin from ") + address) !=
                    std::string::npos;
        EXPECT_LE(from, static_cast<long>(seconds) + 4) << address;
    }
    EXPECT_LE(countLines, 2 * (static_cast<long>(seconds) + 4));
    EXPECT_EQ(norvan.Stop(), 0);
}

// A refused login whose answer is still held when the remote control closes gets its "602" before its
// connection closes, well before its 2 s: at SIGTERM half a second after it, and at a reload_cfg that
// switches the remote control off.
TEST_F(RemoteControlUnderFlood, ARefusedLoginIsAnsweredBeforeTheRemoteControlCloses) {
    for (const bool sigterm : {false, true}) {
        SCOPED_TRACE(sigterm ? "SIGTERM" : "reload_cfg with [RCI] Enabled=0");
        StartNorvan();
        ASSERT_TRUE(nvtest::WaitListening(rciPort));
        TRciSocket op;
        std::string opKey, packet, reply, error;
        if (!sigterm) {
            op.Connect("127.0.0.1", rciPort, 3000);
            BuildRCILogin("admin", "adm1n", opKey, packet);
            RCIRequest(op, 3000, packet, reply, error, "");
            ASSERT_EQ(reply, "200\nHello Ann Admin\n\r") << error;
        }
        std::string refused, refusedError;
        long refusedMs = 0;
        std::thread guess([&] {
            const auto t = std::chrono::steady_clock::now();
            TRciSocket socket;
            std::string key, wrong;
            try {
                socket.Connect("127.0.0.1", rciPort, 3000);
                BuildRCILogin("admin", "wrong", key, wrong);
                RCIRequest(socket, 10000, wrong, refused, refusedError, "");
            } catch (const std::exception& e) {
                refusedError = e.what();
            }
            refusedMs = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (sigterm) {
            EXPECT_EQ(norvan.Stop(), 0) << norvan.Output();
        } else {
            nv::TIniFile ini(home.File("norvan.ini"));
            ini.WriteBool("RCI", "Enabled", false);
            ini.UpdateFile();
            RCIRequest(op, 10000, EncryptFramed("reload_cfg\n\r", opKey, 4), reply, error, opKey);
            EXPECT_EQ(reply.substr(0, 4), "200\n") << reply << error;
        }
        guess.join();
        std::cout << "[ figures  ] " << (sigterm ? "SIGTERM" : "reload_cfg switching off")
                  << " 0.5 s after a wrong login: answered after " << refusedMs << " ms" << std::endl;
        EXPECT_EQ(refused, "602\nInvalid user name or password\n\r") << refusedError;
        EXPECT_LT(refusedMs, 1800);
        if (!sigterm) {
            EXPECT_TRUE(norvan.WaitForLog("\tRCI disabled"));
            EXPECT_EQ(norvan.Stop(), 0);
        }
    }
}

// An operator whose name is longer than a login can carry (users.lst written by hand) is refused at the
// length of the login's frame, without an answer, and the monitor's log says so with the address, the
// frame's length and the bound.
TEST_F(RemoteControlUnderFlood, ALoginFrameTooLongLeavesItsLineInTheSystemLog) {
    const std::string name(600, 'o');
    {
        nv::TUsersList users;
        users.LoadFromFile(home.File("users.lst"));
        nv::TUserRec u = *users.FindByName("admin");
        u.Name = name;
        users.Add(u, false);
        users.SaveToFile(home.File("users.lst"));
    }
    StartNorvan();
    std::string key, packet;
    BuildRCILogin(name, "adm1n", key, packet);
    EXPECT_EQ(LoginFrom("127.0.0.1", rciPort, packet, 5000), "");
    const std::string line = "IP Connection from 127.0.0.1 .. closed: a frame of " + std::to_string(packet.size() - 4) +
                             " bytes before the login, longer than a login (512 bytes, an operator name of 471 at most)";
    EXPECT_TRUE(norvan.WaitForLog(line)) << norvan.SystemLog();
}

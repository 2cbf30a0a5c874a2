// The telnet relay's cost per command: "getstatus" typed into velmora's telnet server by a raw client
// (line in, prompt out) against the same request sent with RCIRequest straight to the monitor's remote
// control, in the same run and against the same server. time_ratio_vs_direct = the relayed round trip's
// time / the direct one's. The server runs in a thread with its own event loop, as in the monitor.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "core/settings/settings.h"
#include "engine/cycle/synchronize.h"
#include "engine/net/blocking_socket.h"
#include "engine/net/rci_client.h"
#include "front/rci/rci_server.h"
#include "telnet/telnet_server.h"
#include "tests/front/rci_fixture.h"
#include "tests/support/recording_rci_server.h"

using namespace nv;

namespace {

class ServerThread {
public:
    ServerThread() {
        thread_ = std::thread([this] { Run(); });
        while (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerThread() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return port_; }

private:
    void Run() {
        QEventLoop loop;
        nvtest::RecordingHost host;
        nvtest::StandardTree tree(host);
        host.AddOperator("bench", "pw", 0x1FFF);
        TRCIForm form(host);
        form.ListenAddress = QHostAddress(QHostAddress::LocalHost);
        form.StartRci();
        QTimer wake;
        wake.start(20);
        port_ = form.ServerPort();
        while (!stop_) loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::thread thread_;
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> stop_{false};
};

// A raw telnet client: sends a line, reads until the relay's prompt.
class TelnetClient {
public:
    explicit TelnetClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~TelnetClient() { ::close(fd_); }
    // Reads until text arrives; the main thread's events run meanwhile (the session's start is counted
    // there). False when the connection ended first.
    bool ReadUntil(const std::string& text) {
        for (;;) {
            if (const size_t at = buffer_.find(text); at != std::string::npos) {
                buffer_.erase(0, at + text.size());
                return true;
            }
            QCoreApplication::processEvents();
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            char buf[8192];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return false;
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }
    void Send(const std::string& text) { (void)!::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }

private:
    int fd_ = -1;
    std::string buffer_;
};

double DirectSecondsPerTrip(uint16_t port, int trips) {
    TRciSocket socket;
    socket.Connect("127.0.0.1", port, 3000);
    std::string key, packet, reply, error;
    BuildRCILogin("bench", "pw", key, packet);
    RCIRequest(socket, 3000, packet, reply, error, "");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < trips; ++i) RCIRequest(socket, 10000, EncryptFramed("getstatus\n\r", key, 4), reply, error, key);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / trips;
}

void BM_GetStatusThroughVelmora(benchmark::State& state) {
    ServerThread rci;
    TTelnetServer relay([] {}, [] {});
    relay.SetRciTarget({"127.0.0.1", rci.Port(), 10});
    relay.Open(nvtest::FreeLoopbackTcpPort());
    TelnetClient client(relay.Port());
    client.ReadUntil("User name: ");
    client.Send("bench\r\n");
    client.ReadUntil("Password: ");
    client.Send("pw\r\n");
    if (!client.ReadUntil("\r\n\r\n>")) {
        state.SkipWithError("no login through the relay");
        return;
    }
    int64_t trips = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        client.Send("getstatus\r\n");
        if (!client.ReadUntil("\r\n\r\n>")) {
            state.SkipWithError("the relay closed the connection");
            return;
        }
        ++trips;
    }
    const double relayed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / trips;
    const double direct = DirectSecondsPerTrip(rci.Port(), 2000);
    state.counters["relayed_us_per_trip"] = relayed * 1e6;
    state.counters["direct_us_per_trip"] = direct * 1e6;
    state.counters["time_ratio_vs_direct"] = relayed / direct;
    relay.Close();
}
BENCHMARK(BM_GetStatusThroughVelmora)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InitMainThread();
    TSettings s;
    s.RCI.Enabled = true;
    s.RCI.Port = 0;
    s.RCI.MaxClients = 8;
    PublishSettings(s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Remote-control server throughput on loopback: getstatus round trips per second and the transfer of a
// 10,000-test list body (bytes per second), each against the independent Perl client doing the same
// requests to the same server in the same run (ratio_vs_perl = our client's rate / the Perl client's).
// The server runs in a thread with its own event loop, as it runs in the monitor's main loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>

#include "core/base/cipher.h"
#include "core/base/rci_protocol.h"
#include "core/model/test_classes.h"
#include "core/files/test_snapshots.h"
#include "core/settings/settings.h"
#include "engine/net/rci_client.h"
#include "engine/net/blocking_socket.h"
#include "front/rci/rci_server.h"
#include "tests/front/rci_fixture.h"

using namespace nv;

namespace {

constexpr int kListTests = 10000;

// The "testlist" body of a list of 10,000 Ping tests with titles, comments and hosts of usual lengths.
std::string TenThousandTestsBody() {
    TFoldersList folders;
    TTestList tests;
    NewTestList(folders, tests);
    for (int i = 0; i < kListTests; ++i) {
        auto t = CreateTestByMethod(0);
        t->Title = "host-" + std::to_string(i) + ".branch.example";
        t->Comment = "rack " + std::to_string(i % 40) + ", row " + std::to_string(i % 7);
        static_cast<TPingTest&>(*t).Rec.Host = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
        tests.AddTest(std::move(t), false);
    }
    return TestListBody(tests);
}

class ServerThread {
public:
    ServerThread() {
        body_ = TenThousandTestsBody();
        thread_ = std::thread([this] { Run(); });
        while (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerThread() {
        stop_ = true;
        thread_.join();
    }
    uint16_t Port() const { return port_; }
    size_t BodySize() const { return body_.size(); }

private:
    void Run() {
        QEventLoop loop;
        nvtest::RecordingHost host;
        nvtest::StandardTree tree(host);
        host.AddOperator("bench", "pw", 0x1FFF);
        host.testBody = body_;
        TRCIForm form(host);
        form.ListenAddress = QHostAddress(QHostAddress::LocalHost);
        form.StartRci();
        QTimer wake;
        wake.start(20);
        port_ = form.ServerPort();
        while (!stop_) loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::string body_;
    std::thread thread_;
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> stop_{false};
};

std::unique_ptr<ServerThread> server;

// Started by the first benchmark that needs it; stopped before the application object goes.
ServerThread& Server() {
    if (!server) server = std::make_unique<ServerThread>();
    return *server;
}

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// Seconds the Perl client takes for count copies of the request (its start and login included); -1 when
// it did not answer every request.
double PerlSeconds(const std::string& request, int count) {
    std::string cmd = std::string("perl ") + NV_SOURCE_DIR + "/tests/support/rci_perl_client.pl 127.0.0.1 " +
                      std::to_string(Server().Port()) + " bench pw";
    const std::string hex = Hex(request);
    for (int i = 0; i < count; ++i) cmd += " " + hex;
    cmd += " | grep -c '^REPLY 323030'";
    const auto start = std::chrono::steady_clock::now();
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    int replies = 0;
    if (std::fscanf(p, "%d", &replies) != 1) replies = 0;
    ::pclose(p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return replies == count ? seconds : -1;
}

struct Client {
    TRciSocket socket;
    std::string key;
    Client() {
        socket.Connect("127.0.0.1", Server().Port(), 3000);
        std::string packet, reply, error;
        BuildRCILogin("bench", "pw", key, packet);
        RCIRequest(socket, 3000, packet, reply, error, "");
    }
    std::string Request(const std::string& text) {
        std::string reply, error;
        RCIRequest(socket, 10000, EncryptFramed(text, key, 4), reply, error, key);
        return reply;
    }
};

void BM_GetStatusRoundTrips(benchmark::State& state) {
    Client client;
    int64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Request("getstatus\n\r"));
        ++done;
    }
    const double ours = done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    constexpr int kPerlRequests = 2000;
    const double perl = PerlSeconds("getstatus\n\r", kPerlRequests);
    state.counters["round_trips_per_s"] = ours;
    state.counters["perl_round_trips_per_s"] = perl > 0 ? kPerlRequests / perl : 0;
    state.counters["ratio_vs_perl"] = perl > 0 ? ours / (kPerlRequests / perl) : 0;
}
BENCHMARK(BM_GetStatusRoundTrips)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TestListBody(benchmark::State& state) {
    Client client;
    int64_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) bytes += static_cast<int64_t>(client.Request("testlist\n\r").size());
    const double ours = bytes / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    constexpr int kPerlRequests = 1;
    const double perl = PerlSeconds("testlist\n\r", kPerlRequests);
    const double perlRate = perl > 0 ? kPerlRequests * static_cast<double>(Server().BodySize()) / perl : 0;
    // Wall-clock rates on both sides: the server works in a thread of its own.
    state.counters["bytes_per_s"] = ours;
    state.counters["perl_bytes_per_s"] = perlRate;
    state.counters["ratio_vs_perl"] = perlRate > 0 ? ours / perlRate : 0;
}
BENCHMARK(BM_TestListBody)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSettings s;
    s.RCI.Enabled = true;
    s.RCI.Port = 0;
    s.RCI.MaxClients = 8;
    PublishSettings(s);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.reset();
    return 0;
}

// One HTTP test end to end through the test-thread frame as the monitor starts it (clone, worker, page with
// a frame and an image fetched from nginx on loopback, result handed back to the main thread, a line in the
// common log), over http and https, measured
// in CPU and wall time per check beside monitoring-plugins' check_curl on the same page (CPU of the
// finished children) and beside a loop of GETs on one reused libcurl easy handle, all in this run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/one_test_rig.h"
#include "bench/quiet_host.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/cycle/alert_sink.h"
#include "engine/cycle/monitor.h"
#include "engine/cycle/monitor_host.h"
#include "engine/cycle/monitor_lists.h"
#include "engine/cycle/synchronize.h"
#include "engine/logging/logging_sink.h"
#include "engine/net/http_transfer.h"
#include "tests/support/child_process.h"
#include "tests/support/web_servers.h"

using namespace nv;

namespace {

constexpr int kChecks = 100;
const char* const kCheckCurl = "/usr/lib/nagios/plugins/check_curl";

struct Site {
    nvtest::NginxServer web;
    int http = 0, https = 0;
    Site() {
        http = web.NewPort();
        https = web.NewPort();
        web.WriteFile("frames.html", "<html><frameset><frame src=left.html></frameset></html>");
        web.WriteFile("left.html", "<html><body>bench page<img src=pic.gif></body></html>");
        web.WriteFile("pic.gif", std::string(2000, 'g'));
        const auto& c = nvtest::Certificates();
        web.Start("server { listen 127.0.0.1:" + std::to_string(http) + "; access_log off; }\n" +
                  "server { listen 127.0.0.1:" + std::to_string(https) + " ssl; access_log off; ssl_certificate " +
                  c.Good + "; ssl_certificate_key " + c.Key + "; }\n");
        SetHttpCaFile(c.CaFile);
    }
    std::string Base(bool tls) const {
        return tls ? "https://localhost:" + std::to_string(https) : "http://127.0.0.1:" + std::to_string(http);
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

using OneTestList = nvbench::OneTestList<THTTPTest>;

using nvbench::CpuSeconds;
using nvbench::NoServices;
using nvbench::WallSeconds;

// A monitor with one HTTP test and the real log sink writing the common log in a temp folder.
struct Rig {
    std::filesystem::path dir;
    OneTestList list;
    nvbench::QuietHost host;
    NoServices services;
    TLoggingSink log;
    std::unique_ptr<TMonitor> monitor;

    explicit Rig(const std::string& url) {
        char tmpl[] = "/tmp/nv_bench_http_XXXXXX";
        dir = mkdtemp(tmpl);
        TSettings s = *Settings();
        s.Norvan.LogNameMethod = 0;
        s.Norvan.LogFileName = (dir / "common.txt").string();
        PublishSettings(s);
        list.Test = std::make_unique<THTTPTest>();
        THTTPTest& t = *list.Test;
        t.TestId = 1;
        t.AgentId = -1;
        t.Title = "loopback page";
        t.UseCommonLog = true;
        t.CommLogMode = 2;  // every result
        t.Rec.URL = url;
        t.Rec.Request = 1;
        t.Rec.ProxyId = -1;
        t.Rec.Timeout = 5000;
        t.Rec.UseFrames = t.Rec.UseImages = true;
        monitor = std::make_unique<TMonitor>(TMonitorParts{&host, &list, nullptr, &services, &log, &services});
        t.OnChange = [this](TCustomTest& x) { monitor->TestChanged(x); };
    }
    ~Rig() {
        monitor.reset();
        std::filesystem::remove_all(dir);
    }
    void Check() {
        int started = 0;
        monitor->RunTest(*list.Test, started);
        while (list.Test->IsChecking()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (list.Test->Status != 1) std::abort();
    }
    void WaitForWorkers() {
        while (monitor->Workers().Running() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
};

void BM_HttpTestThroughFrame(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    Site& site = TheSite();
    Rig rig(site.Base(tls) + "/frames.html");
    double frameCpu = 0, frameWall = 0, pluginCpu = 0, pluginWall = 0, loopCpu = 0, loopWall = 0;
    int64_t checks = 0;
    for (auto _ : state) {
        double c0 = CpuSeconds(RUSAGE_SELF), w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) rig.Check();
        rig.WaitForWorkers();
        frameCpu += CpuSeconds(RUSAGE_SELF) - c0;
        frameWall += WallSeconds() - w0;

        // check_curl fetches the page only (it does not walk frames and images).
        std::vector<std::string> argv = {kCheckCurl, "-H", tls ? "localhost" : "127.0.0.1", "-I", "127.0.0.1",
                                         "-p", std::to_string(tls ? site.https : site.http), "-u", "/frames.html"};
        if (tls) argv.insert(argv.end(), {"-S", "--verify-cert", "--ca-cert", nvtest::Certificates().CaFile});
        c0 = CpuSeconds(RUSAGE_CHILDREN);
        w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i)
            if (nvtest::RunProgram(argv).ExitCode != 0) std::abort();
        pluginCpu += CpuSeconds(RUSAGE_CHILDREN) - c0;
        pluginWall += WallSeconds() - w0;

        // The floor: the same three fetches on one reused easy handle (connection kept, TLS resumed).
        CURL* h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(h, CURLOPT_CAINFO, nvtest::Certificates().CaFile.c_str());
        const std::string base = site.Base(tls);
        c0 = CpuSeconds(RUSAGE_SELF);
        w0 = WallSeconds();
        for (int i = 0; i < kChecks; ++i) {
            for (const char* path : {"/frames.html", "/left.html", "/pic.gif"}) {
                curl_easy_setopt(h, CURLOPT_URL, (base + path).c_str());
                if (curl_easy_perform(h) != CURLE_OK) std::abort();
            }
        }
        loopCpu += CpuSeconds(RUSAGE_SELF) - c0;
        loopWall += WallSeconds() - w0;
        curl_easy_cleanup(h);
        checks += kChecks;
    }
    const double n = static_cast<double>(checks);
    state.counters["frame_cpu_us"] = frameCpu / n * 1e6;
    state.counters["frame_wall_us"] = frameWall / n * 1e6;
    state.counters["check_curl_cpu_us"] = pluginCpu / n * 1e6;
    state.counters["check_curl_wall_us"] = pluginWall / n * 1e6;
    state.counters["reused_handle_cpu_us"] = loopCpu / n * 1e6;
    state.counters["reused_handle_wall_us"] = loopWall / n * 1e6;
    // The target is at most 1/20 of check_curl's CPU per check: a ratio of 0.05 or less.
    state.counters["cpu_ratio_vs_check_curl"] = frameCpu / pluginCpu;
    state.counters["cpu_ratio_vs_reused_handle"] = frameCpu / loopCpu;
}
BENCHMARK(BM_HttpTestThroughFrame)->ArgName("https")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (access(kCheckCurl, X_OK) != 0 || !nvtest::NginxServer::Available()) {
        std::fprintf(stderr, "bench_http_check: nginx or check_curl is not installed (scripts/deps); skipped\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    InitMainThread();
    InitHttpTransfer();
    TSettings s;
    s.Norvan.CheckInternetConnection = false;
    PublishSettings(s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

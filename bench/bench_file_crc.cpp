// The file checksum against a plain read of the same 32 MiB file in the same 2048-byte blocks, so
// the ratio shows what the checksum adds to the reading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "core/base/file_crc.h"

namespace {

// 32u << 20 is 33,554,432 bytes, or 16,384 blocks of 2048. It sets both the file's length and the
// bytes counted per iteration, so the throughput holds only while the two agree.
constexpr size_t kSize = 32u << 20;

// The static is initialised on the first call only; later calls, main's included, get the same
// path.
const std::string& FileName() {
    static const std::string name = [] {
        std::string path = "/tmp/norvane-bench-crc-XXXXXX";
        // mkstemp replaces the XXXXXX inside path itself, so the stream below reopens the file
        // created here.
        const int fd = ::mkstemp(path.data());
        if (fd >= 0) ::close(fd);
        std::string data(kSize, '\0');
        // The fixed seed gives the same bytes in each run.
        std::mt19937_64 rng(7);
        for (char& c : data) c = static_cast<char>(rng());
        // The temporary stream is flushed and closed at the end of this statement, before a reader
        // gets the name.
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }();
    return name;
}

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int64_t RawRead(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    char buf[2048];
    int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) total += n;
    ::close(fd);
    return total;
}

void BM_FileCrc32(benchmark::State& state) {
    // Fetched before the loop, so that making the file is not timed.
    const std::string& name = FileName();
    double ours = 0, raw = 0;
    for (auto _ : state) {
        int64_t crc = 0;
        ours += SecondsOf([&] { crc = nv::FileCrc32(name); });
        benchmark::DoNotOptimize(crc);
        // Keeps the plain read out of the reported time and throughput; SecondsOf still measures
        // it for the ratio.
        state.PauseTiming();
        int64_t n = 0;
        raw += SecondsOf([&] { n = RawRead(name); });
        benchmark::DoNotOptimize(n);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
    // With 4 ms for the plain read and 10 ms for the checksum this gives 0.4.
    state.counters["ratio_vs_raw_read"] = ours > 0 ? raw / ours : 0;  // 1 would be reading alone
}
BENCHMARK(BM_FileCrc32)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(FileName().c_str());
    return 0;
}

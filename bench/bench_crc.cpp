// CRC-32 throughput of the buffer path against zlib's crc32 over the same 64 MiB, as a ratio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <random>
#include <vector>

#include "core/base/crc.h"

namespace {

// Hashes one 64 MiB pseudo-random buffer with CrcUpdateBuffer and with zlib's crc32 in turn,
// summing each side's seconds over the rounds for the ratio and comparing the two checksums in
// every round.
constexpr size_t kSize = 64u << 20;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kSize);
        // The fixed seed gives the same bytes on every run. Each 64-bit draw fills eight of them,
        // lowest first, and as kSize is a multiple of 8, d[i + k] stays inside the vector.
        std::mt19937_64 rng(1);
        for (size_t i = 0; i < d.size(); i += 8) {
            const uint64_t v = rng();
            for (size_t k = 0; k < 8; ++k) d[i + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        return d;
    }();
    return data;
}

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CrcUpdateBuffer(benchmark::State& state) {
    const auto& data = Buffer();
    double ours = 0, zlib = 0;
    for (auto _ : state) {
        uint32_t crc;
        nv::CrcInit(crc);
        ours += SecondsOf([&] { nv::CrcUpdateBuffer(data.data(), data.size(), crc); });
        benchmark::DoNotOptimize(crc);
        // The baseline, measured in the same run over the same bytes.
        state.PauseTiming();
        uLong ref = 0;
        zlib += SecondsOf([&] { ref = crc32(0L, data.data(), static_cast<uInt>(data.size())); });
        benchmark::DoNotOptimize(ref);
        // crc holds the running value without the final inversion that crc32 applies, so zlib's
        // result is inverted before the comparison: a ref of 0 must meet 0xFFFFFFFF.
        if (~static_cast<uint32_t>(ref) != crc) state.SkipWithError("CRC differs from zlib");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
    state.counters["ratio_vs_zlib"] = ours > 0 ? zlib / ours : 0;  // above 1: faster than zlib
}
BENCHMARK(BM_CrcUpdateBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

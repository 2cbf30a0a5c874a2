// Cost of keying a fresh cipher for every message. The baseline, timed in the same run, enciphers the same
// request with one cipher object keyed once; the ratio is what the per-message key schedule adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/base/cipher.h"

namespace {

double SecondsPerCall(auto&& fn, int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

void BM_EncryptFramedRequest(benchmark::State& state) {
    const std::string request(static_cast<std::size_t>(state.range(0)), 'r');
    const std::string key = nv::MakeSessionKey();
    const nv::TwofishCfb8 keyedOnce(key);
    for (auto _ : state) benchmark::DoNotOptimize(nv::EncryptFramed(request, key, 4));
    constexpr int kCalls = 2000;
    const double fresh = SecondsPerCall([&] { benchmark::DoNotOptimize(nv::EncryptFramed(request, key, 4)); }, kCalls);
    const double reused = SecondsPerCall([&] { benchmark::DoNotOptimize(keyedOnce.Encrypt(request)); }, kCalls);
    state.counters["ratio_vs_keyed_once"] = fresh / reused;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptFramedRequest)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();

// How long a newly connected operator keeps a place among the relay's connections not logged in while a
// flood of idle connections comes, each from a fresh address in a /24 of its own: the room's own rules
// (telnet/login_room.h) on a simulated clock. An operator who never types is the measure: its connection
// keeps its place from its prompt until it gives way to the flood, after waiting for the place as long as
// the flood makes it. Printed beside the baseline of the same run, the room's size over the flood's rate
// (how long a place lasts when the oldest simply gives way to each newcomer), and as the ratio of the two.
#include <benchmark/benchmark.h>

#include "telnet/login_room.h"
#include "tests/telnet/login_room_simulation.h"

namespace {

void BM_OperatorPlaceUnderIdleFlood(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    nvtest::SimResult r;
    for (auto _ : state) {
        nvtest::SimAttack attack;
        attack.idlePerSecond = rate;
        attack.idleFrom = nvtest::FreshAddresses();
        nvtest::SimOperator op;
        op.answerMs = 1000000;  // never types: it keeps the place only as long as the room leaves it
        op.attempts = 1;
        op.startAtMs = 5000;
        r = nvtest::SimulateRoom(attack, op, 120000);
        benchmark::DoNotOptimize(r);
    }
    const double baseline = nv::kTelnetMaxPending / rate;
    const bool placed = r.firstKeptMs >= 0;
    state.counters["flood_per_s"] = rate;
    state.counters["placed"] = placed ? 1 : 0;
    state.counters["waited_s"] = placed ? r.firstWaitMs / 1000.0 : 0;
    state.counters["kept_s"] = placed ? r.firstKeptMs / 1000.0 : 0;
    state.counters["room_over_rate_s"] = baseline;
    state.counters["kept_ratio_vs_room_over_rate"] = placed ? r.firstKeptMs / 1000.0 / baseline : 0;
}
BENCHMARK(BM_OperatorPlaceUnderIdleFlood)
    ->Arg(2)->Arg(5)->Arg(10)->Arg(17)->Arg(20)->Arg(25)->Arg(50)->Arg(100)->Arg(1000)
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

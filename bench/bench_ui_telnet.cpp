// 4 MiB of telnet session data through the telnet window's path (the receiver, the terminal and the
// simple window), against libvterm alone taking the same bytes in the same run, as a ratio.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <filesystem>
#include <string>

#include "bench/offscreen_app.h"
#include "front/telnet_io.h"
#include "front/ui/telnet_form.h"
#include "front/ui/vt_terminal.h"

namespace {

constexpr size_t kSize = 4u << 20;
constexpr size_t kBlock = 4096;  // what one socket read brings

// A shell session's bytes: prompts, coloured listings, cursor moves, line ends, the odd doubled IAC.
const std::string& Session() {
    static const std::string data = [] {
        std::string d = "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0\xff\xfb\x01\xff\xfb\x03";
        for (int n = 0; d.size() < kSize; ++n) {
            d += "\x1b[1;32muser@host\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ls -l\r\n";
            for (int i = 0; i < 8; ++i)
                d += "-rw-r--r-- 1 user user " + std::to_string(1000 + n * 7 + i) + " Dec 14 04:" +
                     std::to_string(10 + i) + " file_" + std::to_string(n) + "_" + std::to_string(i) + ".txt\r\n";
            if (n % 16 == 0) d += "\x1b[2J\x1b[H\x1b[5;10Hstatus \xff\xff ok\x1b[K\r\n\ttabbed\tline\r\n";
        }
        return d;
    }();
    return data;
}

void BM_TelnetWindowPath(benchmark::State& state) {
    const std::string home = nvbench::StartOffscreenApp("bench_ui_telnet");
    const std::string& data = Session();
    double ours = 0, alone = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nv::ui::TTelnetForm form;  // the window's terminal and simple window
        nv::TTelnetIO io;
        state.ResumeTiming();
        ours += nvbench::SecondsOf([&] {
            for (size_t at = 0; at < data.size(); at += kBlock) {
                const std::string text = io.Receive(data.substr(at, kBlock));
                io.TakeReply();
                form.EmulVT1()->WriteStr(text);
                form.TelnetMemo()->AddData(text);
            }
            form.TelnetMemo()->Flush();  // the event-loop turn that shows it
        });
        // The baseline: libvterm alone with the same bytes in the same blocks.
        state.PauseTiming();
        VTerm* vt = vterm_new(25, 80);
        vterm_set_utf8(vt, 1);
        vterm_screen_reset(vterm_obtain_screen(vt), 1);
        alone += nvbench::SecondsOf([&] {
            for (size_t at = 0; at < data.size(); at += kBlock)
                vterm_input_write(vt, data.data() + at, std::min(kBlock, data.size() - at));
        });
        vterm_free(vt);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.counters["ratio_vs_libvterm"] = alone > 0 ? ours / alone : 0;  // at most 3 wanted
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_TelnetWindowPath)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// Records per second of the text, HTML and DBF logs as the monitor writes them (the file kept open between
// records, the writers' lock held for a burst of records and the name looked up when it is taken), against
// appending the same bytes to one open file in the same run. ratio_vs_open_file is ours / baseline: the
// share of the open-file speed the logs reach (targets: text and HTML 0.5 or more, DBF 0.3 or more).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/model/test_classes.h"
#include "engine/logging/log_html.h"
#include "engine/logging/log_record.h"
#include "engine/logging/log_text.h"
#include "engine/logging/logging.h"

namespace {

constexpr int kBatch = 2000;
constexpr int kRun = 100;  // records in one turn of ours or of the baseline
constexpr int kDbfRecordLength = 188;

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Folder() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return dir;
}

// The bytes one record adds to a file of the kind.
std::string RecordBytes(nv::TLogKind kind, nv::TCustomTest& test) {
    const nv::TLogRecord r = nv::TLogRecord::ForTest(test, nv::Now());
    switch (kind) {
        case nv::LogFormatHTML: return nv::HtmlLogRecord(r, nv::TLogPalette{}).substr(10);  // less the old "</table>"
        case nv::LogFormatText: return nv::TextLogRecord(r);
        default: return std::string(kDbfRecordLength, ' ');
    }
}

void BM_LogRecords(benchmark::State& state) {
    const auto kind = static_cast<nv::TLogKind>(state.range(0));
    static const char* const kExt[] = {".htm", ".txt", ".dbf"};
    const std::string file = Folder() + "/log" + kExt[kind];
    const std::string plain = Folder() + "/plain" + kExt[kind];
    nv::TPingTest test;
    test.Title = "web server";
    test.Rec.Host = "192.0.2.10";
    test.Status = 1;
    test.Reply = "12 ms";
    const std::string bytes = RecordBytes(kind, test);

    double ours = 0, baseline = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        nv::ReleaseLogLocks();  // as the event loop coming round does: the next record finds the file gone
        nv::WriteLogRecord("", &test, file, kind, true, false);  // the header, outside the measure
        const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        state.ResumeTiming();
        // Ours and the baseline (the same bytes appended to one file held open) take turns in short
        // runs, so that whatever else the machine does falls on both alike.
        for (int run = 0; run < kBatch / kRun; ++run) {
            ours += SecondsOf([&] {
                for (int i = 0; i < kRun; ++i) nv::WriteLogRecord("", &test, file, kind, true, false);
            });
            baseline += SecondsOf([&] {
                for (int i = 0; i < kRun; ++i)
                    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
            });
        }
        state.PauseTiming();
        ::close(fd);
        state.ResumeTiming();
    }
    const double records = double(state.iterations()) * kBatch;
    state.counters["records_per_s"] = ours > 0 ? records / ours : 0;
    state.counters["open_file_records_per_s"] = baseline > 0 ? records / baseline : 0;
    state.counters["ratio_vs_open_file"] = ours > 0 ? baseline / ours : 0;
    nv::CloseLogFiles();
    std::filesystem::remove(file);
    std::filesystem::remove(plain);
}
BENCHMARK(BM_LogRecords)
    ->ArgName("kind")
    ->Arg(nv::LogFormatText)
    ->Arg(nv::LogFormatHTML)
    ->Arg(nv::LogFormatDBF)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}

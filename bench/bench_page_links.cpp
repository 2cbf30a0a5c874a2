// The frame and image link scan of the URL and HTTP tests over pages of about 15 MB, in ms per MB beside
// one memchr pass over the same bytes (the least any reading of them costs) measured in the same run, as
// a ratio: a page of "<frame src " pieces with one ">" at its end, one of many tags before a shared "src",
// an ordinary page of text and images, one of two image links taking turns (each tag a link to resolve:
// the most a page can cost per byte), and the whole walk of the tag page and of the turns page (comments,
// CRC, scan, fetches of their links). The former tag-by-tag scan (the tests' oracle) is measured on the tag
// page's first 512 KB and 2 MB: its time per MB grows with the page, the one-pass scan's does not. The
// comment removal is measured the same way on a page of ordinary comments and on one where each removal
// forms the next comment where the text around it meets, beside the rule done block by block (the tests'
// oracle) on the first 64 KB and 256 KB of the latter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "engine/probes/url_check.h"
#include "tests/support/comment_strip_oracle.h"
#include "tests/support/link_scan_oracle.h"

namespace {

constexpr size_t kPageBytes = size_t(15) << 20;
const std::string kBase = "http://127.0.0.1:8080/dir/page.html";

std::string Repeated(const std::string& head, const std::string& piece, const std::string& tail, size_t bytes) {
    std::string page = head;
    page.reserve(bytes + tail.size() + piece.size());
    while (page.size() + piece.size() + tail.size() <= bytes) page += piece;
    return page + tail;
}

const std::string& Page(int which) {
    static const std::string pages[] = {
        Repeated("<html>", "<frame src ", ">", kPageBytes),
        Repeated("<html>", "<frame ", "src=a.html>", kPageBytes),
        [] {
            std::string page = "<html><body>";
            for (int n = 0; page.size() < kPageBytes; ++n)
                page += "<p>Some text of the page, with a few words in it.</p><img src=\"images/p" +
                        std::to_string(n % 5000) + ".gif\" alt=\"picture\">\n";
            return page + "</body></html>";
        }(),
        Repeated("<html>", "<img src=a><img src=b>", "", kPageBytes),
    };
    return pages[which];
}

const char* const kPageNames[] = {"tag_flood", "shared_src", "ordinary", "alternating"};

double SecondsOf(auto&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One pass over the bytes: memchr for a byte the pages do not hold.
double MemchrSeconds(const std::string& page) {
    return SecondsOf([&] { benchmark::DoNotOptimize(std::memchr(page.data(), '\x01', page.size())); });
}

void Report(benchmark::State& state, double ours, double baseline, size_t bytes) {
    const double mb = static_cast<double>(bytes) / (1 << 20) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["ms_per_MB"] = ours * 1000 / mb;
    state.counters["memchr_ms_per_MB"] = baseline * 1000 / mb;
    state.counters["ratio_vs_memchr"] = baseline > 0 ? ours / baseline : 0;  // times one memchr pass
}

void BM_ScanFramesAndImages(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    state.SetLabel(kPageNames[state.range(0)]);
    double ours = 0, baseline = 0;
    size_t links = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] {
            for (const char* tag : {"<frame ", "<img "}) {
                nv::TPageLinkScanner scan(page, tag, kBase);
                while (!scan.Next().empty()) ++links;
            }
        });
        state.PauseTiming();
        baseline += MemchrSeconds(page);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(links);
    Report(state, ours, baseline, page.size());
}
BENCHMARK(BM_ScanFramesAndImages)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The walk of a page as a URL test with frames and images makes it: comments, CRC, scan, its links (each
// fetched as a small page).
void BM_WalkPage(benchmark::State& state) {
    const std::string& page = Page(static_cast<int>(state.range(0)));
    state.SetLabel(kPageNames[state.range(0)]);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        std::string copy = page;
        ours += SecondsOf([&] {
            std::set<std::string> visited;
            uint32_t crc = 0;
            const bool ok = nv::WalkPageLinks(kBase, std::move(copy), visited, true, true, crc,
                                              [](const std::string&, std::string& body) {
                                                  body = "<html>frame</html>";
                                                  return true;
                                              });
            if (!ok || visited.size() < 2) state.SkipWithError("the walk did not reach the page's links");
        });
        state.PauseTiming();
        baseline += MemchrSeconds(page);
        state.ResumeTiming();
    }
    Report(state, ours, baseline, page.size());
}
BENCHMARK(BM_WalkPage)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The former scan on the tag page's first range(0) KB: the square of the page.
void BM_FormerScanOfTheTagPage(benchmark::State& state) {
    const std::string page = Repeated("<html>", "<frame src ", ">", static_cast<size_t>(state.range(0)) << 10);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { benchmark::DoNotOptimize(nvtest::OracleLinks(page, "<frame ", kBase)); });
        state.PauseTiming();
        baseline += MemchrSeconds(page);
        state.ResumeTiming();
    }
    Report(state, ours, baseline, page.size());
}
BENCHMARK(BM_FormerScanOfTheTagPage)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(1);

// Pages for the comment removal of about bytes: ordinary comments among text, and a run of "<" before
// "<!--a-->" followed by as many "!--a-->": each removal joins one "<" to the next "!--a-->".
std::string CommentPage(int which, size_t bytes) {
    if (which == 0) return Repeated("<html>", "<p>text of the page</p><!-- a comment <img src=x.gif> -->\n", "", bytes);
    const size_t joins = bytes / 8;
    std::string page(joins, '<');
    page += "<!--a-->";
    page.reserve(bytes + 16);
    for (size_t i = 0; i < joins; ++i) page += "!--a-->";
    return page;
}

const char* const kCommentPageNames[] = {"ordinary", "joins"};

void BM_StripComments(benchmark::State& state) {
    const std::string page = CommentPage(static_cast<int>(state.range(0)), kPageBytes);
    state.SetLabel(kCommentPageNames[state.range(0)]);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        std::string copy = page;
        ours += SecondsOf([&] { nv::StripHtmlComments(copy); });
        if (state.range(0) == 1 && !copy.empty()) state.SkipWithError("the joined comments were not all removed");
        state.PauseTiming();
        baseline += MemchrSeconds(page);
        state.ResumeTiming();
    }
    Report(state, ours, baseline, page.size());
}
BENCHMARK(BM_StripComments)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The rule done block by block on the first range(0) KB of the page of joins: the square of the page.
void BM_BlockByBlockStripOfJoins(benchmark::State& state) {
    const std::string page = CommentPage(1, static_cast<size_t>(state.range(0)) << 10);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        ours += SecondsOf([&] { benchmark::DoNotOptimize(nvtest::OracleStripComments(page)); });
        state.PauseTiming();
        baseline += MemchrSeconds(page);
        state.ResumeTiming();
    }
    Report(state, ours, baseline, page.size());
}
BENCHMARK(BM_BlockByBlockStripOfJoins)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

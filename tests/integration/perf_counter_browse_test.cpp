// The counter chooser's lists against a real collector daemon: the metric names it offers are the ones
// pminfo lists, the instances of a metric the ones pmprobe lists, and a collector that cannot be reached
// gives the library's error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "core/settings/settings.h"
#include "engine/probes/perf_counters.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/pmcd_server.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

std::vector<std::string> Lines(const std::string& text, const std::regex& keep) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, keep)) out.push_back(line);
    return out;
}

// Runs a browse whose chooser does what the test says with the catalog.
template <class F>
void Browse(F&& use, std::string& path, std::string& error, const std::string& initial = "") {
    BrowsePerfCounter("Counters", initial, error, false, path,
                      [&use](const std::string&, const std::string&, const TPerfCatalog& catalog, std::string& chosen) {
                          return use(catalog, chosen);
                      });
}

}  // namespace

TEST(PerfCounterBrowse, ListsWhatTheCollectorOffers) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    TempHome home;
    PublishSettings(TSettings());
    PmcdServer pmcd;
    ASSERT_TRUE(pmcd.Ok()) << pmcd.Log();

    const ProgramResult pminfo = RunProgram({"/usr/bin/pminfo", "-h", pmcd.Host()});
    ASSERT_EQ(pminfo.ExitCode, 0) << pminfo.Output;
    std::vector<std::string> expected = Lines(pminfo.Output, std::regex("[A-Za-z_][A-Za-z0-9_.]*"));
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 100u);

    std::vector<std::string> metrics, colours, none;
    std::string path, error;
    Browse(
        [&](const TPerfCatalog& catalog, std::string& chosen) {
            EXPECT_EQ(catalog.Metrics(pmcd.Host(), metrics), 0);
            EXPECT_EQ(catalog.Instances(pmcd.Host(), "sample.colour", colours), 0);
            EXPECT_EQ(catalog.Instances(pmcd.Host(), "sample.long.hundred", none), 0);
            chosen = "\\\\" + pmcd.Host() + "\\sample.colour(" + colours.at(1) + ")";
            return 0;
        },
        path, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(metrics, expected);
    EXPECT_TRUE(none.empty());

    // pmprobe -I: sample.colour 3 "red" "green" "blue"
    const ProgramResult probe = RunProgram({"/usr/bin/pmprobe", "-h", pmcd.Host(), "-I", "sample.colour"});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Output;
    std::vector<std::string> probed;
    const std::regex quoted("\"([^\"]*)\"");
    for (std::sregex_iterator i(probe.Output.begin(), probe.Output.end(), quoted), end; i != end; ++i)
        probed.push_back((*i)[1]);
    EXPECT_EQ(colours, probed);
    ASSERT_EQ(colours.size(), 3u);

    // The chosen path is one the reader takes: the second colour is green, whose value counts up from 200
    // with every fetch (pmprobe fetched it too), red's from 100 and blue's from 300.
    EXPECT_EQ(path, "\\\\" + pmcd.Host() + "\\sample.colour(green)");
    double value = 0;
    EXPECT_EQ(ReadPerfCounter(path, false, "", "", value, error, false), 0) << error;
    EXPECT_GE(value, 200);
    EXPECT_LT(value, 300);
}

TEST(PerfCounterBrowse, UnreachableCollectorAndUnknownMetric) {
    if (!PmcdServer::Available()) GTEST_SKIP() << "pcp is not installed (scripts/deps)";
    TempHome home;
    PublishSettings(TSettings());
    PmcdServer pmcd;
    ASSERT_TRUE(pmcd.Ok()) << pmcd.Log();
    const std::string closed = "localhost:" + std::to_string(ClosedTcpPort());

    std::string path, error;
    std::vector<std::string> metrics{"stale"};
    Browse(
        [&](const TPerfCatalog& catalog, std::string&) {
            const int status = catalog.Metrics(closed, metrics);
            EXPECT_NE(status, 0);
            return status;
        },
        path, error, "sample.long.hundred");
    EXPECT_TRUE(metrics.empty());
    EXPECT_EQ(path, "sample.long.hundred");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("Error"), std::string::npos) << "the library's own text: " << error;

    std::vector<std::string> instances;
    Browse(
        [&](const TPerfCatalog& catalog, std::string&) {
            const int status = catalog.Instances(pmcd.Host(), "sample.no.such.metric", instances);
            EXPECT_NE(status, 0);
            return status;
        },
        path, error);
    EXPECT_NE(error.find("Unknown metric name"), std::string::npos) << error;
}

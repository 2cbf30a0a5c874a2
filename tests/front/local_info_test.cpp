// "Local Info" against what this computer's own tools say about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "front/local_info.h"
#include "tests/front/front_fixture.h"
#include "tests/support/run_tool.h"

namespace nv::testing {
namespace {

// Tool output ends in a line feed while the values in the info do not, so exact comparison needs
// it cut: "4096\n" becomes "4096". Leading blanks stay, and the empty check comes first because
// back() must not be called on an empty string.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Each test starts with a snapshot in info, taken after the base fixture is set up. The snapshot
// does not follow later changes, so a test that edits settings or needs fresh figures must assign
// info again.
class LocalInfo : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        info = CollectLocalInfo();
    }
    // Titles and names must match exactly, blanks included, as in " CPU  ". A missing line records
    // a failure without ending the test and gives an empty string, which Mb() then turns into 0.
    std::string Value(const std::string& section, const std::string& name) const {
        for (const TInfoSection& s : info.Sections)
            if (s.Title == section)
                for (const TInfoLine& l : s.Lines)
                    if (l.Name == name) return l.Value;
        ADD_FAILURE() << "no line " << section << " / " << name;
        return {};
    }
    // strtol stops at the first character that is no digit, so "7963 Mb" gives 7963.
    static long Mb(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
    TLocalInfo info;
};

TEST_F(LocalInfo, ProcessorsAndPagesAsGetconfSaysWithoutTheOtherPlatformsRows) {
    // rfind with position 0 can only match at the start, so this is a prefix check; the version
    // after it is left open.
    EXPECT_EQ(info.OsVersion.rfind("OS Version: Linux ", 0), 0u) << info.OsVersion;
    EXPECT_EQ(Value(" CPU  ", "Number of Processors"), Trim(nvtest::RunTool("getconf _NPROCESSORS_ONLN")));
    const std::string page = Trim(nvtest::RunTool("getconf PAGESIZE"));
    EXPECT_EQ(Value(" CPU  ", "Page Size"), page);
    const std::string machine = Trim(nvtest::RunTool("uname -m"));
    EXPECT_EQ(Value(" CPU  ", "Architecture"), machine);
    // The model as lscpu names it.
    const std::string lscpu = nvtest::RunPython(R"(
import subprocess
for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
    k, _, v = line.partition(":")
    if k.strip() == "Model name":
        print(v.strip())
        break
)");
    // The script prints nothing when lscpu has no "Model name" line, and lscpu may give "-" for a
    // model it does not know. Neither is a name to compare with.
    if (!lscpu.empty() && lscpu != "-") {
        EXPECT_EQ(Value(" CPU  ", "Processor Model"), lscpu);
    }
    // Windows' address-space rows mean nothing here: left out, not filled with made-up figures.
    for (const TInfoSection& section : info.Sections)
        for (const auto& line : section.Lines)
            for (const char* gone : {"Allocation Granularity", "Minimum application Address",
                                     "Maximum application Address", "Total Virtual", "Avail Virtual"})
                EXPECT_NE(line.Name, gone);
}

TEST_F(LocalInfo, ProcessorModelsRoutesAndMegabytes) {
    // The first "model name" wins over the numeric "model" line and over later processors. Without
    // one, "Model" serves in the second case and "cpu" in the third. A key with no value and a
    // line with no colon give an empty name.
    const struct {
        const char* cpuinfo;
        const char* model;
    } models[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel\t\t: 85\nmodel name\t: Intel(R) Xeon(R) Gold 6130\n\n"
         "processor\t: 1\nmodel name\t: other\n",
         "Intel(R) Xeon(R) Gold 6130"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n",
         "Raspberry Pi 4 Model B Rev 1.4"},
        {"processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\n", "POWER9 (raw), altivec supported"},
        {"model name\t:\nno colon here\n", ""},
    };
    for (const auto& m : models) EXPECT_EQ(ProcessorModelName(m.cpuinfo), m.model) << m.cpuinfo;
    EXPECT_EQ(DefaultRouteText("eth0", "192.0.2.1"), "via 192.0.2.1 dev eth0");
    EXPECT_EQ(DefaultRouteText("ppp0", "0.0.0.0"), "dev ppp0");
    EXPECT_EQ(MegabytesText(0), "0 Mb");
    // Rounding is to the nearest megabyte with halves going up: 1572863 bytes is one short of 1.5
    // and gives 1, while 1572864 gives 2.
    EXPECT_EQ(MegabytesText(1024 * 1024 + 512 * 1024 - 1), "1 Mb");
    EXPECT_EQ(MegabytesText(1024 * 1024 + 512 * 1024), "2 Mb");
    // Amounts in kB become bytes, so 2048 kB is 2097152; a plain count such as 3 is kept as it is.
    // An entry with another unit is left out, and a line without a colon does not disturb the
    // rest.
    const auto m = ParseMemInfo("MemTotal:  2048 kB\nHugePages_Total:   3\nBad line\nX: 7 MB\n");
    EXPECT_EQ(m.at("MemTotal"), 2048u * 1024);
    EXPECT_EQ(m.at("HugePages_Total"), 3u);
    EXPECT_EQ(m.count("X"), 0u);
}

TEST_F(LocalInfo, MemoryAsProcMeminfoReadByPython) {
    // All figures are whole megabytes. The fields, the values printed by the script and the sscanf
    // arguments must keep the same order.
    struct Figures {
        long total = 0, limit = 0, avail = 0, availPage = 0, commitLimit = 0, committed = 0;
    };
    auto readByPython = [] {
        // The script adds half a megabyte before dividing, which is the rounding MegabytesText
        // uses, so the fixed totals can be compared exactly.
        const std::string out = nvtest::RunPython(R"(
m = {}
for line in open("/proc/meminfo"):
    k, v = line.split(":")
    m[k] = int(v.split()[0]) * 1024
mb = lambda b: (b + 512 * 1024) // (1024 * 1024)
print(mb(m["MemTotal"]), mb(m["SwapTotal"]), mb(m["MemAvailable"]), mb(m["SwapFree"]), mb(m["CommitLimit"]),
      mb(m["Committed_AS"]))
)");
        Figures f;
        // Fewer than six conversions would leave the remaining fields at 0, so the count is
        // checked and the script's output shown.
        EXPECT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld %ld %ld", &f.total, &f.limit, &f.avail, &f.availPage,
                              &f.commitLimit, &f.committed),
                  6)
            << out;
        return f;
    };
    // The free amounts move while other programs run beside the test (a process starting a thousand
    // threads commits gigabytes): ours, read between two reads by Python, must lie between them, within
    // a small margin that still tells a wrong unit or field.
    const Figures before = readByPython();
    // This replaces the snapshot from SetUp, which was taken before the first Python read and so
    // would not lie between the two.
    info = CollectLocalInfo();
    const Figures after = readByPython();
    // A figure may rise or fall between the reads, hence min and max. With reads of 4000 and 3900
    // and a margin of 64, values from 3836 to 4064 pass.
    auto between = [](long ours, long a, long b, long margin) {
        return ours >= std::min(a, b) - margin && ours <= std::max(a, b) + margin;
    };
    EXPECT_EQ(Value(" Memory Status  ", "Total Physical"), std::to_string(after.total) + " Mb");
    EXPECT_EQ(Value(" Memory Status  ", "Total Swap"), std::to_string(after.limit) + " Mb");
    const long availPhysical = Mb(Value(" Memory Status  ", "Avail Physical"));
    const long availPage = Mb(Value(" Memory Status  ", "Free Swap"));
    // The margin is 2% of memory but at least 64 Mb: 16000 Mb gives 320, and 2000 Mb gives 64
    // instead of 40.
    EXPECT_TRUE(between(availPhysical, before.avail, after.avail, std::max(64L, after.total / 50)))
        << availPhysical << " not between " << before.avail << " and " << after.avail;
    // With no swap at all the limit is 0, and the margin is then the floor of 256 Mb.
    EXPECT_TRUE(between(availPage, before.availPage, after.availPage, std::max(256L, after.limit / 50)))
        << availPage << " not between " << before.availPage << " and " << after.availPage;
    // The kernel's commit figures: the limit is fixed by memory and swap, the committed amount moves.
    EXPECT_EQ(Value(" Memory Status  ", "Commit Limit"), std::to_string(after.commitLimit) + " Mb");
    const long committed = Mb(Value(" Memory Status  ", "Committed"));
    // The margin here is 5% of the commit limit, wider than the 2% above, since committed memory
    // can jump when a process starts many threads.
    EXPECT_TRUE(between(committed, before.committed, after.committed, std::max(256L, after.commitLimit / 20)))
        << committed << " not between " << before.committed << " and " << after.committed;
}

TEST_F(LocalInfo, SocketsAndTheDefaultRouteAsTheSystemSays) {
    EXPECT_TRUE(info.SocketMessage.empty());
    // The first item of gethostbyname_ex is the canonical name, which can be longer than what
    // gethostname returns.
    const std::string canonical =
        nvtest::RunPython("import socket\nprint(socket.gethostbyname_ex(socket.gethostname())[0])");
    EXPECT_EQ(Value(" Sockets  ", "Local Host Name"), canonical);
    EXPECT_EQ(Value(" Sockets  ", "Socket API"), "POSIX (BSD) sockets");
    EXPECT_EQ(Value(" Sockets  ", "Description"), "sockets of the Linux kernel " + Trim(nvtest::RunTool("uname -r")));
    // ulimit is a shell builtin, so it needs a shell to run. It prints the limit on open
    // descriptors, and each socket takes one.
    EXPECT_EQ(Value(" Sockets  ", "Max Sockets"), Trim(nvtest::RunTool("sh -c 'ulimit -n'")));
    // The largest IPv4 packet, 65535 bytes, less 20 for the IP header and 8 for the UDP header.
    EXPECT_EQ(Value(" Sockets  ", "Max UDP Size"), "65507");
    EXPECT_FALSE(Value(" Sockets  ", "Local Host Address").empty());
    // No label of another system's API or numbering is left.
    for (const TInfoSection& sec : info.Sections)
        for (const TInfoLine& l : sec.Lines)
            for (const char* word : {"WinSock", "Page File", "8664"}) {
                EXPECT_EQ(l.Name.find(word), std::string::npos) << l.Name;
                EXPECT_EQ(l.Value.find(word), std::string::npos) << l.Name << ": " << l.Value;
            }

    // "default via 10.0.0.1 dev eth0 ..." names the gateway and the device.
    const std::string route = nvtest::RunTool("ip -4 route show default");
    bool lan = false, modem = false;
    std::vector<std::string> routes;
    std::istringstream lines(route);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string via, dev;
        // prev holds the word before w, so a value is recognised by the keyword in front of it,
        // wherever the pair stands in the line.
        for (std::string w, prev; words >> w; prev = w) {
            if (prev == "via") via = w;
            // The device name decides the kind of connection: ppp0 sets modem, eth0 sets lan.
            // Several default routes can set both.
            if (prev == "dev") dev = w, (w.rfind("ppp", 0) == 0 ? modem : lan) = true;
        }
        // A route without a gateway, such as "default dev ppp0 scope link", becomes "dev ppp0",
        // the same form DefaultRouteText gives.
        if (!dev.empty() && dev != "lo") routes.push_back(via.empty() ? "dev " + dev : "via " + via + " dev " + dev);
    }
    std::vector<std::string> shown;
    for (const TInfoSection& sec : info.Sections)
        if (sec.Title == " Default route  ")
            for (const TInfoLine& l : sec.Lines) shown.push_back(l.Value);
    // Vectors compare in order, so the section must list the routes as ip does. With no default
    // route it holds the single value "none".
    EXPECT_EQ(shown, routes.empty() ? std::vector<std::string>{"none"} : routes) << route;
    EXPECT_EQ(Value(" Internet connection status  ", "System uses LAN"), std::string(YesNo(lan))) << route;
    EXPECT_EQ(Value(" Internet connection status  ", "System uses modem"), std::string(YesNo(modem)));
    EXPECT_EQ(Value(" Internet connection status  ", "System uses proxy"), "No");
    Edit([](TSettings& s) {
        s.Norvan.AccessMethod = 2;
        s.Norvan.ProxyServer = "proxy.example.org";
    });
    // The proxy row comes from the settings, so it changes only in a snapshot collected after the
    // edit.
    info = CollectLocalInfo();
    EXPECT_EQ(Value(" Internet connection status  ", "System uses proxy"), "Yes");
}

}  // namespace
}  // namespace nv::testing

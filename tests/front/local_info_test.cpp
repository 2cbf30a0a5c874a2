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

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class LocalInfo : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        info = CollectLocalInfo();
    }
    std::string Value(const std::string& section, const std::string& name) const {
        for (const TInfoSection& s : info.Sections)
            if (s.Title == section)
                for (const TInfoLine& l : s.Lines)
                    if (l.Name == name) return l.Value;
        ADD_FAILURE() << "no line " << section << " / " << name;
        return {};
    }
    static long Mb(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
    TLocalInfo info;
};

TEST_F(LocalInfo, ProcessorsAndPagesAsGetconfSaysAndAddressesInHex) {
    EXPECT_EQ(info.OsVersion.rfind("OS Version: Linux ", 0), 0u) << info.OsVersion;
    EXPECT_EQ(Value(" CPU  ", "Number of Processors"), Trim(nvtest::RunTool("getconf _NPROCESSORS_ONLN")));
    const std::string page = Trim(nvtest::RunTool("getconf PAGESIZE"));
    EXPECT_EQ(Value(" CPU  ", "Page Size"), page);
    EXPECT_EQ(Value(" CPU  ", "Allocation Granularity"), page);
    const std::string machine = Trim(nvtest::RunTool("uname -m"));
    EXPECT_EQ(Value(" CPU  ", "Processor Type"), machine == "x86_64" ? "8664" : machine);
    const std::string minAddr = Trim(nvtest::RunTool("cat /proc/sys/vm/mmap_min_addr"));
    char hex[32];
    std::snprintf(hex, sizeof hex, "%08lX", std::strtoul(minAddr.c_str(), nullptr, 10));
    EXPECT_EQ(Value(" CPU  ", "Minimum application Address"), hex);
    if (machine == "x86_64") {
        EXPECT_EQ(Value(" CPU  ", "Maximum application Address"), "7FFFFFFFEFFF");
    }
}

TEST_F(LocalInfo, ProcessorNumbersAndMegabytes) {
    EXPECT_EQ(ProcessorTypeOfMachine("x86_64"), 8664);
    EXPECT_EQ(ProcessorTypeOfMachine("i686"), 586);
    EXPECT_EQ(ProcessorTypeOfMachine("i386"), 386);
    EXPECT_EQ(ProcessorTypeOfMachine("aarch64"), -1);
    EXPECT_EQ(ProcessorTypeText(586), "586");
    EXPECT_EQ(ProcessorTypeText(4000), "MIPS R4000");
    EXPECT_EQ(ProcessorTypeText(21064), "ALPHA 21064");
    EXPECT_EQ(MegabytesText(0), "0 Mb");
    EXPECT_EQ(MegabytesText(1024 * 1024 + 512 * 1024 - 1), "1 Mb");
    EXPECT_EQ(MegabytesText(1024 * 1024 + 512 * 1024), "2 Mb");
    const auto m = ParseMemInfo("MemTotal:  2048 kB\nHugePages_Total:   3\nBad line\nX: 7 MB\n");
    EXPECT_EQ(m.at("MemTotal"), 2048u * 1024);
    EXPECT_EQ(m.at("HugePages_Total"), 3u);
    EXPECT_EQ(m.count("X"), 0u);
}

TEST_F(LocalInfo, MemoryAsProcMeminfoReadByPython) {
    struct Figures {
        long total = 0, limit = 0, avail = 0, availPage = 0;
    };
    auto readByPython = [] {
        const std::string out = nvtest::RunPython(R"(
m = {}
for line in open("/proc/meminfo"):
    k, v = line.split(":")
    m[k] = int(v.split()[0]) * 1024
mb = lambda b: (b + 512 * 1024) // (1024 * 1024)
print(mb(m["MemTotal"]), mb(m["CommitLimit"]), mb(m["MemAvailable"]), mb(max(0, m["CommitLimit"] - m["Committed_AS"])))
)");
        Figures f;
        EXPECT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld", &f.total, &f.limit, &f.avail, &f.availPage), 4) << out;
        return f;
    };
    // The free amounts move while other programs run beside the test (a process starting a thousand
    // threads commits gigabytes): ours, read between two reads by Python, must lie between them, within
    // a small margin that still tells a wrong unit or field.
    const Figures before = readByPython();
    info = CollectLocalInfo();
    const Figures after = readByPython();
    auto between = [](long ours, long a, long b, long margin) {
        return ours >= std::min(a, b) - margin && ours <= std::max(a, b) + margin;
    };
    EXPECT_EQ(Value(" Memory Status  ", "Total Physical"), std::to_string(after.total) + " Mb");
    EXPECT_EQ(Value(" Memory Status  ", "Total Page File"), std::to_string(after.limit) + " Mb");
    const long availPhysical = Mb(Value(" Memory Status  ", "Avail Physical"));
    const long availPage = Mb(Value(" Memory Status  ", "Avail Page File"));
    EXPECT_TRUE(between(availPhysical, before.avail, after.avail, std::max(64L, after.total / 50)))
        << availPhysical << " not between " << before.avail << " and " << after.avail;
    EXPECT_TRUE(between(availPage, before.availPage, after.availPage, std::max(256L, after.limit / 50)))
        << availPage << " not between " << before.availPage << " and " << after.availPage;
    EXPECT_GT(Mb(Value(" Memory Status  ", "Total Virtual")), Mb(Value(" Memory Status  ", "Avail Virtual")));
}

TEST_F(LocalInfo, SocketsAndTheDefaultRouteAsTheSystemSays) {
    EXPECT_TRUE(info.SocketMessage.empty());
    const std::string canonical =
        nvtest::RunPython("import socket\nprint(socket.gethostbyname_ex(socket.gethostname())[0])");
    EXPECT_EQ(Value(" WinSock  ", "Local Host Name"), canonical);
    EXPECT_EQ(Value(" WinSock  ", "WinSocket Version"), "2.2");
    EXPECT_EQ(Value(" WinSock  ", "Max Sockets"), Trim(nvtest::RunTool("sh -c 'ulimit -n'")));
    EXPECT_EQ(Value(" WinSock  ", "Max UDP Size"), "65507");
    EXPECT_FALSE(Value(" WinSock  ", "Local Host Address").empty());

    // "default via 10.0.0.1 dev eth0 ..." names the device.
    const std::string route = nvtest::RunTool("ip -4 route show default");
    bool lan = false, modem = false;
    std::istringstream words(route);
    for (std::string w, prev; words >> w; prev = w)
        if (prev == "dev") (w.rfind("ppp", 0) == 0 ? modem : lan) = true;
    EXPECT_EQ(Value(" Internet connection status  ", "System uses LAN"), std::string(YesNo(lan))) << route;
    EXPECT_EQ(Value(" Internet connection status  ", "System uses modem"), std::string(YesNo(modem)));
    EXPECT_EQ(Value(" Internet connection status  ", "System uses proxy"), "No");
    Edit([](TSettings& s) {
        s.Norvan.AccessMethod = 2;
        s.Norvan.ProxyServer = "proxy.example.org";
    });
    info = CollectLocalInfo();
    EXPECT_EQ(Value(" Internet connection status  ", "System uses proxy"), "Yes");
}

}  // namespace
}  // namespace nv::testing

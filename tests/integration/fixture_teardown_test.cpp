// A server fixture ends every process it started: Samba's smbd starts samba-dcerpcd and its RPC workers
// on demand, outside smbd's process group; once the fixture is gone none of them may still run.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/samba_server.h"

namespace {

using namespace nvtest;

// Running processes whose command line mentions text (the fixture's folder, independent of any mark).
std::vector<std::string> ProcessesMentioning(const std::string& text) {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    while (const dirent* e = proc ? readdir(proc) : nullptr) {
        char* end = nullptr;
        std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || std::string(e->d_name) == "self") continue;
        std::ifstream cmd(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::string line;
        for (std::string a; std::getline(cmd, a, '\0');) line += a + " ";
        if (line.find(text) != std::string::npos) found.push_back(std::string(e->d_name) + ": " + line);
    }
    if (proc) closedir(proc);
    return found;
}

std::string Comm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TEST(FixtureTeardown, SambaLeavesNoProcessBehind) {
    if (const auto why = SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    if (!HaveProgram("/usr/bin/smbclient")) GTEST_SKIP() << "smbclient missing";
    std::string mark, home;
    {
        SambaServer smb;
        mark = smb.ProcessMark();
        home = smb.Home();
        // Listing the shares is an RPC call: smbd starts samba-dcerpcd for it.
        const ProgramResult list =
            RunProgram({"/usr/bin/smbclient", "-L", "//127.0.0.1", "-p", std::to_string(smb.Port()), "-U",
                        smb.User() + "%" + smb.Password()});
        EXPECT_NE(list.Output.find(smb.ShareName()), std::string::npos) << list.Output;
        std::vector<std::string> names;
        for (const pid_t p : ProcessesMarked(mark)) names.push_back(Comm(p));
        EXPECT_NE(std::find(names.begin(), names.end(), "samba-dcerpcd"), names.end())
            << "the RPC helper did not start, so this test proves nothing";
    }
    EXPECT_TRUE(ProcessesMarked(mark).empty());
    const auto left = ProcessesMentioning(home);
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

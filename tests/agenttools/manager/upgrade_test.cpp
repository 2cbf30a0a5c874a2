// The program upgrade against agent stand-ins: exactly the file's bytes and a digest equal to md5sum's
// reach each agent, a refusing agent does not stop the run, the digest is computed once, and a file
// that cannot be read or that shrinks after its size was announced ends the run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/base/atomic_file.h"

#include "engine/agent/agent_protocol.h"
#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using nvtest::FakeAgent;
using nvtest::ManagerFixture;

namespace {

std::string WriteProgramFile(const std::string& path, size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;
    return bytes;
}

}  // namespace

TEST(Upgrade, EachAgentReceivesTheFileAndItsDigest) {
    ManagerFixture fx;
    FakeAgent a("secret1"), b("secret-b"), refusing("secret1"), c("secret1");
    auto s = refusing.Settings();
    s.AllowUpdates = false;
    refusing.ChangeSettings(s);
    const int32_t ia = fx.Add("a", a.Port());
    const int32_t ib = fx.Add("b", b.Port(), "secret-b");
    const int32_t ir = fx.Add("refusing", refusing.Port());
    const int32_t ic = fx.Add("c", c.Port());
    const std::string file = fx.home.File("oxa.exe");
    const std::string bytes = WriteProgramFile(file, 5 * 1024 + 321);
    const std::string md5sum = nvtest::RunTool("md5sum '" + file + "' | cut -c1-32");

    fx.prompt.openAnswers = {file};
    fx.prompt.answers = {mrYes};
    fx.manager.UpgradeSelected({ic, ir, ib, ia});
    ASSERT_EQ(fx.prompt.openRequests.size(), 1u);
    EXPECT_EQ(fx.prompt.openRequests[0].title, "Select new executable module to upgrade OXA");
    EXPECT_EQ(fx.prompt.openRequests[0].filter, "Agent program|oxa|All files|*");
    EXPECT_EQ(fx.prompt.openRequests[0].defaultExt, "");
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"4 agent(s) will be replaced by " + file +
                                                    " application. Are you sure?"});

    for (FakeAgent* agent : {&a, &b, &c}) {
        const auto upgrades = agent->Upgrades();
        ASSERT_EQ(upgrades.size(), 1u);
        EXPECT_TRUE(upgrades[0].Ok);
        EXPECT_EQ(upgrades[0].Announced, static_cast<long long>(bytes.size()));
        EXPECT_EQ(upgrades[0].Bytes, bytes);
        EXPECT_EQ(nvtest::ToHex(upgrades[0].Digest), md5sum.substr(0, 32)) << "md5sum says " << md5sum;
        EXPECT_EQ(upgrades[0].Stamp.size(), 14u);
        const auto requests = agent->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Text, "UpgradeCode\n" + std::to_string(bytes.size()) + "\n" + upgrades[0].Stamp + "\n\r");
    }
    EXPECT_TRUE(refusing.Upgrades().empty());
    EXPECT_EQ(fx.log.Caption, "Code upgrading for 4 agent(s)");
    EXPECT_EQ(fx.log.ProgressMax, static_cast<int64_t>(bytes.size()));
    const std::vector<std::string> expected = {
        "Send request to a .. Init Ok. File transferring .. Ok: Module replaced",
        "Send request to b .. Init Ok. File transferring .. Ok: Module replaced",
        "Send request to refusing .. Error: Command is not allowed",
        "Send request to c .. Init Ok. File transferring .. Ok: Module replaced",
        "Done",
    };
    EXPECT_EQ(fx.log.Lines, expected);
}

TEST(Upgrade, TheDigestIsComputedOnce) {
    ManagerFixture fx;
    FakeAgent a("secret1"), b("secret1"), c("secret1");
    const std::vector<int32_t> ids = {fx.Add("a", a.Port()), fx.Add("b", b.Port()), fx.Add("c", c.Port())};
    const std::string file = fx.home.File("empty.exe");
    WriteProgramFile(file, 0);
    const mgr::TUpgradeStats stats = fx.manager.Upgrade(ids, file);
    EXPECT_EQ(stats.FileReads, 3);
    EXPECT_EQ(stats.DigestsComputed, 1);
    // An empty file still carries the digest of no bytes, as md5sum gives it.
    ASSERT_EQ(a.Upgrades().size(), 1u);
    EXPECT_TRUE(a.Upgrades()[0].Ok);
    EXPECT_EQ(nvtest::ToHex(c.Upgrades().at(0).Digest), nvtest::RunTool("md5sum '" + file + "' | cut -c1-32").substr(0, 32));
}

// A file that cannot be opened, and what is no program file - a FIFO no writer opens, /dev/zero and a
// link to it, a folder - end the run at once, unread, before any agent is asked, with the reason. Should
// the upgrade ever wait on the FIFO, a writer opens it after 15 s, which the time shows.
TEST(Upgrade, UnreadableFileEndsBeforeAnyAgent) {
    ManagerFixture fx;
    FakeAgent a("secret1");
    const int32_t id = fx.Add("a", a.Port());
    const std::string missing = fx.home.File("missing.exe"), fifo = fx.home.File("pipe"), zero = fx.home.File("zero"),
                      folder = fx.home.File("folder");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    const struct {
        std::string path, why;
    } rows[] = {
        {missing, "No such file or directory"},
        {fifo, NotRegularFileText(fifo)},
        {zero, NotRegularFileText(zero)},
        {"/dev/zero", NotRegularFileText("/dev/zero")},
        {folder, NotRegularFileText(folder)},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        fx.prompt.asked.clear();
        fx.manager.Upgrade({id}, row.path);
        EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Cannot open file " + row.path + "\r\n" + row.why});
        EXPECT_TRUE(a.Requests().empty());
        EXPECT_EQ(fx.log.Opened, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(Upgrade, AFileThatShrinksIsAFatalReadError) {
    ManagerFixture fx;
    FakeAgent slow("secret1"), next("secret1");
    nvtest::FakeAgentBehaviour wait;
    wait.DelayMs = 600;  // the first reply comes after the file was cut
    slow.SetBehaviour(wait);
    const std::vector<int32_t> ids = {fx.Add("slow", slow.Port()), fx.Add("next", next.Port())};
    const std::string file = fx.home.File("oxa.exe");
    WriteProgramFile(file, 4000);
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(::truncate(file.c_str(), 1500), 0);
    });
    fx.manager.Upgrade(ids, file);
    cut.join();
    ASSERT_EQ(fx.log.Lines.size(), 3u);
    EXPECT_EQ(fx.log.Lines[0], "Send request to slow .. Init Ok. File transferring .. ");
    EXPECT_EQ(fx.log.Lines[1].rfind("Fatal error: ", 0), 0u) << fx.log.Lines[1];
    EXPECT_EQ(fx.log.Lines[2], "Done");
    EXPECT_TRUE(next.Requests().empty());
    // The agent got no more than was there, and no digest that would make it accept a cut program. It
    // sees the end of the transfer when the connection closes, a moment after the run ended.
    for (int i = 0; i < 300 && slow.Upgrades().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(slow.Upgrades().size(), 1u);
    EXPECT_FALSE(slow.Upgrades()[0].Ok);
}

TEST(Upgrade, AnAnnouncedReplyLengthAboveTheCapIsRefused) {
    ManagerFixture fx;
    FakeAgent huge("secret1"), fine("secret1");
    nvtest::FakeAgentBehaviour raw;
    raw.RawReply = std::string("\xF0\xFF\xFF\x7F", 4) + "x";
    huge.SetBehaviour(raw);
    const std::vector<int32_t> ids = {fx.Add("huge", huge.Port()), fx.Add("fine", fine.Port())};
    const std::string file = fx.home.File("oxa.exe");
    WriteProgramFile(file, 100);
    fx.manager.Upgrade(ids, file);
    ASSERT_EQ(fx.log.Lines.size(), 3u);
    EXPECT_EQ(fx.log.Lines[0], "Send request to huge .. Error: Reply packet too long: 2147483632 bytes announced, at "
                               "most " + std::to_string(kAgentMaxReplyLength) + " accepted");
    EXPECT_EQ(fx.log.Lines[1], "Send request to fine .. Init Ok. File transferring .. Ok: Module replaced");
}

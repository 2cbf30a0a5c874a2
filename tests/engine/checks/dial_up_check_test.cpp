// The dial-up test through the real test-thread frame over the stand-in pppd: retries with their
// intermediate statuses on the listed test, the codes that end it early, and the connected verdict.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/model/test_classes.h"
#include "engine/probes/dial_up.h"
#include "tests/support/fake_pppd.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

std::unique_ptr<TRasTest> NewRasTest(int retries, const std::string& entry = "isp") {
    auto t = std::make_unique<TRasTest>();
    t->TestId = 1;
    t->AgentId = -1;
    t->Title = "dial-up";
    t->Rec.Connection = entry;
    t->Rec.Username = "bob";
    t->Rec.Password = "s3cret-word";
    t->Rec.Retries = retries;
    t->Rec.Delay = 1;
    return t;
}

// The checking texts the listed test showed, in order, without repeats.
void RecordShown(TCustomTest& test, std::vector<std::string>& shown,
                                     std::function<void(const std::string&)> also = {}) {
    test.OnChange = [&shown, also](TCustomTest& t) {
        if (t.Status != 5 || t.Reply.empty()) return;
        if (shown.empty() || shown.back() != t.Reply) {
            shown.push_back(t.Reply);
            if (also) also(t.Reply);
        }
    };
}

std::string Fit(const std::string& reply) {
    return reply.size() > 50 ? reply.substr(0, 45) + "\r\n" + reply.substr(45, 45) : reply;
}

}  // namespace

TEST(DialUpCheck, BusyThreeTimes) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"8", "8", "8"});
    auto t = NewRasTest(3);
    std::vector<std::string> shown;
    RecordShown(*t, shown);
    const auto start = std::chrono::steady_clock::now();
    const auto r = RunThroughFrame(*t);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // Delay between attempts
    EXPECT_EQ(fake.Calls(), 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"Dialing (1 of 3) ...", "Waiting...", "Dialing (2 of 3) ...",
                                               "Waiting...", "Dialing (3 of 3) ..."}));
    EXPECT_EQ(r.Status, 2);
    const std::string full = "#678: " + RasErrorText(678);
    ASSERT_GT(full.size(), 50u);
    EXPECT_EQ(r.Reply, Fit(full));
    EXPECT_EQ(r.Reply.substr(45, 2), "\r\n");
    // The intermediate statuses are not results.
    EXPECT_EQ(t->TestsCount, 1);
    for (int call = 1; call <= 3; ++call)
        EXPECT_EQ(fake.Recorded("cmdline", call).find("s3cret"), std::string::npos) << call;
}

TEST(DialUpCheck, EndingCodes) {
    TempHome home;
    FakePppd fake(home);
    {
        fake.Script({"11", "8"});
        auto t = NewRasTest(3);
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(fake.Calls(), 1);  // authentication failures are not retried
        EXPECT_EQ(r.Status, 8);
        EXPECT_EQ(r.Reply, Fit("#691: " + RasErrorText(691)));
    }
    std::filesystem::remove(home.File("fake/calls"));
    {
        // The first attempt finds another pppd of the entry still dialling (756), which is gone before the
        // second, whose port is locked (797): both say nothing about the line.
        const pid_t other = ::fork();
        if (other == 0) {
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::ofstream(fake.PidFile("isp")) << other << "\n";
        fake.Script({"6"});
        auto t = NewRasTest(2);
        std::vector<std::string> shown;
        RecordShown(*t, shown, [&](const std::string& reply) {
            if (reply == "Waiting...") std::filesystem::remove(fake.PidFile("isp"));
        });
        const auto r = RunThroughFrame(*t);
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        EXPECT_EQ(fake.Calls(), 1);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Reply, Fit("#797: " + RasErrorText(797)));
    }
}

TEST(DialUpCheck, ConnectedThenHungUp) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"8", "connect"});
    auto t = NewRasTest(3, "office");
    const auto r = RunThroughFrame(*t);
    EXPECT_EQ(fake.Calls(), 2);
    EXPECT_EQ(r.Status, 7);
    ASSERT_GT(r.Reply.size(), 3u);
    EXPECT_EQ(r.Reply.substr(r.Reply.size() - 3), " ms");
    EXPECT_LT(std::stol(r.Reply), 1000);  // counted from the last attempt, not across the Delay
    // The test leaves no connection behind.
    for (int i = 0; i < 100 && TYQRas::ActiveConnections().size(); ++i) ::usleep(20000);
    EXPECT_TRUE(TYQRas::ActiveConnections().empty());
}

TEST(DialUpCheck, NoPhoneBookOrNoEntry) {
    TempHome home;
    {
        FakePppd fake(home, {});
        auto t = NewRasTest(3);
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(fake.Calls(), 0);
    }
    FakePppd fake(home);
    auto t = NewRasTest(3, "");
    auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "Please specify the service");
    EXPECT_EQ(fake.Calls(), 0);

    // Without pppd installed the peers files are no phone book: nothing is dialled.
    ::setenv("NORVANE_PPPD", home.File("no-pppd-here").c_str(), 1);
    t = NewRasTest(3);
    r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Reply, "");
    EXPECT_EQ(fake.Calls(), 0);
}

// The dial-up window's work over the stand-in pppd with the seconds counted by the test: attempts 10
// seconds apart, early ends, and its log and system-log lines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "core/settings/settings.h"
#include "engine/actions/action_host.h"
#include "engine/actions/dial_up_connection.h"
#include "tests/support/fake_pppd.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Stands in for the application's host while a test runs. Lines are kept in order of arrival, so a
// test can compare the whole vector and catch an extra or misplaced line as well as a missing one.
class SystemLog : public TActionHost {
public:
    std::vector<std::string> Lines;
    void WriteLog(const std::string& text) override { Lines.push_back(text); }
    void NotifyTestEdited(TCustomTest&) override {}
};

class DialUpWindow : public ::testing::Test {
protected:
    // The settings are copied before Logging() publishes its change, because TearDown puts that
    // copy back for the tests that follow.
    void SetUp() override {
        saved_ = *Settings();
        Logging(true, true);
        SetActionHost(&syslog);
    }
    // The host is unset here, while syslog still exists: it is a member of the fixture and is
    // destroyed after TearDown.
    void TearDown() override {
        SetActionHost(nullptr);
        PublishSettings(saved_);
    }
    // Starts from the current settings, so only these two flags change. A test may call it again
    // midway.
    void Logging(bool success, bool failed) {
        TSettings s = *Settings();
        s.Logging.LogSuccessActions = success;
        s.Logging.LogFailedActions = failed;
        PublishSettings(s);
    }
    // Runs the session on a clock of whole seconds; returns the seconds at which pppd was started.
    std::vector<int> Run(TDialUpSession& session, int limit = 60) {
        // Second 0 is Start() alone; each later second begins with one Tick(). Polling until the
        // dial ends doesn't advance the count, so however long pppd really takes, the result stays
        // in whole seconds. The limit stops a session that never closes, so callers check Closed()
        // themselves.
        std::vector<int> at;
        // Taken before Start(), so pppd runs from earlier in the same test are not counted again.
        int calls = fake.Calls();
        session.Start();
        for (int second = 0; second <= limit && !session.Closed(); ++second) {
            if (second > 0) session.Tick();
            while (session.Ras().Dialling()) {
                session.Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            for (; calls < fake.Calls(); ++calls) at.push_back(second);
        }
        return at;
    }
    // Declared before fake, whose initializer uses it; members are built in this order and
    // destroyed in reverse.
    TempHome home;
    FakePppd fake{home};
    SystemLog syslog;
    TSettings saved_;
};

const std::string kBusy = "Establishing dial-up connection to \"isp\" failed\r\n" + RasErrorText(678);

}  // namespace

TEST_F(DialUpWindow, BusyLineRetriesEveryTenSeconds) {
    // Four outcomes: three for the first session's attempts and one for the quiet session below.
    fake.Script({"8", "8", "8", "8"});
    TDialUpSession session("isp", "bob", "s3cret", false, 3);
    bool closed = false;
    session.OnClose = [&] { closed = true; };
    EXPECT_EQ(Run(session), (std::vector<int>{0, 10, 20}));
    EXPECT_TRUE(closed);
    // The wait line follows only a failure with attempts left, so it appears twice for three
    // attempts.
    const std::vector<std::string> want = {
        "Attempt 1 of 3", "Open port", kBusy, "Next attempt will be made in 10 sec",
        "Attempt 2 of 3", "Open port", kBusy, "Next attempt will be made in 10 sec",
        "Attempt 3 of 3", "Open port", kBusy};
    EXPECT_EQ(session.LogLines(), want);
    EXPECT_EQ(syslog.Lines, (std::vector<std::string>{kBusy, kBusy, kBusy}));
    EXPECT_EQ(session.StatusText(), "DISCONNECTED");

    // Without LogFailedActions the failures stay in the window.
    syslog.Lines.clear();
    Logging(true, false);
    TDialUpSession quiet("isp", "", "", false, 1);
    Run(quiet);
    EXPECT_TRUE(quiet.Closed());
    EXPECT_TRUE(syslog.Lines.empty());
}

TEST_F(DialUpWindow, AlreadyDiallingClosesAfterOneAttempt) {
    // A live process is needed to play the pppd that is already dialling. If exec fails, _exit
    // ends the child at once, so it can't carry on as a second copy of the test program.
    const pid_t other = ::fork();
    if (other == 0) {
        ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The temporary stream closes at the end of this statement, so the pid is on disk before the
    // session looks for it.
    std::ofstream(fake.PidFile("isp")) << other << "\n";
    TDialUpSession session("isp", "", "", false, 3);
    EXPECT_TRUE(Run(session).empty());
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_TRUE(session.Closed());
    // Three attempts were allowed, but this error ends the session after the first, with no pppd
    // started.
    EXPECT_EQ(session.Made(), 1);
    EXPECT_EQ(session.LogLines().back(),
              "Establishing dial-up connection to \"isp\" failed\r\n" + RasErrorText(756));
    // Empty although SetUp turned failure logging on: this failure shows only in the window's log.
    EXPECT_TRUE(syslog.Lines.empty());
}

TEST_F(DialUpWindow, ConnectedAndAlreadyEstablished) {
    fake.Script({"connect"});
    TDialUpSession session("office", "bob", "s3cret", true, 3);
    EXPECT_EQ(Run(session), std::vector<int>{0});
    EXPECT_TRUE(session.Closed());
    const std::string ok = "Dial-up connection to \"office\" succesfully established";
    EXPECT_EQ(session.LogLines().back(), ok);
    EXPECT_EQ(syslog.Lines, std::vector<std::string>{ok});

    // From the start: the system log says so and the window closes.
    syslog.Lines.clear();
    // The connection made by the first session is still up, so Start() closes this one without a
    // tick or a poll, and the call count stays at 1.
    TDialUpSession again("office", "", "", false, 3);
    again.Start();
    EXPECT_TRUE(again.Closed());
    EXPECT_EQ(syslog.Lines, std::vector<std::string>{"Dial-up connection to \"office\" already established"});
    EXPECT_EQ(fake.Calls(), 1);

    // From the Connect button: only the window's log, and it stays open.
    Logging(false, true);
    syslog.Lines.clear();
    TDialUpSession clicked("office", "", "", false, 3);
    clicked.Connect();
    EXPECT_FALSE(clicked.Closed());
    EXPECT_EQ(clicked.LogLines().back(), "Connection to \"office\" already established");
    EXPECT_TRUE(syslog.Lines.empty());
}

TEST_F(DialUpWindow, HangupAndErrors) {
    TDialUpSession session("isp", "", "", false, 1);
    std::vector<std::string> boxes;
    // Both sessions in this test append to the same vector, hence the check of back() at the end.
    session.OnErrorBox = [&](const std::string& text) { boxes.push_back(text); };
    session.HangupClicked();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error 6: " + RasErrorText(6)});

    fake.Script({"connect"});
    session.Connect();
    while (session.Ras().Dialling()) session.Poll();
    // Closing the session's window would have ended it: the hang-up ends this one.
    ASSERT_TRUE(session.Ras().Connected());
    // A positive result means the entry is connected; after the hang-up the same lookup gives -1.
    ASSERT_GT(session.Ras().ConnectionByName("isp"), 0);
    session.HangupClicked();
    EXPECT_EQ(session.StatusText(), "Disconnected");
    EXPECT_EQ(session.LogLines().back(), "Disconnected");
    EXPECT_EQ(session.Ras().ConnectionByName("isp"), -1);

    // An empty entry name is refused with a box as soon as Connect() is called.
    TDialUpSession empty("", "", "", false, 1);
    empty.OnErrorBox = [&](const std::string& text) { boxes.push_back(text); };
    empty.Connect();
    EXPECT_EQ(boxes.back(), "Please specify the service");
}

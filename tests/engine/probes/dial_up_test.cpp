// The dial component over a stand-in pppd: phone-book entries, the already-up and busy paths, hang-up,
// time-out, and where the user name and password go (never on pppd's command line).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/probes/dial_up.h"
#include "tests/support/fake_pppd.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// A live process standing for a pppd that another program started.
struct Sleeper {
    // The constructor overwrites this with fork's result, and the tests write the number into pid
    // files as if it were pppd's.
    pid_t pid = -1;
    Sleeper() {
        pid = ::fork();
        // execlp returns only when it fails, and _exit then ends the child without running the
        // exit handlers or flushing the stream buffers it inherited from the test process.
        if (pid == 0) {
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Killing comes before waiting, because waitpid alone would block until the sleep ran out. The
    // wait also reaps the child, so no zombie keeps the number.
    ~Sleeper() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// One callback call as it was received. The lambdas fill it with push_back({s, e, t}), so the
// member order has to follow the callback's arguments.
struct Event {
    int state, error;
    std::string text;
};

// Reads the file whole, line ends included. A file that cannot be opened gives an empty string, so
// a comparison fails instead of throwing.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(DialUp, TextsAndCodes) {
    EXPECT_EQ(TYQRas::StateText(0), "Open port");
    EXPECT_EQ(TYQRas::StateText(4099), "Password expired");
    EXPECT_EQ(TYQRas::StateText(8192), "CONNECTED");
    EXPECT_EQ(TYQRas::StateText(8193), "DISCONNECTED");
    // A state without a text gives an empty string, whereas an error without one gets a fallback
    // text that carries its number.
    EXPECT_EQ(TYQRas::StateText(22), "");
    EXPECT_EQ(RasErrorText(4242), "RAS error no 4242");
    EXPECT_EQ(RasErrorText(1010), "pppd: the PPP negotiation failed");
    // Pairs of pppd exit status and expected RAS code. Different statuses may share a code, as 11
    // and 19 both give 691, and success stays 0. Statuses 1 and 10 become 1001 and 1010, the
    // latter being the code whose text is checked above.
    const std::pair<int, int> codes[] = {{0, 0},     {8, 678},  {11, 691}, {19, 691},
                                         {6, 797},   {7, 797},  {1, 1001}, {10, 1010}};
    for (const auto& [status, code] : codes) EXPECT_EQ(PppdExitToRasCode(status), code) << status;
}

TEST(DialUp, ServiceChecks) {
    TempHome home;
    {
        // A phone book without entries. The block destroys this fake before the next one is set up
        // on the same home.
        FakePppd none(home, {});
        TYQRas ras;
        EXPECT_FALSE(ras.HasEntries());
        try {
            ras.SetService("isp");
            // Reached only when SetService did not throw. FAIL records the failure and returns
            // from the test, so the catch below does not hide it.
            FAIL();
        } catch (const ERasError& e) {
            EXPECT_STREQ(e.what(), "TYQRas component was unable to detect\rRAS on your system.");
        }
    }
    FakePppd fake(home);
    TYQRas ras;
    ASSERT_EQ(ras.GetEntries(), (std::vector<std::string>{"isp", "office"}));
    ras.SetService("isp");
    try {
        ras.SetService("isp2");
        FAIL();
    } catch (const ERasError& e) {
        EXPECT_STREQ(e.what(), "Invalid service name");
    }
    // A refused name does not leave the earlier one in place: "isp" was set, "isp2" was rejected,
    // and the property is now empty.
    EXPECT_EQ(ras.Service(), "");
    // Adopting a connection that is up: no pppd, CONNECTED, and the property is locked.
    Sleeper up;
    // The first line is the process number, the second the interface. With both present and the
    // process alive the link counts as up; a file with the number alone stands for a dial still in
    // progress, as OtherDialInProgressAndTimeOut uses it.
    std::ofstream(fake.PidFile("isp")) << up.pid << "\nppp9\n";
    ras.SetService("isp");
    std::vector<Event> finished;
    // Set before Dial, since the adopted connection is reported by the time that call returns.
    ras.OnFinished = [&](TYQRas&, int s, int e, const std::string& t) { finished.push_back({s, e, t}); };
    EXPECT_EQ(ras.Dial(true), 0);
    EXPECT_EQ(fake.Calls(), 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].state, 8192);
    EXPECT_EQ(finished[0].text, "CONNECTED");
    EXPECT_EQ(finished[0].error, 0);
    EXPECT_TRUE(ras.Connected());
    try {
        ras.SetService("office");
        FAIL();
    } catch (const ERasError& e) {
        EXPECT_STREQ(e.what(), "This property can be set only before\restablishing the connection");
    }
    // An adopted connection is not ours to hang up without naming it.
    EXPECT_EQ(ras.HangUp("", false), kRasNoConnection);
    // Names must match exactly: neither the prefix "is" nor "ISP" finds "isp". "office" is in the
    // phone book but has no pid file, so it has no connection either.
    EXPECT_EQ(ras.ConnectionByName("isp"), up.pid);
    EXPECT_EQ(ras.ConnectionByName("is"), -1);
    EXPECT_EQ(ras.ConnectionByName("ISP"), -1);
    EXPECT_EQ(ras.ConnectionByName("office"), -1);
}

// Without pppd installed dial-up is unavailable: an empty phone book, and whatever needs it says so.
TEST(DialUp, WithoutPppdEveryOperationSaysSo) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"connect"});
    {
        TYQRas dialled;
        dialled.SetService("isp");
        dialled.Synchronous = true;
        ASSERT_EQ(dialled.Dial(true), 0);
    }
    ::setenv("NORVANE_PPPD", home.File("no-pppd-here").c_str(), 1);
    TYQRas ras;
    EXPECT_FALSE(ras.HasEntries());
    EXPECT_TRUE(ras.GetEntries().empty());
    const std::function<void()> calls[] = {
        [&] { ras.FindConnection(); },
        [&] { ras.ConnectionByName("isp"); },
        [&] { ras.Dial(true); },
        [&] { ras.HangUp("isp", false); },
        [&] { ras.HangUp(std::string(), true); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i]();
            // ADD_FAILURE lets the loop go on, so one operation that does not throw does not keep
            // the others from being checked.
            ADD_FAILURE() << "no exception";
        } catch (const EmsRASError& e) {
            // A missing pppd is reported as EmsRASError, the type a time-out also throws, while a
            // refused service name or a locked property throws ERasError.
            EXPECT_STREQ(e.what(), "Cannot load rasapi32.dll");
        }
    }
    EXPECT_EQ(fake.Calls(), 1);
}

TEST(DialUp, DialledConnectionIsHungUp) {
    TempHome home;
    FakePppd fake(home);
    fake.Script({"connect"});
    TYQRas ras;
    ras.SetService("office");
    std::vector<Event> progress, finished;
    ras.OnStatusChange = [&](TYQRas&, int s, int e, const std::string& t) { progress.push_back({s, e, t}); };
    ras.OnFinished = [&](TYQRas&, int s, int e, const std::string& t) { finished.push_back({s, e, t}); };
    EXPECT_EQ(ras.Dial(true), 0);
    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
    // is empty.
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].text, "Open port");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].state, 8192);
    const pid_t pid = ras.ConnectionByName("office");
    ASSERT_GT(pid, 0);
    // The handle of a dialled connection is the process number that the lookup by name also finds.
    EXPECT_EQ(ras.Handle(), pid);
    // An empty name means this object's own connection. It works here because this object dialled
    // it; for the adopted one in ServiceChecks the same empty name gives kRasNoConnection.
    EXPECT_EQ(ras.HangUp("", true), 0);
    EXPECT_FALSE(ras.Connected());
    EXPECT_EQ(ras.ConnectionByName("office"), -1);
    EXPECT_EQ(ras.HangUp("", true), kRasNoConnection);
}

TEST(DialUp, SecretsStayOffTheCommandLine) {
    TempHome home;
    FakePppd fake(home);
    // One exit status for each pass of the loop. Status 8 maps to 678 in the table of
    // TextsAndCodes, so both dials fail, and the clean-up is checked on the failing path.
    fake.Script({"8", "8"});
    // Holds a double quote, a space and a backslash, the characters that matter for quoting in
    // pppd's options file.
    const std::string password = "pa\"ss \\word";
    for (const bool remove : {false, true}) {
        TYQRas ras;
        ras.SetService("isp");
        ras.UserName = "bob";
        ras.Password = password;
        ras.RemovePassword = remove;
        ras.Synchronous = true;
        EXPECT_EQ(ras.Dial(true), kRasNoAnswer);
        // The number of calls so far is also the index of the latest one, so each pass reads its
        // own recording.
        const int call = fake.Calls();
        const std::string cmdline = fake.Recorded("cmdline", call);
        // Only the part before the space is searched for, so a password split into two arguments
        // at the space would be found too.
        EXPECT_EQ(cmdline.find("pa\"ss"), std::string::npos) << cmdline;
        EXPECT_NE(cmdline.find("call\nisp\nlinkname\nisp\nupdetach\nfile\n"), std::string::npos) << cmdline;
        // Inside the quotes the quote and the backslash each get a backslash in front and the
        // space stays as it is: pa"ss \word becomes pa\"ss \\word.
        EXPECT_EQ(fake.Recorded("options", call), "user \"bob\"\npassword \"pa\\\"ss \\\\word\"\n");
        EXPECT_EQ(fake.Recorded("mode", call), "600\n");
        // The recording has one argument per line. Adding 5 skips "file" and its line end, and
        // what follows up to the next line end is the path of the options file, which must be gone
        // once Dial has returned.
        const std::string options = cmdline.substr(cmdline.rfind("file\n") + 5);
        EXPECT_FALSE(std::filesystem::exists(options.substr(0, options.find('\n')))) << "options file left behind";
        const std::string saved = home.File("dialup-isp.params");
        struct stat st {};
        ASSERT_EQ(::stat(saved.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The saved parameters hold the password as typed, without the escaping of the options
        // file. RemovePassword keeps the line but empties its value.
        EXPECT_EQ(Slurp(saved), remove ? "User=bob\nPassword=\n" : "User=bob\nPassword=" + password + "\n");
    }
}

TEST(DialUp, OtherDialInProgressAndTimeOut) {
    TempHome home;
    FakePppd fake(home);
    {
        Sleeper dialling;
        // No interface line follows the number, so another program's dial counts as still under
        // way, and Dial refuses without starting pppd.
        std::ofstream(fake.PidFile("isp")) << dialling.pid << "\n";
        TYQRas ras;
        ras.SetService("isp");
        ras.Synchronous = true;
        EXPECT_EQ(ras.Dial(true), kRasAlreadyDialling);
        EXPECT_EQ(fake.Calls(), 0);
    }
    // The sleeper's end does not delete the file, so it is removed here to let the second half
    // start with no trace of another dial.
    std::filesystem::remove(fake.PidFile("isp"));
    fake.Script({"hang"});
    TYQRas ras;
    ras.SetService("isp");
    ras.TimeOut = 1;
    std::vector<Event> finished;
    ras.OnFinished = [&](TYQRas&, int s, int e, const std::string& t) { finished.push_back({s, e, t}); };
    try {
        ras.Dial(true);
        FAIL();
    } catch (const EmsRASError& e) {
        EXPECT_STREQ(e.what(), "Operation timed out");
    }
    // The finish event is delivered exactly once even though Dial leaves by an exception, and the
    // object is no longer dialling afterwards.
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_FALSE(ras.Dialling());
}

TEST(DialUp, StalePidFileIsNoConnection) {
    TempHome home;
    FakePppd fake(home);
    // Written before the process it names started: that number was reused, the pppd is long gone.
    Sleeper reused;
    std::ofstream(fake.PidFile("isp")) << reused.pid << "\nppp9\n";
    // Five minutes back puts the file's time well before the sleeper's start, the sign that the
    // number in it belonged to an earlier process.
    const auto old = std::filesystem::last_write_time(fake.PidFile("isp")) - std::chrono::minutes(5);
    std::filesystem::last_write_time(fake.PidFile("isp"), old);
    TYQRas ras;
    EXPECT_EQ(ras.ConnectionByName("isp"), -1);
    EXPECT_EQ(ras.HangUp("isp", false), kRasNoConnection);
    EXPECT_EQ(::kill(reused.pid, 0), 0) << "an unrelated process was signalled";
}

// Two real pppd joined by a pty (the answering one is the dialled entry's pty command) inside a network
// namespace of this test. Needs root, /dev/ppp and pppd; skipped otherwise.
TEST(DialUp, RealPppdPair) {
    // GTEST_SKIP returns from the test, so these checks stand before anything is created that
    // would need removing.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (!std::filesystem::exists("/dev/ppp")) GTEST_SKIP() << "no /dev/ppp (the ppp_generic module is not loaded)";
    if (!std::filesystem::exists("/usr/sbin/pppd")) GTEST_SKIP() << "pppd is not installed";
    if (std::system("command -v ip >/dev/null 2>&1") != 0) GTEST_SKIP() << "ip is not installed";
    TempHome home;
    // The process number in both names keeps test runs at the same time from sharing a namespace
    // or a peers file.
    const std::string id = std::to_string(::getpid());
    const std::string ns = "nvppp" + id, entry = "nvtest-" + id;
    if (std::system(("ip netns add " + ns).c_str()) != 0) GTEST_SKIP() << "cannot create a network namespace";
    const std::string wrapper = home.File("pppd-in-ns");
    // exec replaces the shell, so it does not stay as a parent between the test and pppd, and "$@"
    // passes each argument on unsplit. The temporary stream closes at the end of the statement,
    // before the script is run.
    std::ofstream(wrapper) << "#!/bin/sh\nexec ip netns exec " << ns << " /usr/sbin/pppd \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    // pppd reads its peers from /etc/ppp/peers only.
    const std::string peer = "/etc/ppp/peers/" + entry;
    std::filesystem::create_directories("/etc/ppp/peers");
    // The two ends give the same address pair in opposite order, since pppd takes its local
    // address first.
    std::ofstream(peer) << "pty \"/usr/sbin/pppd notty nodetach noauth local nodeflate nobsdcomp "
                           "10.251.0.2:10.251.0.1\"\n"
                           "noauth local nodeflate nobsdcomp nodefaultroute 10.251.0.1:10.251.0.2\n";
    ::unsetenv("NORVANE_PPP_PEERS");
    ::unsetenv("NORVANE_PPP_RUN");
    ::setenv("NORVANE_PPPD", wrapper.c_str(), 1);
    {
        TYQRas ras;
        ras.SetService(entry);
        ras.TimeOut = 30;
        ras.Synchronous = true;
        EXPECT_EQ(ras.Dial(true), 0);
        // A second object that did not dial must find the link through its service name alone.
        TYQRas other;
        other.SetService(entry);
        EXPECT_TRUE(other.FindConnection());
        const pid_t pid = ras.ConnectionByName(entry);
        EXPECT_GT(pid, 0);
        EXPECT_EQ(ras.HangUp(std::string(), true), 0);
        EXPECT_EQ(ras.ConnectionByName(entry), -1);
    }
    ::unsetenv("NORVANE_PPPD");
    std::filesystem::remove(peer);
    // xargs -r runs no kill when the namespace holds no process. The commands are joined by
    // semicolons, so the status checked is that of the last one, the deletion.
    if (std::system(("ip netns pids " + ns + " | xargs -r kill; ip netns del " + ns).c_str()) != 0)
        ADD_FAILURE() << "the namespace " << ns << " was not removed";
}

TEST(DialUp, PidFiles) {
    const struct {
        const char* text;
        bool ok;
        pid_t pid;
        const char* interface;
    } cases[] = {
        {"1234\nppp0\n", true, 1234, "ppp0"}, {"1234\n", true, 1234, ""},   {"1234", true, 1234, ""},
        {" 77 \r\nppp12\r\n", true, 77, "ppp12"}, {"x99\n", false, -1, ""}, {"0\nppp0\n", false, -1, ""},
        {"-5\n", false, -1, ""},  {"99999999999\n", false, -1, ""},  {"12\n../etc\n", true, 12, ""},
        {"", false, -1, ""},
    };
    for (const auto& c : cases) {
        // Both start with values no case expects, so the checks show that they are written on
        // failure too: the number becomes -1 and the interface empty.
        pid_t pid = 0;
        std::string interface = "x";
        EXPECT_EQ(ParsePppPidFile(c.text, pid, interface), c.ok) << c.text;
        EXPECT_EQ(pid, c.pid) << c.text;
        EXPECT_EQ(interface, c.interface) << c.text;
    }
}

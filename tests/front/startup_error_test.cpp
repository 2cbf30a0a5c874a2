// The start-up error policy and the checks that use it: exit codes per /errorhandler= mode, the quit
// countdown, service mode.
#include <gtest/gtest.h>

#include "core/settings/start_switches.h"
#include "front/startup_error.h"
#include "front/startup_status.h"
#include "platform/icmp.h"
#include "tests/front/front_fixture.h"

namespace nv::testing {
namespace {

struct Exited {
    int code;
};

class StartupError : public FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        TStartupErrorHooks h;
        h.KeyPressed = [this] { return keyAt >= 0 && ++steps > keyAt; };
        h.Sleep = [this](int ms) { slept += ms; };
        h.Exit = [](int code) { throw Exited{code}; };
        oldHooks = SetStartupErrorHooks(h);
        TStartupProbes p;
        p.SocketsAvailable = [this] { return sockets; };
        p.IcmpStatus = [this] { return icmp; };
        p.InternetConnected = [this] { return internet; };
        p.PagingLibraryLoads = [this] { return paging; };
        p.PagingPorts = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
        oldProbes = SetStartupProbes(p);
        SetDebugForm(&status);
    }
    void TearDown() override {
        SetDebugForm(nullptr);
        SetStartupErrorHooks(oldHooks);
        SetStartupProbes(oldProbes);
        FrontTest::TearDown();
    }
    // Runs the start-up checks as the program does after loading the list files; the exit code, or -1
    // when start-up went on.
    int RunChecks() {
        try {
            RunStartupChecks();
        } catch (const Exited& e) {
            return e.code;
        }
        return -1;
    }
    void Switches(const std::vector<std::string>& args) {
        TSettings s = *Settings();
        ApplyStartSwitches(args, s);
        PublishSettings(s);
    }

    TStartupErrorHooks oldHooks;
    TStartupProbes oldProbes;
    TDebugForm status{false};
    int keyAt = -1;  // a key arrives at this countdown step (-1 never)
    int steps = 0;
    int slept = 0;
    bool sockets = true;
    int icmp = 0;
    bool internet = true;
    bool paging = true;
};

TEST_F(StartupError, EachCheckQuitsWithItsCodeUnderQuit) {
    const struct {
        const char* name;
        bool sockets;
        int icmp;
        bool internet;
        bool paging;
        int code;
        const char* message;
    } cases[] = {
        {"sockets", false, 0, true, true, 1, "Cannot init WinSock! Make sure you have TCP/IP protocol installed"},
        {"no icmp", true, 4, true, true, 2,
         "Error: Cannot load ICMP.DLL!\r\nPart of the program's functionality will be unavailable"},
        {"icmp without ttl", true, 3, true, true, 2,
         "Warning: Not found ICMP.DLL!\r\nPart of the program's functionality will be unavailable"},
        {"icmp ttl", true, 1, true, true, 2, "Warning: Sorry, this version of Norvane doesn't support Winsock TTL"},
        {"internet", true, 0, false, true, 3, "Warning: Internet connection not detected"},
        {"paging", true, 0, true, false, 4, "Error: Cannot load POWERP32.DLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sockets = c.sockets, icmp = c.icmp, internet = c.internet, paging = c.paging;
        Switches({"/errorhandler=quit"});
        status.Lines.clear();
        slept = 0;
        EXPECT_EQ(RunChecks(), c.code);
        // Twenty seconds counted down, one line rewritten each second.
        EXPECT_EQ(slept, 20000);
        ASSERT_GE(status.Lines.size(), 3u);
        EXPECT_EQ(status.Lines[status.Lines.size() - 2],
                  "Error occured during startup and option \"Quit if any error occurs\" is set");
        EXPECT_EQ(status.Lines.back(), "Press any key or program will be closed in 1 sec .. ");
        // Under the default mode the same check shows its message and start-up goes on.
        prompt.asked.clear();
        Switches({"/errorhandler=default"});
        EXPECT_EQ(RunChecks(), -1);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, c.message);
        // Ignore: nothing shown, start-up goes on.
        prompt.asked.clear();
        Switches({"/errorhandler=ignore"});
        EXPECT_EQ(RunChecks(), -1);
        EXPECT_TRUE(prompt.asked.empty());
    }
}

TEST_F(StartupError, AKeyDuringTheCountdownLetsStartupGoOn) {
    Edit([](TSettings& s) { s.Environ.ErrorHandlerMode = 2; });
    keyAt = 5;
    HandleStartupError("Warning: Internet connection not detected", 3);  // returns: no exit
    EXPECT_EQ(slept, 5000);
    EXPECT_EQ(status.Lines.back(), "Press any key or program will be closed in 15 sec .. ");
}

// A key pressed in the status window ends the countdown as one on the terminal does; the window redraws
// at every line.
TEST_F(StartupError, AKeyInTheStatusWindowLetsStartupGoOn) {
    Edit([](TSettings& s) { s.Environ.ErrorHandlerMode = 2; });
    int redraws = 0;
    status.OnChanged = [&] {
        // The window is painted and its keys delivered at each change; the third line of the countdown
        // meets a key.
        if (++redraws == 6) status.NoteKeyPress();
    };
    HandleStartupError("Warning: Internet connection not detected", 3);  // returns: no exit
    EXPECT_EQ(slept, 2000);
    EXPECT_EQ(status.Lines.back(), "Press any key or program will be closed in 18 sec .. ");
    EXPECT_FALSE(status.TakeKeyPress()) << "the key is taken once";
    status.OnChanged = nullptr;
}

TEST_F(StartupError, ServiceModeWritesTheEventAndQuitsAtOnce) {
    ServiceMode = true;
    Edit([](TSettings& s) { s.Environ.ErrorHandlerMode = 2; });
    try {
        HandleStartupError("Error: Cannot load POWERP32.DLL", 4);
        FAIL() << "no exit";
    } catch (const Exited& e) {
        EXPECT_EQ(e.code, 4);
    }
    EXPECT_EQ(slept, 0);
    ASSERT_EQ(events.records.size(), 1u);
    EXPECT_EQ(events.records[0].text, "Error: Cannot load POWERP32.DLL");
    EXPECT_EQ(events.records[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events.records[0].eventId, 1002u);
    EXPECT_EQ(events.records[0].source, "NorvanService");
    // Modes 0 and 1 write the event and go on; a service never shows a box.
    for (int mode : {0, 1, 5}) {
        Edit([mode](TSettings& s) { s.Environ.ErrorHandlerMode = mode; });
        HandleStartupError("Warning: Internet connection not detected", 3);
    }
    EXPECT_EQ(events.records.size(), 4u);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST_F(StartupError, ServiceModeSkipsTheInternetAndPagingChecks) {
    ServiceMode = true;
    internet = false;
    paging = false;
    Edit([](TSettings& s) { s.Environ.ErrorHandlerMode = 2; });
    EXPECT_EQ(RunChecks(), -1);
    icmp = 4;
    EXPECT_EQ(RunChecks(), 2);
}

// Without ICMP rights the message says what to change after its fixed text; a reason that is not known
// leaves the fixed text alone.
TEST_F(StartupError, NoIcmpSocketNamesTheReasonAfterTheFixedText) {
    const std::string fixed = "Error: Cannot load ICMP.DLL!\r\nPart of the program's functionality will be unavailable";
    icmp = 4;
    Switches({"/errorhandler=default"});
    for (const std::string& reason : {std::string(kNoIcmpSocketText), std::string()}) {
        SCOPED_TRACE(reason);
        TStartupProbes p = StartupProbes();
        p.IcmpReason = [reason] { return reason; };
        SetStartupProbes(p);
        prompt.asked.clear();
        EXPECT_EQ(RunChecks(), -1);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].text, reason.empty() ? fixed : fixed + "\r\n" + reason);
    }
}

TEST_F(StartupError, StatusLinesNameTheIcmpStatus) {
    icmp = 3;
    Edit([](TSettings& s) { s.Environ.ErrorHandlerMode = 1; });
    RunChecks();
    bool found = false;
    for (const auto& l : status.Lines)
        if (l.find("] ICMP status ..use Winsock without TTL") != std::string::npos && l[0] == '[') found = true;
    EXPECT_TRUE(found);
}

TEST(DefaultRoute, ReadsTheRoutingTables) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string v4Default = header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string v4Local = header + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const std::string v4Down = header + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string zeros(32, '0');
    const std::string v6Default = zeros + " 00 " + zeros + " 00 fe800000000000000000000000000001 00000400 00000001 "
                                                          "00000000 00000003     eth0\n";
    const std::string v6Reject = zeros + " 00 " + zeros + " 00 " + zeros +
                                 " ffffffff 00000001 00000000 00200200       lo\n";
    EXPECT_TRUE(HasDefaultRoute(v4Default, ""));
    EXPECT_FALSE(HasDefaultRoute(v4Local, ""));
    EXPECT_FALSE(HasDefaultRoute(v4Down, ""));
    EXPECT_TRUE(HasDefaultRoute(v4Local, v6Default));
    EXPECT_FALSE(HasDefaultRoute(header, v6Reject));
}

}  // namespace
}  // namespace nv::testing

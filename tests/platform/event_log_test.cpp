#include "platform/event_log.h"

#include <syslog.h>
#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

#include "datagram_receiver.h"
#include "support/temp_home.h"
#include "support/run_tool.h"
#include "support/python_oracle.h"

namespace nv {
namespace {

std::string Pid() { return std::to_string(::getpid()); }

TEST(EventLog, PriorityFollowsTheEventType) {
    struct Case {
        uint16_t type;
        int priority;
    } cases[] = {{EVENTLOG_ERROR_TYPE, LOG_ERR},         {EVENTLOG_WARNING_TYPE, LOG_WARNING},
                 {EVENTLOG_INFORMATION_TYPE, LOG_INFO},  {EVENTLOG_AUDIT_SUCCESS, LOG_INFO},
                 {EVENTLOG_AUDIT_FAILURE, LOG_NOTICE},   {EVENTLOG_SUCCESS, LOG_INFO},
                 {99, LOG_INFO}};
    for (const Case& c : cases) EXPECT_EQ(EventPriority(c.type), c.priority) << c.type;
}

TEST(EventLog, WhichNamesMeanThisComputer) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string h = host;
    std::string upper = h;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& local : {std::string(), std::string("."), std::string("localhost"), std::string("LOCALHOST"),
                                     h, upper, "\\\\" + h})
        EXPECT_TRUE(IsThisComputer(local)) << local;
    for (const char* other : {"127.0.0.1", "::1", "otherbox", "\\\\otherbox", "otherbox.example.org"})
        EXPECT_FALSE(IsThisComputer(other)) << other;
}

// An event for another computer arrives there as one syslog line with the event's severity.
TEST(EventLog, AnotherComputerGetsASyslogLineOverUdp) {
    test::DatagramReceiver receiver;
    SystemEventLogOptions options;
    options.identifier = "norvan";
    options.remotePort = receiver.port();
    SystemEventLog log(options);

    struct Case {
        uint16_t type;
        int pri;  // user facility (1) * 8 + severity
    } cases[] = {{EVENTLOG_ERROR_TYPE, 11}, {EVENTLOG_WARNING_TYPE, 12}, {EVENTLOG_INFORMATION_TYPE, 14}};
    for (const Case& c : cases) {
        EventRecord r;
        r.computer = "\\\\127.0.0.1";
        r.source = "NorvanService";
        r.type = c.type;
        r.text = "Disk C: 3% free";
        log.Write(r);
        const std::string line = receiver.Receive();
        const std::regex form("<" + std::to_string(c.pri) +
                              R"(>[A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] \S+ norvan\[)" + Pid() +
                              R"(\]: Disk C: 3% free)");
        EXPECT_TRUE(std::regex_match(line, form)) << line;
    }
}

TEST(EventLog, ARefusedSendIsAnError) {
    // The broadcast address is refused to a socket that did not ask for broadcasts.
    SystemEventLog log;
    EventRecord r;
    r.computer = "255.255.255.255";
    EXPECT_THROW(log.Write(r), EEventLogError);
}

// Without the journal the event goes to the local syslog socket.
TEST(EventLog, LocalSyslogWhereThereIsNoJournal) {
    nvtest::TempHome dir;
    test::DatagramReceiver receiver(dir.Path() + "/log");
    SystemEventLogOptions options;
    options.identifier = "norvan";
    options.useJournal = false;
    options.syslogSocket = dir.Path() + "/log";
    SystemEventLog log(options);
    EventRecord r;
    r.type = EVENTLOG_WARNING_TYPE;
    r.text = "Error: Cannot load schedules\r\nbad record";
    log.Write(r);
    const std::string line = receiver.Receive();
    const std::regex form(R"(<12>[A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d norvan\[)" + Pid() +
                          R"(\]: Error: Cannot load schedules\r\nbad record)");
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    options.syslogSocket = dir.Path() + "/none";
    EXPECT_THROW(SystemEventLog(options).Write(r), EEventLogError);
}

bool JournalReadable() {
    return ::access("/run/systemd/journal/socket", W_OK) == 0 &&
           std::system("journalctl -n 0 -q >/dev/null 2>&1") == 0;
}

TEST(EventLog, JournalEntryCarriesTheEventIdAndPriority) {
    if (!JournalReadable()) GTEST_SKIP() << "no journald socket or journalctl here; the journal path is not checked";
    const std::string source = "nvtest-" + Pid() + "-" + std::to_string(::time(nullptr));
    SystemEventLog log({"norvan", true, "/dev/log", 514});
    EventRecord r;
    r.source = source;
    r.type = EVENTLOG_ERROR_TYPE;
    r.text = "Error: Cannot load OXA list";
    log.Write(r);
    std::string json;
    for (int i = 0; i < 50 && json.empty(); ++i) {
        json = nvtest::RunTool("journalctl -o json --no-pager EVENT_SOURCE=" + source + " 2>/dev/null");
        if (json.empty()) ::usleep(100000);
    }
    ASSERT_FALSE(json.empty()) << "the entry did not show up in the journal";
    const std::string fields = test::RunPython(
        "import json,sys\nr=json.loads(sys.stdin.readline())\n"
        "print(r['EVENT_ID'], r['PRIORITY'], r['SYSLOG_IDENTIFIER'], r['MESSAGE'], sep='|')\n",
        json);
    EXPECT_EQ(fields, "1002|3|norvan|Error: Cannot load OXA list\n");
}

}  // namespace
}  // namespace nv

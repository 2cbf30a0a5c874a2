#include "platform/event_log.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "core/base/atomic_file.h"
#include "tests/platform/datagram_receiver.h"
#include "tests/support/temp_home.h"
#include "tests/support/run_tool.h"
#include "tests/support/run_tool.h"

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
    r.text = "Error: Cannot load schedules\r\nbad record\rat 12";
    log.Write(r);
    const std::string line = receiver.Receive();
    // The text's line breaks (CR LF, or a lone CR) arrive as LF: read on a terminal, no reason is written
    // back over the start of its line.
    const std::regex form(R"(<12>[A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d norvan\[)" + Pid() +
                          R"(\]: Error: Cannot load schedules\nbad record\nat 12)");
    EXPECT_TRUE(std::regex_match(line, form)) << line;

    options.syslogSocket = dir.Path() + "/none";
    EXPECT_THROW(SystemEventLog(options).Write(r), EEventLogError);
}

// Without a journal or a syslog socket the events go to standard error: one line says so (and why),
// then every event is printed plainly, the reason not repeated on each.
TEST(EventLog, WithoutASystemLogEventsArePrintedPlainlyAfterOneNotice) {
    nvtest::TempHome dir;
    SystemEventLogOptions options;
    options.useJournal = false;
    options.syslogSocket = dir.Path() + "/none";
    SystemEventLog log(options);
    testing::internal::CaptureStderr();
    for (const char* text : {"Service started", "Cannot load TestList from file \"a.nvl\"\rCannot open file",
                             "Service stopped"}) {
        EventRecord r;
        r.source = "NorvanService";
        r.text = text;
        try {
            log.Write(r);
        } catch (const EEventLogError& e) {
            WriteEventToStandardError(r, e.what());
        }
    }
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "No system log is reachable (No such file or directory): events are printed here.\n"
              "NorvanService: Service started\n"
              "NorvanService: Cannot load TestList from file \"a.nvl\"\nCannot open file\n"
              "NorvanService: Service stopped\n");
}

bool SystemJournalRuns() {
    return ::access("/run/systemd/journal/socket", W_OK) == 0 &&
           std::system("journalctl -n 0 -q >/dev/null 2>&1") == 0;
}

// Writes the event and returns what journalctl shows for its source, as JSON.
std::string WriteAndRead(const EventRecord& r) {
    SystemEventLog({"norvan", true, "/dev/log", 514}).Write(r);
    std::string json;
    for (int i = 0; i < 50 && json.empty(); ++i) {
        json = nvtest::RunTool("journalctl -o json --no-pager EVENT_SOURCE=" + r.source + " 2>/dev/null");
        if (json.empty()) ::usleep(100000);
    }
    return json;
}

// Where no journal runs (containers), a child process gets a journald of its own: a private mount
// namespace with fresh /run and journal folders, so nothing of the host's is touched. Needs root.
bool WriteAndReadInPrivateJournal(const EventRecord& r, const std::string& outFile) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0)
            ::_exit(2);
        if (::access("/var/log/journal", F_OK) == 0 && ::mount("tmpfs", "/var/log/journal", "tmpfs", 0, nullptr) != 0)
            ::_exit(2);
        std::filesystem::create_directories("/run/systemd/journal");
        std::filesystem::create_directories("/run/log/journal");
        const pid_t journald = ::fork();
        if (journald == 0) {
            ::execl("/lib/systemd/systemd-journald", "systemd-journald", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && ::access("/run/systemd/journal/socket", W_OK) != 0; ++i) ::usleep(50000);
        int rc = 3;
        try {
            std::ofstream(outFile) << WriteAndRead(r);
            rc = 0;
        } catch (...) {
        }
        ::kill(journald, SIGTERM);
        ::waitpid(journald, nullptr, 0);
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(EventLog, JournalEntryCarriesTheEventIdAndPriority) {
    nvtest::TempHome home;
    EventRecord r;
    r.source = "nvtest-" + Pid() + "-" + std::to_string(::time(nullptr));
    r.type = EVENTLOG_ERROR_TYPE;
    r.text = "Error: Cannot load OXA list\r\nline two\rline three";
    std::string json;
    if (SystemJournalRuns()) {
        json = WriteAndRead(r);
    } else {
        if (::geteuid() != 0 || ::access("/lib/systemd/systemd-journald", X_OK) != 0)
            GTEST_SKIP() << "no journal runs here and a private one needs root and systemd-journald";
        ASSERT_TRUE(WriteAndReadInPrivateJournal(r, home.File("journal.json"))) << "private journald failed";
        json = ReadWholeFile(home.File("journal.json"));
    }
    ASSERT_FALSE(json.empty()) << "the entry did not show up in the journal";
    const std::string fields = nvtest::RunPython(
        "import json,sys\nr=json.loads(sys.stdin.readline())\n"
        "m=r['MESSAGE']\n"  // journalctl shows a text with control characters as its bytes
        "m=bytes(m).decode() if isinstance(m, list) else m\n"
        "print(repr((r['EVENT_ID'], r['PRIORITY'], r['SYSLOG_IDENTIFIER'], r['EVENT_TYPE'], m)))\n",
        {}, json);
    // journalctl prints the message as it is: its line breaks are LF, none a CR.
    EXPECT_EQ(fields, "('1002', '3', 'norvan', '1', 'Error: Cannot load OXA list\\nline two\\nline three')");
}

}  // namespace
}  // namespace nv

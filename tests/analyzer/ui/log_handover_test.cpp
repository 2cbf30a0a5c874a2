// The receiving side of the log hand-over: which messages a window accepts, a window receiving a real
// message-bus packet, and the real tessaly started with -nvh: receiving one from a test sender.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <thread>

#include "analyzer/ui/log_form.h"
#include "analyzer/ui/log_handover.h"
#include "core/base/ini_file.h"
#include "platform/msgbus.h"
#include "tests/analyzer/analyzer_fixture.h"
#include "tests/support/qt_app.h"
#include "tests/analyzer/ui/test_list_view.h"

using namespace nv;
using namespace nv::tessaly;
using nvtest::At;

namespace {

// The sender is a parameter of its own, so a test can claim to be any window: 1234 where the
// hand-over should be taken, 99 where it should be refused.
std::string Body(uint64_t sender, const LogHandoverRecord& record) {
    return EncodeCopyData({sender, 0, EncodeLogHandoverRecord(record)});
}

// Two entries with different test names, so that selecting one of them can be told from selecting
// the other.
const std::vector<nvtest::TLogEntry> kLog = {{At(2026, 3, 2, 10, 0, 5), "gateway", "Ok", "15 ms", "Ping", ""},
                                             {At(2026, 3, 2, 10, 0, 6), "mail", "Ok", "40 ms", "SMTP", ""}};

TEST(LogHandover, OnlyTheHandleOfTheCommandLineWithAWholeRecord) {
    const LogHandoverRecord r{"/var/log/a.txt", "gateway", "Ping"};
    LogHandoverRecord got;
    EXPECT_TRUE(AcceptHandover(1234, kMsgCopyData, Body(1234, r), got));
    EXPECT_EQ(got.logFile, r.logFile);
    EXPECT_EQ(got.testName, "gateway");
    // Starting from the accepted call above, the cases break one condition at a time. With handle
    // 0 the sender in the packet is 0 as well, so equality alone is not enough. The lengths 513
    // and 515 lie on either side of 514, so a record is neither padded nor cut to fit.
    struct TCase {
        const char* what;
        int handle;
        uint32_t id;
        std::string body;
    } cases[] = {
        {"another sender", 1234, kMsgCopyData, Body(99, r)},
        {"no handle given", 0, kMsgCopyData, Body(0, r)},
        {"513 bytes", 1234, kMsgCopyData, EncodeCopyData({1234, 0, std::string(513, 'x')})},
        {"515 bytes", 1234, kMsgCopyData, EncodeCopyData({1234, 0, std::string(515, 'x')})},
        {"another message", 1234, kMsgCopyData + 1, Body(1234, r)},
        {"a cut head", 1234, kMsgCopyData, "12345"},
    };
    for (const auto& c : cases) EXPECT_FALSE(AcceptHandover(c.handle, c.id, c.body, got)) << c.what;
    // A length byte above its field reads as the field: the name is cut to 128 bytes.
    std::string data = EncodeLogHandoverRecord(r);
    // Byte 256 is the length byte of the test name, 7 for "gateway" until now. It has to be read
    // as unsigned: as a signed char the 200 would be -56 and not exceed the field at all.
    data[256] = static_cast<char>(200);
    ASSERT_TRUE(AcceptHandover(7, kMsgCopyData, EncodeCopyData({7, 0, data}), got));
    EXPECT_EQ(got.testName.size(), 128u);
}

class HandoverWindowTest : public nvtest::AnalyzerFixture {
protected:
    // Widgets need the application object, so it is requested before anything else is set up.
    void SetUp() override {
        nvtest::QtApp();
        AnalyzerFixture::SetUp();
    }
    // A member, so it is built before SetUp runs, and anew for each test: LoadedFiles starts empty
    // every time.
    TAnalyzerSession session{LogStorage()};
};

TEST_F(HandoverWindowTest, AWindowTakesAHandOverFromItsSenderOnly) {
    const std::string log = Write("a.txt", nvtest::TextLogOf(kLog));
    TLogForm form(session);
    form.show();
    // Receiver and sender get the same folder list, which keeps the sockets inside the test's home
    // and away from windows running on the machine.
    const std::vector<std::string> folders{home.File("")};
    THandoverReceiver receiver(form, 1234, folders);
    ASSERT_TRUE(receiver.Listening());
    EXPECT_EQ(MsgBusReceivers("Quillet-", folders), std::vector<std::string>{HandoverReceiverName()});
    int64_t result = 0;
    EXPECT_FALSE(MsgBusSendForResult(HandoverReceiverName(), kMsgCopyData, Body(99, {log, "mail", "SMTP"}), result, folders));
    ASSERT_TRUE(MsgBusSendForResult(HandoverReceiverName(), kMsgCopyData, Body(1234, {log, "mail", "SMTP"}), result, folders));
    EXPECT_EQ(result, kCopyDataAccepted);
    // The accepted result does not mean the log is loaded yet; that needs the event loop. The 100
    // passes are a limit, so a lost hand-over fails the next check instead of hanging.
    for (int i = 0; i < 100 && session.LoadedFiles.empty(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Exactly one file: the refused message from 99 named the same log and must not have left a
    // second entry.
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{log});
    ASSERT_TRUE(form.ListView1->currentIndex().isValid());
    EXPECT_EQ(nvtest::CurrentText(form.ListView1, 0), "mail");

    // The log loaded already: only the test is selected, nothing is loaded again.
    form.AppendFile(Write("b.txt", nvtest::TextLogOf({{At(2026, 3, 3, 9, 0, 0), "dns", "Ok", "3 ms", "DNS", ""}})));
    ASSERT_EQ(session.LoadedFiles.size(), 2u);
    // Called directly, without the bus. The log is one of two loaded by now, and the test differs
    // from the "mail" selected earlier.
    form.ReceiveHandover(log, "gateway", "Ping");
    EXPECT_EQ(session.LoadedFiles.size(), 2u);
    EXPECT_EQ(nvtest::CurrentText(form.ListView1, 0), "gateway");

    THandoverReceiver none(form, 0, folders);
    EXPECT_FALSE(none.Listening());
}

TEST_F(HandoverWindowTest, AHandOverDuringARebuildWaitsForItsEnd) {
    std::vector<nvtest::TLogEntry> entries;
    // Names run from t100 to t139, so no row here is called "mail" and a later selection of that
    // name can only come from the other log.
    for (int i = 0; i < 40; ++i) entries.push_back({At(2026, 3, 2, 10, i, 0), "t" + std::to_string(100 + i), "Ok", "5 ms", "Ping", ""});
    const std::string many = Write("many.txt", nvtest::TextLogOf(entries));
    const std::string other = Write("other.txt", nvtest::TextLogOf(kLog));
    TLogForm form(session);
    form.show();
    form.LoadFile(many, true);
    // The hand-over arrives while the rebuild after a filter change lets the window work.
    bool sent = false;
    std::vector<std::string> loadedDuringRebuild;
    QTimer probe;
    // Interval 0 fires on each pass of the event loop, so the probe gets its turn whenever the
    // rebuild processes events.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!session.Busy) return;
        if (!sent) {
            // Set before the call, so a tick arriving while ReceiveHandover runs cannot send a
            // second time.
            sent = true;
            form.ReceiveHandover(other, "mail", "SMTP");
        }
        // Overwritten on each busy tick: the last one counts, so a log swapped late in the rebuild
        // would show too.
        loadedDuringRebuild = session.LoadedFiles;
    });
    probe.start();
    form.ApplyFilterChoice(true, At(2026, 3, 2), At(2026, 3, 3));
    probe.stop();
    ASSERT_TRUE(sent);
    EXPECT_EQ(loadedDuringRebuild, std::vector<std::string>{many});
    // The 40 entries and one row more: the rebuild finished on the old log, undisturbed by the
    // waiting hand-over.
    EXPECT_EQ(nvtest::ViewRows(form.ListView1), 41);
    // Afterwards it is taken.
    for (int i = 0; i < 250 && session.LoadedFiles != std::vector<std::string>{other}; ++i) {
        // processEvents returns at once when nothing is pending; the sleep stretches the 250
        // rounds to about 5 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QApplication::processEvents();
    }
    EXPECT_EQ(session.LoadedFiles, std::vector<std::string>{other});
    ASSERT_TRUE(form.ListView1->currentIndex().isValid());
    EXPECT_EQ(nvtest::CurrentText(form.ListView1, 0), "mail");
}

// The real program, started as the monitor starts it.
TEST(TessalyHandoverProgram, StartsWithATestAndAcceptsItsSendersHandOver) {
    nvtest::TempHome home;
    const std::string first = home.File("first.txt"), second = home.File("second.txt");
    nv::WriteFileAtomic(first, nvtest::TextLogOf(kLog));
    nv::WriteFileAtomic(second, nvtest::TextLogOf({{At(2026, 3, 3, 9, 0, 0), "dns", "Ok", "3 ms", "DNS", ""}}));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // If exec fails, _exit leaves without running the exit handlers copied from the test process,
    // and the sends below fail for want of a receiver.
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(NV_TESSALY_PROGRAM, "tessaly", "-nvh:1234", first.c_str(), "gateway", "Ping", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Whatever fails below, the program does not outlive the test (it would hold the test's output open).
    struct TStopChild {
        pid_t pid;
        ~TStopChild() {
            // Once the child has been reaped below, kill fails and there is nothing to wait for.
            // Otherwise SIGKILL cannot be ignored, so the blocking wait ends.
            if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } stopChild{pid};
    const std::vector<std::string> folders{home.File("")};
    const std::string name = "Quillet-" + std::to_string(pid);
    // The receiver's socket is listed as soon as it is bound and answers once it listens: on a busy
    // machine the messages below would otherwise be refused for want of a listener.
    const auto listening = [&] {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = folders[0] + "/" + name + ".sock";
        // One byte must stay free for the terminating zero: copy does not write one, it comes from
        // the zeroed addr.
        if (path.size() >= sizeof addr.sun_path) return false;
        path.copy(addr.sun_path, path.size());
        // The type has to match the receiver's socket, or connect fails even though it is
        // listening.
        const int s = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (s >= 0) ::close(s);
        return ok;
    };
    // Up to 200 tries 50 ms apart, so about 10 seconds for the program to start.
    for (int i = 0; i < 200 && !listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MsgBusReceivers("Quillet-", folders), std::vector<std::string>{name});
    int64_t result = 0;
    EXPECT_FALSE(MsgBusSendForResult(name, kMsgCopyData, Body(99, {second, "dns", "DNS"}), result, folders));
    // The right sender with a record one byte short. The next send still succeeds, so refusals do
    // not stop the receiver.
    EXPECT_FALSE(MsgBusSendForResult(name, kMsgCopyData, EncodeCopyData({1234, 0, std::string(513, '\0')}), result, folders));
    ASSERT_TRUE(MsgBusSendForResult(name, kMsgCopyData, Body(1234, {second, "dns", "DNS"}), result, folders));
    EXPECT_EQ(result, kCopyDataAccepted);
    // Acceptance is answered before the log is necessarily loaded; the pause lets the program
    // finish that before it is told to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A program killed by the signal itself would fail here: it has to catch SIGTERM and leave
    // with code 0.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The handed log replaced the first one.
    EXPECT_EQ(nv::TIniFile(home.File("tessaly.ini")).ReadString("LogViewer", "LatestLog", ""), second);
}

}  // namespace

// Save in the options dialog of the running monitor opens, moves and closes the remote control as the
// RCI page says, seen by a real client (python's socket) connecting or being refused; a port held by
// the test gives "Cannot activate RCI. Probably port #<n> is in use.".
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "front/main_form/main_form_rci_host.h"
#include "front/rci/rci_server.h"
#include "front/ui/main_menu.h"
#include "front/ui/main_window.h"
#include "tests/front/startup/norvan_run.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/qt_app.h"

namespace {

using nvtest::Note;

// A TCP socket listening on 127.0.0.1 (port 0: one the system picks); closed by the destructor.
class HeldPort {
public:
    HeldPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~HeldPort() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port nothing listens on now, below the range the system hands out to outgoing connections, so
// another test's client cannot be holding it when the monitor opens there.
int FreePort() { return nvtest::ClosedTcpPort(); }

// In the child: a real client's try: "connected" or "refused".
std::string Client(int port) {
    QProcess p;
    p.start("python3", {"-c",
                        "import socket,sys\ns=socket.socket()\ns.settimeout(3)\ntry:\n s.connect(('127.0.0.1',"
                        "int(sys.argv[1])))\n print('connected')\nexcept OSError:\n print('refused')",
                        QString::number(port)});
    nvtest::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000);
    return p.readAllStandardOutput().trimmed().toStdString();
}

// In the child: whether the server's memo has shown a connection from the client.
bool ServerSawConnection() {
    const auto& memo = nv::RemoteControl()->Form().Status().Memo;
    return std::any_of(memo.begin(), memo.end(), [](const std::string& line) {
        return line.find("IP Connection from 127.0.0.1 .. Accepted") != std::string::npos;
    });
}

// In the child: the options dialog opened from the menu, its RCI page set and saved; box (when given)
// answers the message box that follows.
void SaveRci(nv::ui::TMainWindow& w, nvtest::ModalDriver& driver, bool enabled, int port, const char* shot,
             nvtest::ModalDriver::Step box = nullptr) {
    driver.Then([=](QWidget* dialog) {
        dialog->findChild<QCheckBox*>("RCIChk")->setChecked(enabled);
        dialog->findChild<QSpinBox*>("RCIPortEdit")->setValue(port);
        if (shot) nvtest::SaveShot(*dialog, shot);
        // After the driver's turn: what Save opens is the driver's next window.
        QTimer::singleShot(0, dialog->findChild<QPushButton*>("FinishBtn"), &QPushButton::click);
    });
    if (box) driver.Then(box);
    nv::ui::FindMenuItem(*w.menuBar(), "Options1")->trigger();
    nvtest::WaitUntil([&] { return driver.Done(); }, 5000);
}

TEST(NorvanStart, SaveInTheOptionsOpensMovesAndClosesTheRemoteControl) {
    nvtest::TempHome home;
    nvtest::PrepareHome(home, {{"RCI", "Enabled", "0"}, {"SMTP", "SMTPServer", "mail.example.org"}});
    const HeldPort held;
    ASSERT_GT(held.Port(), 0);
    const int first = FreePort(), second = FreePort();
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [&](nv::ui::TMainWindow& w, nvtest::ModalDriver& driver) {
        nv::TRCIForm& rci = nv::RemoteControl()->Form();
        Note("atStart", rci.Active() ? "active" : "closed");
        // A port another program holds: the message, and the server stays closed.
        SaveRci(w, driver, true, held.Port(), "options_rci_page", [](QWidget* box) {
            Note("message", qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text().toStdString()
                                                             : "<not a message box>");
            nvtest::SaveShot(*box, "rci_port_in_use");
            QTimer::singleShot(0, box, [box] { qobject_cast<QDialog*>(box)->accept(); });
        });
        Note("held", rci.Active() ? "active" : "closed");
        // A free port: open at once, and a client gets in.
        SaveRci(w, driver, true, first, nullptr);
        Note("opened", rci.Active() ? std::to_string(rci.ServerPort()) : "closed");
        Note("client.first", Client(first));
        Note("serverSaw", nvtest::WaitUntil(ServerSawConnection, 5000) ? "yes" : "no");
        // Another port: the server moves there.
        SaveRci(w, driver, true, second, nullptr);
        nvtest::WaitUntil([&] { return rci.ServerPort() == second; }, 5000);
        Note("moved", std::to_string(rci.ServerPort()));
        Note("client.second", Client(second));
        Note("client.firstAfterMove", Client(first));
        // Switched off: closed.
        SaveRci(w, driver, false, second, nullptr);
        Note("closed", rci.Active() ? "active" : "closed");
        Note("client.secondAfterClose", Client(second));
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Note("atStart"), "closed");
    EXPECT_EQ(run.Note("message"), "Cannot activate RCI. Probably port #" + std::to_string(held.Port()) + " is in use.");
    EXPECT_EQ(run.Note("held"), "closed");
    EXPECT_EQ(run.Note("opened"), std::to_string(first));
    EXPECT_EQ(run.Note("client.first"), "connected");
    EXPECT_EQ(run.Note("serverSaw"), "yes");
    EXPECT_EQ(run.Note("moved"), std::to_string(second));
    EXPECT_EQ(run.Note("client.second"), "connected");
    EXPECT_EQ(run.Note("client.firstAfterMove"), "refused");
    EXPECT_EQ(run.Note("closed"), "closed");
    EXPECT_EQ(run.Note("client.secondAfterClose"), "refused");
    EXPECT_EQ(run.Note("modal.unexpected"), "") << run.Note("modal.unexpectedTexts");
}

}  // namespace

namespace {

// At start-up a port that is taken is only logged: no message holds the start.
TEST(NorvanStart, ATakenRciPortAtStartUpIsOnlyLogged) {
    nvtest::TempHome home;
    const HeldPort held;
    nvtest::PrepareHome(home, {{"RCI", "Enabled", "1"}, {"RCI", "Port", std::to_string(held.Port())},
                               {"Logging", "SysLogSameFile", "0"}, {"Logging", "SysLogFileName", "system.txt"}});
    nvtest::NorvanWindowRun run(home);
    run.OnMainWindow = [](nv::ui::TMainWindow&, nvtest::ModalDriver&) {
        Note("active", nv::RemoteControl()->Form().Active() ? "active" : "closed");
    };
    ASSERT_TRUE(run.Run({}));
    EXPECT_EQ(run.Note("active"), "closed");
    EXPECT_EQ(run.Note("modal.seen"), "");
    std::ifstream in(home.File("system.txt"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("RCI Error: cannot open port #" + std::to_string(held.Port()) + ". Probably port in use"),
              std::string::npos)
        << log;
}

}  // namespace

// The remote-control status window over a running server on loopback: a real client logs in, the
// window follows the server's status, and its disconnect button ends the session after the question.
#include "front/ui/rci_status_window.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/base/rci_protocol.h"
#include "core/settings/settings.h"
#include "engine/net/rci_client.h"
#include "engine/net/blocking_socket.h"
#include "tests/front/rci_fixture.h"
#include "front/rci/rci_server.h"
#include "widgets/qt_prompt.h"
#include "front/ui/editor_slots.h"
#include "tests/support/program_on_path.h"
#include "tests/support/temp_home.h"
#include "tests/support/modal_driver.h"
#include "tests/support/qt_app.h"
#include "tests/support/x_clipboard.h"

using namespace nv;

namespace {

void ServeUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QStringList MemoLines(const RciStatusWindow& w) {
    return w.LatestCommands()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

// A real client that logs in as user, says so in loggedIn and keeps its session until release.
std::thread HeldLogin(uint16_t port, const std::string& user, const std::string& password,
                      std::atomic<bool>& loggedIn, const std::atomic<bool>& release) {
    return std::thread([port, user, password, &loggedIn, &release] {
        TRciSocket s;
        s.Connect("127.0.0.1", port, 3000);
        std::string key, packet, reply, error;
        BuildRCILogin(user, password, key, packet);
        RCIRequest(s, 3000, packet, reply, error, "");
        loggedIn = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
}

struct RciWindowTest : ::testing::Test {
    nvtest::RecordingHost host;
    std::unique_ptr<TRCIForm> form;

    RciWindowTest() {
        nvtest::QtApp();
        TSettings s = *Settings();
        s.RCI.Enabled = true;
        s.RCI.Port = 0;
        s.RCI.MaxClients = 4;
        PublishSettings(s);
        host.AddOperator("admin", "adm1n", 0x1FFF, "127.0.0.1", "1", usEnabled, "Ann Admin");
        form = std::make_unique<TRCIForm>(host);
        form->ListenAddress = QHostAddress(QHostAddress::LocalHost);
    }
    ~RciWindowTest() override {
        form.reset();
        PublishSettings(TSettings());
    }
};

}  // namespace

TEST_F(RciWindowTest, ShowsCaptionEventsAndCountersAndFollowsChanges) {
    RciStatusWindow window(*form);
    window.show();
    EXPECT_EQ(window.windowTitle(), "RCI status: not active");
    EXPECT_EQ(window.ActiveLabel()->text(), "Active: 0");
    EXPECT_EQ(window.AcceptedLabel()->text(), "Accepted: 0");
    EXPECT_EQ(window.RejectedLabel()->text(), "Rejected: 0");
    EXPECT_FALSE(window.DisconnectButton()->isEnabled());
    EXPECT_EQ(window.OperatorList()->count(), 0);

    ASSERT_TRUE(form->StartRci());
    EXPECT_EQ(window.windowTitle(), "RCI status: active");
    ASSERT_EQ(MemoLines(window).size(), 1);
    EXPECT_TRUE(MemoLines(window)[0].endsWith(" RCI enabled"));

    // Nine more events: eight lines stay, newest on top.
    for (int i = 1; i <= 9; ++i) form->RciLogEvent("event " + std::to_string(i));
    const QStringList lines = MemoLines(window);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines.first().endsWith(" event 9"));
    EXPECT_TRUE(lines.last().endsWith(" event 2"));

    // A real client: a failed login counts as rejected, a good one adds the operator's line.
    const uint16_t port = form->ServerPort();
    std::atomic<bool> loggedIn{false}, release{false};
    std::string refused;
    std::thread client([&] {
        {
            TRciSocket bad;
            bad.Connect("127.0.0.1", port, 3000);
            std::string key, packet, error;
            BuildRCILogin("admin", "wrong", key, packet);
            RCIRequest(bad, 3000, packet, refused, error, "");
        }
        TRciSocket good;
        good.Connect("127.0.0.1", port, 3000);
        std::string key, packet, reply, error;
        BuildRCILogin("admin", "adm1n", key, packet);
        RCIRequest(good, 3000, packet, reply, error, "");
        loggedIn = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ServeUntil([&] { return loggedIn.load() && window.OperatorList()->count() == 1; });
    EXPECT_EQ(refused, "602\nInvalid user name or password\n\r");
    ASSERT_EQ(window.OperatorList()->count(), 1);
    EXPECT_TRUE(window.OperatorList()->item(0)->text().endsWith(" admin"));
    EXPECT_EQ(window.ActiveLabel()->text(), "Active: 1");
    EXPECT_EQ(window.AcceptedLabel()->text(), "Accepted: 1");
    EXPECT_EQ(window.RejectedLabel()->text(), "Rejected: 1");
    EXPECT_TRUE(MemoLines(window).first().endsWith(" RCI connection established. Operator: admin"));
    nvtest::SaveShot(window, "rci_status");

    release = true;
    client.join();
    ServeUntil([&] { return form->Status().Active == 0; });
    EXPECT_EQ(window.OperatorList()->count(), 0);
    EXPECT_EQ(window.ActiveLabel()->text(), "Active: 0");

    form->StopRci();
    EXPECT_EQ(window.windowTitle(), "RCI status: not active");
    EXPECT_TRUE(MemoLines(window).first().endsWith(" RCI disabled"));
}

// The button is enabled only with a line selected; it asks through the real message box, and Yes
// ends the session with the "701" notice.
TEST_F(RciWindowTest, DisconnectButtonAsksAndEndsTheSession) {
    ASSERT_TRUE(form->StartRci());
    int earlierObserverCalls = 0;
    form->Status().OnChange = [&] { ++earlierObserverCalls; };
    auto window = std::make_unique<RciStatusWindow>(*form);
    window->show();
    QtPrompt prompt;
    SetPrompt(&prompt);

    const uint16_t port = form->ServerPort();
    std::atomic<bool> loggedIn{false};
    std::string notice;
    std::thread client([&] {
        TRciSocket s;
        s.Connect("127.0.0.1", port, 3000);
        std::string key, packet, reply, error;
        BuildRCILogin("admin", "adm1n", key, packet);
        RCIRequest(s, 3000, packet, reply, error, "");
        loggedIn = true;
        RCIRequest(s, 10000, "", notice, error, key);
    });
    ServeUntil([&] { return loggedIn.load() && window->OperatorList()->count() == 1; });
    ASSERT_EQ(window->OperatorList()->count(), 1);
    EXPECT_FALSE(window->DisconnectButton()->isEnabled());
    window->OperatorList()->setCurrentRow(0);
    EXPECT_TRUE(window->DisconnectButton()->isEnabled());

    nvtest::ModalDriver driver;
    QString question;
    const auto answer = [&](const QString& button) {
        return [&question, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            question = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) b->click();
        };
    };
    driver.Then(answer("&No"));
    QTest::mouseClick(window->DisconnectButton(), Qt::LeftButton);
    EXPECT_EQ(question, "Disconnect admin?");
    EXPECT_EQ(form->Status().Active, 1);  // No leaves it alone

    driver.Then(answer("&Yes"));
    QTest::mouseClick(window->DisconnectButton(), Qt::LeftButton);
    ServeUntil([&] { return form->Status().Active == 0 && !notice.empty(); });
    client.join();
    SetPrompt(nullptr);
    EXPECT_EQ(notice, "701\n\r");
    EXPECT_EQ(window->OperatorList()->count(), 0);
    EXPECT_FALSE(window->DisconnectButton()->isEnabled());
    EXPECT_TRUE(driver.unexpected.empty());
    EXPECT_GT(earlierObserverCalls, 0);  // the window adds itself to an observer already there

    // Once the window is gone the status keeps its earlier observer.
    window.reset();
    const int before = earlierObserverCalls;
    form->RciLogEvent("after the window");
    EXPECT_EQ(earlierObserverCalls, before + 1);
}

// A double click on an operator's line, or Enter in the list, opens the operators editor on that
// operator, as "User profiles" does; without a selected line the editor opens without one. F1 opens the
// window's help topic.
TEST_F(RciWindowTest, AnOperatorsLineOpensTheProfileAndF1ItsHelp) {
    nvtest::TempHome home;
    ASSERT_TRUE(form->StartRci());
    std::vector<int32_t> opened;
    ui::TEditorSlots& editorSlots = ui::EditorSlots();
    const auto savedEditUsers = editorSlots.EditUsers;
    editorSlots.EditUsers = [&opened](int32_t id) {
        opened.push_back(id);
        return 0;
    };
    RciStatusWindow window(*form);
    window.show();
    const uint16_t port = form->ServerPort();
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> done{false};
    std::thread client = HeldLogin(port, "admin", "adm1n", loggedIn, done);
    ServeUntil([&] { return loggedIn.load() && window.OperatorList()->count() == 1; });
    ASSERT_EQ(window.OperatorList()->count(), 1);
    const int32_t adminId = host.users.Item(0)->ID;

    QTest::mouseClick(window.UsersButton(), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<int32_t>{-1}));
    QListWidget* list = window.OperatorList();
    list->setCurrentRow(0);
    QTest::qWait(20);  // laid out before the click finds its line
    const QRect line = list->visualItemRect(list->item(0));
    // A double click is a press on the line, then the second click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line.center());
    EXPECT_EQ(opened, (std::vector<int32_t>{-1, adminId}));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<int32_t>{-1, adminId, adminId}));

    std::filesystem::create_directories(home.File("help/HTML"));
    std::ofstream(home.File("help/HTML/mframe.htm")) << "<html></html>";
    const nvtest::RecordingProgramOnPath opener(home.Path() + "/", "xdg-open");
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(opener.Args(), "file://" + home.Path() + "/help/HTML/mframe.htm#rci.htm\n");

    done = true;
    client.join();
    editorSlots.EditUsers = savedEditUsers;
}

// On the virtual X display: a real client logs in as an operator whose name holds a TAB; the window's
// events show the TAB as such, as a user copies them out of it.
TEST_F(RciWindowTest, AnOperatorsTabShowsAsATabOnTheVirtualDisplay) {
    if (!std::getenv("NVTEST_X_CHILD")) GTEST_SKIP() << "runs in the second run of RciWindowUnderX only";
    host.AddOperator("night\tdesk", "n1ght", 0x1FFF, "127.0.0.1", "1", usEnabled, "Night desk");
    ASSERT_TRUE(form->StartRci());
    RciStatusWindow window(*form);
    window.resize(640, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const uint16_t port = form->ServerPort();
    std::atomic<bool> loggedIn{false}, release{false};
    std::thread client = HeldLogin(port, "night\tdesk", "n1ght", loggedIn, release);
    ServeUntil([&] { return loggedIn.load() && window.OperatorList()->count() == 1; });
    const std::string copied = nvtest::XCopyAll(*window.LatestCommands());
    EXPECT_NE(copied.find(" RCI connection established. Operator: night\tdesk"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("\\x"), std::string::npos) << copied;
    nvtest::SaveShot(window, "rci_status_tab_x");
    release = true;
    client.join();
    ServeUntil([&] { return form->Status().Active == 0; });
    form->StopRci();
}

TEST(RciWindowUnderX, AnOperatorsTabShowsAsATab) {
    if (!nvtest::HaveXClip() || !nvtest::ExpectCasePassesOnVirtualDisplay("RciWindowTest.AnOperatorsTabShowsAsATabOnTheVirtualDisplay"))
        GTEST_SKIP() << "no xdotool, xclip or virtual X display (Xvfb)";
}

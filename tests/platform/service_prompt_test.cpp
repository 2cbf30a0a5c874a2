/*
 * Puts each message box through an EventLogPrompt and checks it from two sides: the answer handed
 * back at once, and the syslog datagram that reaches a local receiver. No user is involved, so the
 * answer depends on the buttons offered and the priority on the box type. A log with nowhere to
 * write must still give an answer.
 */
#include "platform/service_prompt.h"

#include <regex>

#include <gtest/gtest.h>

#include "tests/platform/datagram_receiver.h"
#include "tests/support/temp_home.h"

namespace nv {
namespace {

// The service prompt writes through the real event log to a local syslog receiver.
class EventLogPromptTest : public ::testing::Test {
protected:
    nvtest::TempHome dir;
    // The order of these members matters: the receiver is built on the path before the log is
    // given the same one.
    test::DatagramReceiver receiver{dir.File("log")};
    SystemEventLog log{SystemEventLogOptions{"norvan", false, dir.File("log"), 514}};
    EventLogPrompt prompt{log};
};

TEST_F(EventLogPromptTest, EachBoxBecomesAnEventAndIsAnsweredAtOnce) {
    struct Case {
        TMsgDlgType type;
        int buttons;
        int pri;  // user facility: 8 + severity
        // No is chosen before Cancel, and Cancel before OK; Yes with Retry offers none of these
        // and gives mrNone.
        int answer;
    } cases[] = {
        {TMsgDlgType::mtError, mbOK, 11, mrOk},
        {TMsgDlgType::mtWarning, mbYes | mbNo, 12, mrNo},
        {TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, 14, mrNo},
        {TMsgDlgType::mtInformation, mbOK | mbCancel, 14, mrCancel},
        {TMsgDlgType::mtCustom, mbYes | mbRetry, 14, mrNone},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The running number makes each text distinct, so a line left over from an earlier box
        // cannot pass for this one.
        const std::string text = "Save changes? #" + std::to_string(++n);
        EXPECT_EQ(prompt.MessageDlg(text, c.type, c.buttons), c.answer) << text;
        const std::string line = receiver.Receive();
        // A warning has severity 4, so its line must start with <12>.
        EXPECT_TRUE(std::regex_search(line, std::regex("^<" + std::to_string(c.pri) + ">"))) << line;
        EXPECT_NE(line.find(": " + text), std::string::npos) << line;
    }
    prompt.ShowMessage("Monitor started");
    EXPECT_NE(receiver.Receive().find("Monitor started"), std::string::npos);
}

TEST_F(EventLogPromptTest, NeverAsksAndNeverFails) {
    EXPECT_FALSE(prompt.CanAsk());
    std::string chosen = "unchanged";
    EXPECT_FALSE(prompt.SaveDialog(SaveDialogRequest{}, chosen));
    // A log that cannot be written does not stop the service.
    SystemEventLog broken{SystemEventLogOptions{"norvan", false, dir.File("missing"), 514}};
    EventLogPrompt quiet(broken);
    EXPECT_EQ(quiet.MessageDlg("Error: Cannot load user list", TMsgDlgType::mtError, mbOK), mrOk);
}

}  // namespace
}  // namespace nv

// The disk and file tests run on a remote agent (the stand-in agent: the real one is another program):
// the request lines each sends, written out here from the rules, and how replies become statuses,
// with values above 32 bits, a failed test (301) and a line that is not a number.
#include <gtest/gtest.h>

#include <memory>

#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/agent/agent_protocol.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"

using namespace nv;
using namespace nvtest;

namespace {

constexpr int32_t kAgentId = 3;

// Builds a test bound to the agent. The caller fills in Rec before passing the test to Ask, and
// may change Rec and ask again with the same object.
template <class T>
std::unique_ptr<T> Remote() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = kAgentId;
    return t;
}

// Both ends of one run: what the agent received and what the frame made of its reply. The request
// keeps its default value if nothing reached the agent.
struct Exchange {
    FakeAgentRequest request;
    FrameResult result;
};

// Each call starts its own agent with one canned reply for the command, so the first recorded
// request belongs to this run and earlier calls leave nothing behind. The password in the agent
// record is the one the agent was started with.
Exchange Ask(TCustomTest& test, const std::string& command, const std::string& reply) {
    FakeAgent agent("pw");
    agent.SetReply(command, reply);
    Exchange e;
    e.result = RunThroughFrame(test, {{kAgentId, TAgentRecord{"127.0.0.1", agent.Port(), 3000, "pw"}}});
    const auto requests = agent.Requests();
    if (!requests.empty()) e.request = requests.front();
    return e;
}

}  // namespace

// The fields are chosen so that what is sent differs from what was typed: "D:\" goes out as "D", a
// trailing backslash is dropped, a user name without UseUser is left out, and the year macro is
// expanded before sending.
TEST(DiskAgentTests, RequestLines) {
    auto drive = Remote<TDiskSpaceTest>();
    drive->Rec.Drive = "D:\\";
    auto unc = Remote<TUNCTest>();
    unc->Rec.UNC = "\\\\srv\\share";
    unc->Rec.UseUser = true;
    unc->Rec.Username = "ops";
    unc->Rec.Password = "s3cret";
    auto uncAnon = Remote<TUNCTest>();
    uncAnon->Rec.UNC = "\\\\srv\\share";
    uncAnon->Rec.Username = "ignored";
    auto folder = Remote<TFolderSizeTest>();
    folder->Rec.File = "C:\\logs\\%yyyy%";
    folder->Rec.UseMacros = true;
    folder->Rec.SubFolders = true;
    auto exists = Remote<TFileExistsTest>();
    exists->Rec.File = "C:\\data\\";
    auto crc = Remote<TFileCRCTest>();
    crc->Rec.File = "C:\\a.bin";
    // AlertMode is not sent as it stands: 1, 3 and 5 go out as 1, 2 and 3. The flags that follow
    // depend on the kind: three after the files for the first, none for the second, two for the
    // third.
    auto cmp0 = Remote<TFileCompareTest>();
    cmp0->Rec.AlertMode = 1;
    cmp0->Rec.File1 = "a";
    cmp0->Rec.File2 = "b";
    cmp0->Rec.CheckSize = true;
    auto cmp2 = Remote<TFileCompareTest>();
    cmp2->Rec.AlertMode = 3;
    cmp2->Rec.File1 = "a";
    cmp2->Rec.File2 = "b";
    auto cmp4 = Remote<TFileCompareTest>();
    cmp4->Rec.AlertMode = 5;
    cmp4->Rec.File1 = "a";
    cmp4->Rec.File2 = "text";
    cmp4->Rec.WholeWords = true;
    auto count = Remote<TCountFilesTest>();
    count->Rec.Folder = "C:\\in\\";
    count->Rec.Mask = "*.xml";
    count->Rec.SubFolders = true;
    count->Rec.CountMode = 3;
    // Needs more than 32 bits, so a narrowed value would show up in the last parameter.
    count->Rec.CountValue = 5000000000LL;

    const std::string year = FormatDateTime("yyyy", Now());
    // Holds plain pointers; the unique_ptrs above own the tests and must outlive the loop.
    const struct {
        TCustomTest* test;
        std::string command;
        std::vector<std::string> params;
    } cases[] = {
        {drive.get(), "TEST-DiskSpace", {"D"}},
        {unc.get(), "TEST-UNC", {"\\\\srv\\share", "ops", "s3cret"}},
        {uncAnon.get(), "TEST-UNC", {"\\\\srv\\share"}},
        {folder.get(), "TEST-FolderSize", {"C:\\logs\\" + year, "1"}},
        {exists.get(), "TEST-FileExists", {"C:\\data"}},
        {crc.get(), "TEST-FileCRC", {"C:\\a.bin"}},
        {cmp0.get(), "TEST-FileCompare", {"1", "a", "b", "0", "1", "0"}},
        {cmp2.get(), "TEST-FileCompare", {"2", "a", "b"}},
        {cmp4.get(), "TEST-FileCompare", {"3", "a", "text", "0", "1"}},
        {count.get(), "TEST-CountFiles", {"C:\\in", "*.xml", "1", "3", "5000000000"}},
    };
    for (const auto& c : cases) {
        // One refusal serves every command, since only the request matters here. It also shows
        // that a refusal gives status 3 and its text without the code, after "OXA: ".
        const auto e = Ask(*c.test, c.command, "500 Wrong Command\n");
        EXPECT_EQ(e.request.Command, c.command);
        EXPECT_EQ(e.request.Params, c.params) << c.command;
        // Each line ends in LF and the request in a CR.
        std::string text = c.command + "\n";
        for (const auto& p : c.params) text += p + "\n";
        EXPECT_EQ(e.request.Text, text + "\r") << c.command;
        EXPECT_EQ(e.result.Status, 3) << c.command;
        EXPECT_EQ(e.result.Reply, "OXA: Wrong Command") << c.command;
    }
}

// In these cases 7 means the condition is met, 8 that it is not, 3 that the reply allowed no
// verdict, and 10 that the CRC differs.
TEST(DiskAgentTests, RepliesBecomeVerdicts) {
    TSettings settings;  // threshold 9
    PublishSettings(settings);
    // Drive: line 3 in bytes, 6 TB free.
    auto drive = Remote<TDiskSpaceTest>();
    drive->Rec.Drive = "C";
    drive->Rec.MinFreeSpace = 1000;
    // 6597069766656 / 1024^3 = 6144, hence the "6144 Gb" expected below.
    auto e = Ask(*drive, "TEST-DiskSpace", "200 Ok\nC\n6597069766656\n");
    EXPECT_EQ(e.result.Status, 7);
    EXPECT_EQ(e.result.Reply, "6144 Gb");
    e = Ask(*drive, "TEST-DiskSpace", "200 Ok\nC\nlots\n");
    EXPECT_EQ(e.result.Status, 3);
    EXPECT_EQ(e.result.Reply, "'lots' is not a valid integer value");

    // Share: total, total free, caller's free; 10 TB total, 2.5 TB free to the caller.
    auto unc = Remote<TUNCTest>();
    unc->Rec.UNC = "\\\\srv\\s";
    unc->Rec.TestMode = 1;
    unc->Rec.InPercent = true;
    unc->Rec.MinFreeSpace = 20;
    // TestMode 1 judges the third number: 2748779069440 of 10995116277760 is 25 %, above the 20
    // asked for.
    e = Ask(*unc, "TEST-UNC", "200 Ok\n10995116277760\n5497558138880\n2748779069440\n");
    EXPECT_EQ(e.result.Status, 7);
    EXPECT_EQ(e.result.Reply, "25 %");
    unc->Rec.TestMode = 2;
    unc->Rec.InPercent = false;
    // TestMode 2 judges the second number, 5 * 1024^4 bytes. The limit is the largest signed
    // 32-bit value, and the low 32 bits of that byte count are all zero, so narrowing it would
    // turn this pass into a failure.
    unc->Rec.MinFreeSpace = 2147483647;
    e = Ask(*unc, "TEST-UNC", "200 Ok\n10995116277760\n5497558138880\n2748779069440\n");
    EXPECT_EQ(e.result.Status, 7);
    EXPECT_EQ(e.result.Reply, "5120 Gb");
    unc->Rec.InPercent = true;
    e = Ask(*unc, "TEST-UNC", "200 Ok\n0\n0\n0\n");  // a total of 0: no verdict, no crash
    EXPECT_EQ(e.result.Status, 3);
    EXPECT_EQ(e.result.Reply, "");
    e = Ask(*unc, "TEST-UNC", "301 Test Error\n");
    EXPECT_EQ(e.result.Status, 3);
    // With TestMode 0 a 301 is itself the verdict, 8, while TestMode 2 above gave 3. A good reply
    // shows a time instead of a size, yet its numbers are still parsed, so "x" gives 3.
    unc->Rec.TestMode = 0;
    e = Ask(*unc, "TEST-UNC", "301 Test Error\n");
    EXPECT_EQ(e.result.Status, 8);
    EXPECT_EQ(e.result.Reply, "");
    e = Ask(*unc, "TEST-UNC", "200 Ok\n1\n1\n1\n");
    EXPECT_EQ(e.result.Status, 7);
    EXPECT_NE(e.result.Reply.find(" ms"), std::string::npos);
    e = Ask(*unc, "TEST-UNC", "200 Ok\n1\nx\n1\n");
    EXPECT_EQ(e.result.Status, 3);
    EXPECT_EQ(e.result.Reply, "'x' is not a valid integer value");

    // Folder size: 5 GB against a 4 GB limit.
    auto folder = Remote<TFolderSizeTest>();
    folder->Rec.File = "C:\\x";
    // The limit is 2^32 and the size 5 * 2^30; cut to 32 bits they would be 0 and 1073741824.
    folder->Rec.MaxSize = 4294967296LL;
    e = Ask(*folder, "TEST-FolderSize", "200 Ok\n5368709120\n");
    EXPECT_EQ(e.result.Status, 8);
    EXPECT_EQ(e.result.Reply, "5120 Mb");

    // File exists: time in line 4; 301 when missing.
    auto exists = Remote<TFileExistsTest>();
    exists->Rec.File = "C:\\f";
    exists->Rec.OkIfExists = true;
    exists->Rec.UseMaxAge = true;
    exists->Rec.MaxAge = 60;
    // Dates count in days, so 10.0 / 1440 is ten minutes. With MaxAge 60 ten minutes pass and two
    // hours fail, which fixes the unit as minutes.
    const std::string tenMinutes = AgentDateText(Now() - 10.0 / 1440);
    const std::string twoHours = AgentDateText(Now() - 2.0 / 24);
    e = Ask(*exists, "TEST-FileExists", "200 Ok\n5000000000\nx\n" + tenMinutes + "\n");
    EXPECT_EQ(e.result.Status, 7);
    e = Ask(*exists, "TEST-FileExists", "200 Ok\n12\nx\n" + twoHours + "\n");
    EXPECT_EQ(e.result.Status, 8);
    // The file is too old as well, but the unreadable size wins: 3, not 8.
    e = Ask(*exists, "TEST-FileExists", "200 Ok\nbig\nx\n" + twoHours + "\n");
    EXPECT_EQ(e.result.Status, 3);
    EXPECT_EQ(e.result.Reply, "'big' is not a valid integer value");
    e = Ask(*exists, "TEST-FileExists", "301 Test Error\n");
    EXPECT_EQ(e.result.Status, 8);
    // Turns the meaning of 301 round: a missing file is now the wanted state.
    exists->Rec.OkIfExists = false;
    e = Ask(*exists, "TEST-FileExists", "301 Test Error\n");
    EXPECT_EQ(e.result.Status, 7);
    EXPECT_EQ(e.result.Reply, "");

    // CRC: a register above 2^31.
    auto crc = Remote<TFileCRCTest>();
    crc->Rec.File = "C:\\a";
    crc->Rec.CRC = 4000000000LL;
    EXPECT_EQ(Ask(*crc, "TEST-FileCRC", "200 Ok\n4000000000\n").result.Status, 7);
    // One off the expected value, so a comparison that loses low digits would miss it.
    EXPECT_EQ(Ask(*crc, "TEST-FileCRC", "200 Ok\n4000000001\n").result.Status, 10);
    EXPECT_EQ(Ask(*crc, "TEST-FileCRC", "301 Test Error\n").result.Status, 3);

    // Compare: "1" means identical or found.
    auto cmp = Remote<TFileCompareTest>();
    cmp->Rec.File1 = "a";
    cmp->Rec.File2 = "b";
    // The agent only says yes or no; the mode decides which is good. Modes 0, 3 and 5 want "1",
    // modes 1, 2 and 4 want anything else. The last row shows that "x" counts as a no, not as a
    // number error.
    const struct {
        int mode;
        const char* answer;
        uint8_t status;
    } compares[] = {{0, "1", 7}, {0, "0", 8}, {1, "1", 8}, {1, "0", 7}, {2, "1", 8}, {2, "0", 7},
                    {3, "1", 7}, {3, "0", 8}, {4, "1", 8}, {4, "0", 7}, {5, "1", 7}, {5, "x", 8}};
    for (const auto& c : compares) {
        cmp->Rec.AlertMode = c.mode;
        EXPECT_EQ(Ask(*cmp, "TEST-FileCompare", std::string("200 Ok\n") + c.answer + "\n").result.Status, c.status)
            << c.mode << " " << c.answer;
    }

    // Count: above 2^32 files, and a line that is no number.
    auto count = Remote<TCountFilesTest>();
    count->Rec.Folder = "C:\\in";
    count->Rec.FilesLimit = 10;
    // 4294967297 is 2^32 + 1; cut to 32 bits it would be 1, under the limit of 10, and pass.
    e = Ask(*count, "TEST-CountFiles", "200 Ok\n4294967297\n");
    EXPECT_EQ(e.result.Status, 8);
    EXPECT_EQ(e.result.Reply, "4294967297");
    e = Ask(*count, "TEST-CountFiles", "200 Ok\n7\n");
    EXPECT_EQ(e.result.Status, 7);
    // The whole line must be a number; the leading 7 is not taken on its own.
    e = Ask(*count, "TEST-CountFiles", "200 Ok\n7 files\n");
    EXPECT_EQ(e.result.Status, 3);
    EXPECT_EQ(e.result.Reply, "'7 files' is not a valid integer value");
}

// The share test and the file tests on share paths against a real Samba server on loopback, with
// check_disk_smb's verdict on the same share.
#include <gtest/gtest.h>

#include <regex>

#include "core/base/crc.h"
#include "core/base/system_helpers.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "engine/probes/folder_walk.h"
#include "engine/probes/share_access.h"
#include "engine/probes/unc_free_space.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/samba_server.h"

using namespace nv;
using namespace nvtest;

namespace {

// One server is started for the whole suite and shared by its tests, while the settings and the
// connected shares are reset around each test. The server offers three files of 1000, 2000 and
// 3000 bytes, the last two below logs, and the size, count and CRC checks depend on exactly this
// content.
class Share : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a usable server the pointer stays null. The skip itself is left to SetUp, which
        // runs before each test body.
        if (!SambaServer::Unavailable().empty()) return;
        server_ = new SambaServer();
        server_->File("top.txt", std::string(1000, 't'));
        server_->File("logs/a.log", std::string(2000, 'a'));
        server_->File("logs/deep/b.log", std::string(3000, 'b'));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (const auto why = SambaServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(server_, nullptr);
        // FileTestsOnSharePaths connects the share with the good password; the wrong-password test
        // must not inherit that login, whatever order the tests run in.
        ForgetNetResources();
        TSettings s;
        s.Misc.UNCDelay = 50;
        PublishSettings(s);
    }
    void TearDown() override {
        ForgetNetResources();
        // Published settings outlive the test, so the defaults go back in place; otherwise
        // UNCShowErrors would stay on for whatever runs next.
        PublishSettings(TSettings());
    }
    // Mode 0 asks only whether the share is available. Modes 1 and 2 compare the free space with
    // limit, which is a percentage or a number of kilobytes depending on percent.
    std::unique_ptr<TUNCTest> UncTest(int mode, bool percent, int limit, const std::string& password) {
        auto t = std::make_unique<TUNCTest>();
        t->TestId = 1;
        t->AgentId = -1;
        t->Rec.UNC = server_->SharePath() + "\\";
        t->Rec.TestMode = static_cast<uint8_t>(mode);
        t->Rec.InPercent = percent;
        t->Rec.MinFreeSpace = limit;
        t->Rec.UseUser = true;
        t->Rec.Username = server_->User();
        t->Rec.Password = password;
        return t;
    }

    // Static because googletest builds a new fixture object for each test, while the server has to
    // last for the whole suite.
    static SambaServer* server_;
};

SambaServer* Share::server_ = nullptr;

}  // namespace

TEST_F(Share, FreeSpaceBesideCheckDiskSmb) {
    uint64_t total = 0, totalFree = 0, callerFree = 0;
    ASSERT_TRUE(UncFreeSpace(server_->SharePath(), total, totalFree, callerFree, server_->User(), server_->Password()))
        << SystemErrorText(errno);
    // 2147483648 bytes are 2 GB and 536870912 are 512 MB, a quarter of it; the 25 % and 512 Mb
    // replies below come from these figures.
    EXPECT_EQ(total, 2147483648ULL);
    EXPECT_EQ(totalFree, 536870912ULL);
    EXPECT_EQ(callerFree, 536870912ULL);

    // The limit itself still passes: 25 % free gives 7 at 25 and 8 at 26. In kilobytes, 524288 *
    // 1024 is exactly the 536870912 bytes free, so one kilobyte more turns the verdict to 8.
    const struct {
        int mode;
        bool percent;
        int limit;
        uint8_t status;
        const char* reply;
    } cases[] = {
        {1, true, 25, 7, "25 %"},  {1, true, 26, 8, "25 %"},  {2, true, 25, 7, "25 %"},
        {1, false, 524288, 7, "512 Mb"}, {2, false, 524289, 8, "512 Mb"},
    };
    for (const auto& c : cases) {
        auto t = UncTest(c.mode, c.percent, c.limit, server_->Password());
        const auto r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << c.mode << " " << c.limit;
        EXPECT_EQ(r.Reply, c.reply) << c.mode << " " << c.limit;
    }
    auto avail = UncTest(0, false, 0, server_->Password());
    const auto r = RunThroughFrame(*avail);
    EXPECT_EQ(r.Status, 7);
    // The reply of mode 0 is a measured time, so only its form can be checked.
    EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;

    const std::string plugin = PluginPath("check_disk_smb");
    // The skip leaves the test body, so this comparison has to stay last; our own checks have run
    // by then.
    if (plugin.empty() || !HaveProgram("/usr/bin/smbclient")) GTEST_SKIP() << "check_disk_smb or smbclient missing";
    const auto out = RunProgram({plugin, "-H", "127.0.0.1", "-s", server_->ShareName(), "-u", server_->User(), "-p",
                                 server_->Password(), "-P", std::to_string(server_->Port()), "-w", "70%", "-c", "80%"});
    // 75 % used is between the limits: a warning, showing the free share and space as we do.
    EXPECT_EQ(out.ExitCode, 1) << out.Output;
    EXPECT_NE(out.Output.find("(25%)"), std::string::npos) << out.Output;
    EXPECT_NE(out.Output.find("512M"), std::string::npos) << out.Output;
}

TEST_F(Share, WrongPasswordAndErrorTexts) {
    auto t = UncTest(0, false, 0, "wrong password");
    auto r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 8);  // not available
    EXPECT_EQ(r.Reply, "");
    // A new TSettings starts from the defaults, so the fixture's UNCDelay has to be set again
    // beside the switch under test.
    TSettings s;
    s.Misc.UNCShowErrors = true;
    s.Misc.UNCDelay = 50;
    PublishSettings(s);
    r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 8);
    EXPECT_TRUE(r.Reply == SystemErrorText(EACCES) || r.Reply == SystemErrorText(EPERM)) << r.Reply;
    // With a refused login the free-space modes have no figure to judge and end in 3, where mode 0
    // gives 8 for the same refusal.
    auto space = UncTest(1, true, 10, "wrong password");
    r = RunThroughFrame(*space);
    EXPECT_EQ(r.Status, 3);
    // No such share: the error text of a missing entry.
    auto missing = UncTest(2, true, 10, server_->Password());
    missing->Rec.UNC = "\\\\127.0.0.1:" + std::to_string(server_->Port()) + "\\nosuch";
    r = RunThroughFrame(*missing);
    EXPECT_EQ(r.Status, 3);
    EXPECT_FALSE(r.Reply.empty());
}

TEST_F(Share, FileTestsOnSharePaths) {
    // The records below carry no user or password, so the login has to be made before the first of
    // them runs.
    ConnectNetResource(server_->SharePath(), server_->User(), server_->Password());
    const std::string share = server_->SharePath();

    auto exists = std::make_unique<TFileExistsTest>();
    exists->AgentId = -1;
    exists->Rec.File = share + "\\top.txt";
    exists->Rec.OkIfExists = true;
    exists->Rec.UseMaxAge = true;
    exists->Rec.MaxAge = 60;
    EXPECT_EQ(RunThroughFrame(*exists).Status, 7);
    exists->Rec.File = share + "\\none.txt";
    EXPECT_EQ(RunThroughFrame(*exists).Status, 8);
    // A path that ends in a backslash names a folder, and an existing folder passes as well.
    exists->Rec.File = share + "\\logs\\";
    EXPECT_EQ(RunThroughFrame(*exists).Status, 7);

    // All three files add up to 1000 + 2000 + 3000. Without subfolders only top.txt counts, the
    // mask in logs finds a.log but not the deeper b.log, and a missing folder gives -1 rather than
    // 0.
    EXPECT_EQ(FolderSize(share, true), 6000);
    EXPECT_EQ(FolderSize(share, false), 1000);
    EXPECT_EQ(FolderSize(share + "\\logs\\*.log", false), 2000);
    EXPECT_EQ(FolderSize(share + "\\nothing", false), -1);
    auto size = std::make_unique<TFolderSizeTest>();
    size->AgentId = -1;
    // The same share written with forward slashes. Its logs folder holds 5000 bytes, one over the
    // limit, and 5000 / 1024 is cut down to 4 in the reply.
    size->Rec.File = "//127.0.0.1:" + std::to_string(server_->Port()) + "/data/logs";
    size->Rec.SubFolders = true;
    size->Rec.MaxSize = 4999;
    const auto r = RunThroughFrame(*size);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "4 Kb");

    auto count = std::make_unique<TCountFilesTest>();
    count->AgentId = -1;
    count->Rec.Folder = share;
    count->Rec.Mask = "*.log";
    count->Rec.SubFolders = true;
    count->Rec.FilesLimit = 5;
    EXPECT_EQ(RunThroughFrame(*count).Reply, "2");

    auto crc = std::make_unique<TFileCRCTest>();
    crc->AgentId = -1;
    crc->Rec.File = share + "\\logs\\a.log";
    // The expected value is the register as CrcUpdateBuffer leaves it, with no closing step, over
    // the same 2000 bytes the server holds.
    uint32_t reg = 0;
    CrcInit(reg);
    const std::string bytes(2000, 'a');
    CrcUpdateBuffer(bytes.data(), bytes.size(), reg);
    crc->Rec.CRC = reg;
    EXPECT_EQ(RunThroughFrame(*crc).Status, 7);

    auto compare = std::make_unique<TFileCompareTest>();
    compare->AgentId = -1;
    compare->Rec.AlertMode = 5;
    compare->Rec.File1 = share + "\\logs\\deep\\b.log";
    // File2 is a text here, not a path: b.log consists of the letter b alone, so the text occurs
    // in it.
    compare->Rec.File2 = "bbbb";
    EXPECT_EQ(RunThroughFrame(*compare).Status, 7);
}

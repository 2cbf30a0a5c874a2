#include "front/quillet_handover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/settings/settings_helpers.h"
#include "tests/front/front_fixture.h"
#include "tests/support/quillet_stand_in.h"

namespace nv {
namespace {

class QuilletHandOverTest : public testing::FrontTest {
protected:
    void SetUp() override {
        FrontTest::SetUp();
        folder = ProgramFolder();
        folders = {folder.substr(0, folder.size() - 1)};
        // A tessaly that only writes down the words it was started with.
        std::ofstream(folder + "tessaly") << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
        ::chmod((folder + "tessaly").c_str(), 0755);
    }

    // The arguments the recording tessaly got, waited for; empty when it never ran.
    std::vector<std::string> StartedWith() {
        const std::string file = folder + "tessaly.args";
        for (int i = 0; i < 100 && ::access(file.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> words;
        std::string w;
        while (std::getline(in, w, '\0')) words.push_back(w);
        return words;
    }

    std::string folder;
    std::vector<std::string> folders;
};

TEST_F(QuilletHandOverTest, AvailableOnlyWithAnExecutableTessaly) {
    EXPECT_TRUE(QuilletAvailable());
    ::chmod((folder + "tessaly").c_str(), 0644);
    EXPECT_FALSE(QuilletAvailable());
    ::unlink((folder + "tessaly").c_str());
    EXPECT_FALSE(QuilletAvailable());
    ::mkdir((folder + "tessaly").c_str(), 0755);
    EXPECT_FALSE(QuilletAvailable());
}

// A tessaly of this norvan takes the record and nothing is started; the one of another norvan
// (asked first, by name order) refuses.
TEST_F(QuilletHandOverTest, HandedToTheReceiverWithThisHandle) {
    nvtest::QuilletStandIn other("Quillet-1", 777, folders);
    nvtest::QuilletStandIn mine("Quillet-2", NorvanHandle(), folders);
    EXPECT_EQ(OpenInQuillet("/var/log/n v.txt", "Web server", "URL", NorvanHandle(), folders), THandOver::Handed);
    EXPECT_EQ(other.Offers(), 1u);
    EXPECT_TRUE(other.Accepted().empty());
    ASSERT_EQ(mine.Accepted().size(), 1u);
    EXPECT_EQ(mine.Accepted()[0].logFile, "/var/log/n v.txt");
    EXPECT_EQ(mine.Accepted()[0].testName, "Web server");
    EXPECT_EQ(mine.Accepted()[0].method, "URL");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(::access((folder + "tessaly.args").c_str(), F_OK), 0);
}

// Refused everywhere: a new tessaly gets the whole names as single words, a 300-character path
// included (the record would have cut it), and without a test two empty words.
TEST_F(QuilletHandOverTest, StartedWhenNobodyAccepts) {
    nvtest::QuilletStandIn other("Quillet-1", 777, folders);
    const std::string longPath = "/" + std::string(150, 'a') + "/" + std::string(144, 'b') + " \"q\".txt";
    ASSERT_EQ(longPath.size(), 304u);
    EXPECT_EQ(OpenInQuillet(longPath, "", "", NorvanHandle(), folders), THandOver::Started);
    EXPECT_EQ(other.Offers(), 1u);
    EXPECT_EQ(StartedWith(),
              (std::vector<std::string>{"-nvh:" + std::to_string(NorvanHandle()), longPath, "", ""}));
}

TEST_F(QuilletHandOverTest, ZeroHandleIsNeverAccepted) {
    nvtest::QuilletStandIn zero("Quillet-0", 0, folders);
    EXPECT_EQ(OpenInQuillet("/l.txt", "T", "Ping", 0, folders), THandOver::Started);
    EXPECT_TRUE(zero.Accepted().empty());
    EXPECT_EQ(StartedWith(), (std::vector<std::string>{"-nvh:0", "/l.txt", "T", "Ping"}));
}

}  // namespace
}  // namespace nv

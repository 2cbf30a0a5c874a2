// Size texts, date macros of file names, drives and share lock names.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <chrono>
#include <thread>
#include <fstream>

#include "core/base/datetime.h"
#include "core/settings/settings.h"
#include "engine/probes/drive_space.h"
#include "engine/probes/file_name_macros.h"
#include "engine/probes/size_text.h"
#include "engine/probes/unc_free_space.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

using namespace nv;

// A size moves to the next unit only when it exceeds threshold x 1024 of the current one. With
// threshold 9, 9216 Kb stays and 9217 Kb becomes 9217 / 1024 = 9 Mb, the fraction dropped. The
// step to Gb is also decided on the Kb figure: a single Kb above 9216 Mb is enough.
TEST(SizeText, UnitsByThreshold) {
    const struct {
        int64_t kb;
        int threshold;
        const char* text;
    } cases[] = {
        {9216, 9, "9216 Kb"},
        {9217, 9, "9 Mb"},
        {9LL * 1048576, 9, "9216 Mb"},
        {9LL * 1048576 + 1, 9, "9 Gb"},
        {20480, 10, "20 Mb"},  // above 10 x 1024
        {20LL * 1048576, 10, "20 Gb"},
        {10240, 10, "10240 Kb"},
        {10241, 10, "10 Mb"},
        {0, 9, "0 Kb"},
        {5LL * 1024 * 1048576, 9, "5120 Gb"},  // 5 TB stays whole, no 32-bit wrap
    };
    for (const auto& c : cases) EXPECT_EQ(SizeText(c.kb, c.threshold), c.text) << c.kb << " @" << c.threshold;
}

TEST(SizeText, ThresholdFromSettings) {
    TSettings s;
    // Without a threshold argument SizeText takes the published one. 10240 is exactly 10 x 1024
    // and so not above it, while the default settings already turn the same size into Mb.
    s.Misc.SizeUnitThreshold = 10;
    PublishSettings(s);
    EXPECT_EQ(SizeText(10240), "10240 Kb");
    // Published settings outlive the test, so the defaults are put back for the tests that follow.
    PublishSettings(TSettings());
    EXPECT_EQ(SizeText(10240), "10 Mb");
}

TEST(FileNameMacros, ModesZeroAndOne) {
    // Day and month have one digit and differ, so padded and unpadded forms, or the two swapped,
    // give different names.
    const TDateTime day = EncodeDate(2004, 3, 5) + EncodeTime(7, 8, 9);
    // Mode 0 takes the text between two percent signs as a whole date format, so %yyyymmdd% works.
    // Mode 1 replaces single macros in any of the letter cases listed, %D% giving 5 and %dd%
    // giving 05, and leaves the combined form alone. Mode 2 changes nothing.
    const struct {
        const char* text;
        uint8_t mode;
        const char* want;
    } cases[] = {
        {"backup-%yyyy%-%mm%-%dd%.log", 1, "backup-2004-03-05.log"},
        {"x-%D%-%M%-%YY%-%Yyyy%", 1, "x-5-3-04-2004"},
        {"log%yyyymmdd%.txt", 0, "log20040305.txt"},
        {"/var/log/app-%yyyy%/%mm%.log", 0, "/var/log/app-2004/03.log"},
        {"50% done", 0, "50% done"},              // a lone "%" stays
        {"a%yyyy%b%c", 0, "a2004b%c"},            // the partner of the last one is missing
        {"%yyyy%%mm%", 0, "200403"},
        {"no macros", 0, "no macros"},
        {"log%yyyymmdd%.txt", 2, "log%yyyymmdd%.txt"},
        {"log%yyyymmdd%.txt", 1, "log%yyyymmdd%.txt"},
    };
    // The unary plus turns the uint8_t into an int; without it the mode would be printed as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(FileNameMacros(c.text, c.mode, day), c.want) << c.text << " mode " << +c.mode;
}

TEST(FileNameMacros, InsertedPercentIsNotExpandedAgain) {
    // With "%" as the date separator a format inserts percent signs; they must not pair with later ones.
    const auto saved = *FormatSettings();
    // A copy is changed and published, while the saved one stays untouched for the restoring call
    // at the end.
    TFormatSettings fs = saved;
    fs.DateSeparator = '%';
    SetFormatSettings(fs);
    const TDateTime day = EncodeDate(2004, 3, 5);
    // The slash in yyyy/mm becomes the separator, giving 2004%03. If that inserted sign were
    // scanned again, it would pair with the one before c and "03b" would be taken for a format.
    EXPECT_EQ(FileNameMacros("a%yyyy/mm%b%c", 0, day), "a2004%03b%c");
    // Two adjacent pairs, each giving 5%3. Scanning goes on behind the inserted text, so the
    // second pair is still recognised.
    EXPECT_EQ(FileNameMacros("%d/m%%d/m%", 0, day), "5%35%3");
    SetFormatSettings(saved);
}

TEST(ShareLockName, ServerOrOneForAll) {
    // The name ends at the next slash of either kind and keeps its letter case and any port. Mode
    // 2 ignores the path, even an empty one, and gives one name for all.
    EXPECT_EQ(ShareLockName("\\\\server\\share\\dir", 1), "server");
    EXPECT_EQ(ShareLockName("\\\\Srv\\a", 1), "Srv");
    EXPECT_EQ(ShareLockName("\\\\srv\\b", 0), "srv");
    EXPECT_EQ(ShareLockName("//srv:4455/b/c", 1), "srv:4455");
    EXPECT_EQ(ShareLockName("\\\\server", 1), "server");
    for (const char* p : {"\\\\Srv\\a", "\\\\other\\b", "", "//x/y"}) EXPECT_EQ(ShareLockName(p, 2), "const") << p;
}

TEST(UncFreeSpace, NoRetriesAsksNothing) {
    // Starting at 1 makes the zero sum below meaningful: all three results are cleared although no
    // attempt is made.
    uint64_t total = 1, totalFree = 1, callerFree = 1;
    TUncRetryPolicy policy;
    policy.Retries = 0;
    policy.Mode = 1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(UncFreeSpace("\\\\127.0.0.1:1\\share", total, totalFree, callerFree, "", "", policy));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(total + totalFree + callerFree, 0u);
    // A negative count behaves like zero and gives failure.
    policy.Retries = -3;
    EXPECT_FALSE(UncFreeSpace("\\\\127.0.0.1:1\\share", total, totalFree, callerFree, "", "", policy));
}

TEST(UncFreeSpace, RetriesWaitBetweenAttempts) {
    uint64_t total = 0, totalFree = 0, callerFree = 0;
    TUncRetryPolicy policy;
    policy.Retries = 3;
    policy.Mode = 2;
    policy.DelayMs = 150;
    const auto t0 = std::chrono::steady_clock::now();
    // Port 1 on loopback refuses at once: three attempts, two pauses.
    EXPECT_FALSE(UncFreeSpace("\\\\127.0.0.1:1\\share", total, totalFree, callerFree, "", "", policy));
    // Two pauses of 150 ms are the least the call can take. Only a lower bound is checked, since a
    // loaded machine may be slower.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_NE(errno, 0);
}

TEST(UncFreeSpace, LockedModesSerialiseTheWaitBetweenAttempts) {
    // Two attempts each, the pause between them taken while holding the share lock: two requests that
    // share a lock take at least two pauses one after the other.
    const struct {
        // Mode 1 needs the same server in both paths to share a lock, so only the share differs.
        // Mode 2 uses different servers to show that they still wait for each other.
        int mode;
        const char* first;
        const char* second;
    } cases[] = {
        {1, "\\\\127.0.0.1:1\\a", "\\\\127.0.0.1:1\\b"},  // one lock per server
        {2, "\\\\127.0.0.1:1\\a", "\\\\127.0.0.2:1\\b"},  // one lock for all
    };
    for (const auto& c : cases) {
        TUncRetryPolicy policy;
        policy.Mode = c.mode;
        policy.Retries = 2;
        policy.DelayMs = 250;
        const auto t0 = std::chrono::steady_clock::now();
        // The thread has its own result variables but refers to the case and the policy of this
        // pass, so it must be joined before the pass ends.
        std::thread other([&] {
            uint64_t a = 0, b = 0, d = 0;
            UncFreeSpace(c.second, a, b, d, "", "", policy);
        });
        uint64_t a = 0, b = 0, d = 0;
        EXPECT_FALSE(UncFreeSpace(c.first, a, b, d, "", "", policy));
        other.join();
        // Two attempts have one pause of 250 ms. Run side by side, both requests could finish
        // after about 250 ms; one after the other they need at least 500.
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500)) << "mode " << c.mode;
    }
}

namespace {

// Each call replaces the whole file. A different section comes first, so the drives have to be
// found by their section and not by their position. The stream closes on return, so the next
// lookup sees the complete text.
void WriteDrives(const nvtest::TempHome& home, const std::string& lines) {
    std::ofstream(home.File("norvan.ini")) << "[Misc]\nX=1\n[Drives]\n" << lines;
}

}  // namespace

TEST(DriveFreeKb, LettersPathsAndFailures) {
    nvtest::TempHome home;
    SetSettingsFileName("norvan.ini");
    // No [Drives] section: C is the root.
    struct statvfs root {};
    ASSERT_EQ(::statvfs("/", &root), 0);
    const int64_t rootKb = DriveFreeKb("C");
    // Free blocks times the fragment size, divided by 1024, gives Kb. f_bfree includes blocks
    // reserved for the superuser. The tolerance is 64 Mb, since other programs may write to the
    // disk between the two readings.
    EXPECT_NEAR(static_cast<double>(rootKb), static_cast<double>(root.f_bfree) * root.f_frsize / 1024, 64.0 * 1024);
    EXPECT_GT(DriveFreeKb("c:"), 0);
    EXPECT_EQ(DefaultDriveLetter(), 'C');
    // An unmapped letter, an empty name and a missing path all give -1, which keeps failure apart
    // from a full drive's 0.
    EXPECT_EQ(DriveFreeKb("Q"), -1);
    EXPECT_EQ(DriveFreeKb(""), -1);
    EXPECT_EQ(DriveFreeKb("/no/such/mount"), -1);
    // Each failure says why.
    std::string why;
    // The letter was given in lower case, and the message names it in upper case.
    EXPECT_EQ(DriveFreeKb("a", &why), -1);
    EXPECT_EQ(why, "Drive A: is not mapped to a folder here ([Drives] A=<mount path> in norvan.ini)");
    EXPECT_EQ(DriveFreeKb("/no/such/mount", &why), -1);
    EXPECT_EQ(why, "/no/such/mount: No such file or directory");

    WriteDrives(home, "D=/dev/shm\nE=/no/such/mount\n");
    EXPECT_EQ(DefaultDriveLetter(), 'D');  // no C: the first mapped drive
    EXPECT_EQ(DriveFreeKb("C"), -1);  // the section lists no C
    EXPECT_EQ(DriveFreeKb("E"), -1);
    // The independent figure: free blocks x fundamental block size from stat -f.
    const std::string out = nvtest::RunTool("stat -f -c '%f %S' /dev/shm");
    const int64_t freeBlocks = std::stoll(out);
    // The output is two numbers with a space between. stoll stops at the space in the first
    // conversion and skips it as leading white space in the second.
    const int64_t blockSize = std::stoll(out.substr(out.find(' ')));
    EXPECT_NEAR(static_cast<double>(DriveFreeKb("d")), static_cast<double>(freeBlocks * blockSize / 1024), 4096.0);
    EXPECT_EQ(DriveFreeKb("D"), DriveFreeKb("/dev/shm"));
}

TEST(DrivesInfoText, LinesByFlags) {
    nvtest::TempHome home;
    SetSettingsFileName("norvan.ini");
    EXPECT_EQ(DrivesInfoText(false, false, false), "C:\\");
    WriteDrives(home, "D=/dev/shm\nB=/no/such/mount\nF=/proc\n");
    // Lines come in letter order, not in the order of the file, and CR LF stands between them but
    // not after the last.
    EXPECT_EQ(DrivesInfoText(false, false, false), "B:\\\r\nD:\\\r\nF:\\");
    // The first flag adds the drive type. RAMDISK is padded to nine characters, the longer
    // NO_ROOT_DIR is not cut, and the last line ends without padding.
    EXPECT_EQ(DrivesInfoText(true, false, false), "B:\\\tNO_ROOT_DIR\r\nD:\\\tRAMDISK  \r\nF:\\\tFIXED");
    const std::string withFs = DrivesInfoText(true, true, true);
    // Searched for instead of compared whole, because the text inside the brackets is left open
    // for this drive; for /proc the brackets must be empty.
    EXPECT_NE(withFs.find("D:\\\tRAMDISK  \ttmpfs\t["), std::string::npos) << withFs;
    EXPECT_NE(withFs.find("F:\\\tFIXED    \tproc\t[]"), std::string::npos) << withFs;
    // A drive whose folder is missing ends after its type: not even the tab before the file system
    // column follows.
    EXPECT_EQ(withFs.find("B:\\\tNO_ROOT_DIR\t"), std::string::npos) << withFs;
}

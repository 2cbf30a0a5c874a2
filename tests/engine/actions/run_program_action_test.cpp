// "Execute external program": real programs started from the action, what they were given (arguments,
// working folder, descriptors, user) read back from files they wrote.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/model/test_methods.h"
#include "engine/actions/system_routines.h"
#include "engine/cycle/service_logon.h"
#include "tests/engine/actions/action_kinds_fixture.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

std::string ReadWhenThere(const std::string& file, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file + ".done")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RunProgramAction : public ActionKindsTest {
protected:
    void SetUp() override {
        ActionKindsTest::SetUp();
        // Readable by the service user of the last test.
        ::chmod(home.Path().c_str(), 0777);
        std::filesystem::create_directories(home.File("t"));
        ::chmod(home.File("t").c_str(), 0777);
        // Writes its working folder, its arguments (one a line) and its user, then marks the file done.
        Script("t/run",
               "#!/bin/sh\n"
               "out=\"$(dirname \"$0\")/out\"\n"
               "{ pwd; for a in \"$@\"; do echo \"arg:$a\"; done; echo \"uid:$(id -u)\"; } > \"$out\"\n"
               "touch \"$out.done\"\n");
    }
    void Script(const std::string& name, const std::string& text) {
        std::ofstream(home.File(name)) << text;
        ::chmod(home.File(name).c_str(), 0755);
    }
    void Run(const std::string& commandLine, TCustomTest* test = nullptr) {
        TRunProgramAction a;
        a.Rec.CommandLine = commandLine;
        a.Rec.ShowWindow = 1;
        a.Execute(nullptr, test);
    }
    TempHome home;
};

}  // namespace

// The first try takes the folder of the whole command line, which here does not exist; the second the
// program's own folder.
TEST_F(RunProgramAction, StartsInTheProgramsFolderAndLogsTheCommand) {
    const std::string cmd = home.File("t/run") + " " + home.File("data/x.txt");
    Run(cmd);
    const std::string out = ReadWhenThere(home.File("t/out"));
    EXPECT_EQ(out, home.File("t") + "\narg:" + home.File("data/x.txt") + "\nuid:" + std::to_string(::getuid()) + "\n");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Command \"" + cmd + "\" executed"}));
}

// A reply with blanks, quotes and shell syntax stays one argument, and nothing runs it.
TEST_F(RunProgramAction, AMacroValueIsOneArgumentWhateverItHolds) {
    auto test = CreateTestByMethod(0);
    test->Title = "web";
    test->Reply = "a \"b\" ; touch " + home.File("pwned") + " $(id)";
    Run(home.File("t/run") + " \"%Reply%\" %TestName% \"two words\"", test.get());
    const std::string out = ReadWhenThere(home.File("t/out"));
    EXPECT_NE(out.find("\narg:" + test->Reply + "\narg:web\narg:two words\nuid:"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(home.File("pwned")));
}

// The program holds standard input, output and error only, though the monitor has more open without
// close-on-exec.
TEST_F(RunProgramAction, TheProgramHoldsOnlyDescriptorsZeroToTwo) {
    int leak[2];
    ASSERT_EQ(::pipe(leak), 0);  // deliberately inheritable
    // Probes every descriptor number without opening one itself, then writes the open ones.
    std::ofstream(home.File("t/fds.py")) << "import os, sys\n"
                                            "fds = []\n"
                                            "for fd in range(1024):\n"
                                            "    try:\n"
                                            "        os.fstat(fd)\n"
                                            "        fds.append(str(fd))\n"
                                            "    except OSError:\n"
                                            "        pass\n"
                                            "open(sys.argv[1], 'w').write(' '.join(fds))\n"
                                            "open(sys.argv[1] + '.done', 'w').close()\n";
    const std::string out = home.File("t/fds");
    Run("/usr/bin/python3 " + home.File("t/fds.py") + " " + out);
    EXPECT_EQ(ReadWhenThere(out), "0 1 2");
    ::close(leak[0]);
    ::close(leak[1]);
}

TEST_F(RunProgramAction, AProgramThatCannotStartGivesTheErrorLine) {
    Run(home.File("missing/prog") + " arg");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error: cannot execute command \"" + home.File("missing/prog") +
                                                   " arg\". No such file or directory"}));
    log.Lines.clear();
    Run("");
    EXPECT_TRUE(log.Lines.empty());
}

// In service mode with a logged-on service user the program runs as that user.
TEST_F(RunProgramAction, InServiceModeTheProgramRunsAsTheServiceUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting a program as another user needs root";
    SetServiceLogonToken(UserToken{65534, 65534});
    Run(home.File("t/run"));
    SetServiceLogonToken(std::nullopt);
    EXPECT_NE(ReadWhenThere(home.File("t/out")).find("uid:65534\n"), std::string::npos);
}

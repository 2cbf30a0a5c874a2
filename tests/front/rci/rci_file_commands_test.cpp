// The remote control's commands that read a file, on the real controller: a file that is missing, or
// that cannot be read (a folder, a FIFO no writer opens or a link to /dev/zero in its place; mode 000
// where the test is not root), is answered at once with the reason; the settings and variables in force
// stay and nothing escapes to end the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "core/base/atomic_file.h"
#include "core/lists/user_list.h"
#include "core/lists/user_variables_list.h"
#include "core/model/folders_list.h"
#include "core/model/test_list.h"
#include "front/main_form/main_form.h"
#include "front/main_form/main_form_rci_host.h"
#include "front/rci/rci_commands.h"
#include "tests/front/front_fixture.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;

namespace {

struct FileState {
    const char* name;
    // Puts the file into this state; false when it cannot be made here.
    bool (*make)(const std::string& path);
};

const std::vector<FileState>& States() {
    static const std::vector<FileState> states = {
        {"missing", [](const std::string&) { return true; }},
        {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
        {"FIFO", [](const std::string&) { return true; }},  // made by the test, with its rescuer
        {"link to /dev/zero",
         [](const std::string& path) {
             std::filesystem::create_symlink("/dev/zero", path);
             return true;
         }},
        {"mode 000",
         [](const std::string& path) {
             if (::geteuid() == 0) return false;  // root reads it anyway (the service test runs it unprivileged)
             WriteFileAtomic(path, "[Norvan]\nMaxThreads=3\n");
             return ::chmod(path.c_str(), 0) == 0;
         }},
    };
    return states;
}

struct FileCommandRow {
    const char* command;
    const char* file;
    const char* whenMissing;     // the reply to a missing file
    const char* whenUnreadable;  // the reply's start when the file cannot be read
};

class RciFileCommands : public nv::testing::FrontTest {};

TEST_F(RciFileCommands, AFileThatCannotBeReadIsAnsweredAndChangesNothing) {
    const std::vector<FileCommandRow> rows = {
        {"reload_cfg", "norvan.ini", "200\nSettings reloaded\n\r", "300\nCannot reload settings. "},
        {"loaduservariables", "udvmacro.lst", nullptr, "300\nCannot load UDV list. "},
    };
    for (const FileCommandRow& row : rows) {
        for (const FileState& state : States()) {
            SCOPED_TRACE(std::string(row.command) + ", " + state.name);
            const std::string path = Path(row.file);
            std::filesystem::remove_all(path);
            if (!state.make(path)) continue;
            // Should the command ever wait on the FIFO, a writer opens it after 15 s, which the time shows.
            std::optional<nvtest::UnopenedFifos> fifo;
            if (std::string(state.name) == "FIFO") fifo.emplace(std::vector<std::string>{path});
            const auto started = std::chrono::steady_clock::now();
            TFoldersList folders;
            TTestList tests;
            NewTestList(folders, tests);
            TMainForm form(folders, tests, {});
            TMainFormRciHost host(form);
            TRciCommandProcessor processor(host);
            TRciSession session(host);
            session.Operator.Name = "ann";
            session.Operator.Rights = 0x1FFF;
            session.Operator.Status = usEnabled;
            session.CurrentFolder = folders.GetFolder(0)->Id;
            Edit([](TSettings& s) { s.Norvan.MaxThreads = 17; });
            UDVList.SetValue("udv_kept", "yes");

            TRciReply reply;
            ASSERT_NO_THROW(reply = processor.Execute(session, std::string(row.command) + "\n\r"));
            if (std::string(state.name) == "missing") {
                if (row.whenMissing) {
                    EXPECT_EQ(reply.Text, row.whenMissing);
                }
                continue;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
            EXPECT_EQ(reply.Text.rfind(row.whenUnreadable, 0), 0u) << reply.Text;
            EXPECT_NE(reply.Text.find(path), std::string::npos) << reply.Text;
            if (std::string(state.name) != "mode 000") {
                EXPECT_NE(reply.Text.find("is not a regular file"), std::string::npos) << reply.Text;
            }
            EXPECT_EQ(Settings()->Norvan.MaxThreads, 17);
            EXPECT_EQ(UDVList.ExpandVariables("%udv_kept%"), "yes");
            // The session goes on.
            EXPECT_EQ(processor.Execute(session, "getstatus\n\r").Text.rfind("200\n", 0), 0u);
            std::error_code ec;
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(path);
        }
    }
}

}  // namespace

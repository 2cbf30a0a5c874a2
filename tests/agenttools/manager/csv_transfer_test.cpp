// CSV export and import of the agents list: a round trip gives the same agents, the file is private,
// bad lines are skipped with their message, and existing names are replaced or kept as answered.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/base/atomic_file.h"
#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/unopened_fifos.h"

using namespace nv;
using nvtest::ManagerFixture;

namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(CsvTransfer, ExportThenImportGivesTheSameAgents) {
    ManagerFixture fx;
    fx.Add("first", 1055, "pw one");
    fx.Add("with, comma", 2000, "p\"w");
    fx.Add("\"quoted\" name", 3000, "");
    const std::string csv = fx.home.File("agents.csv");
    fx.prompt.saveAnswers = {csv};
    fx.manager.ExportCsv();
    ASSERT_EQ(fx.prompt.saveRequests.size(), 1u);
    EXPECT_EQ(fx.prompt.saveRequests[0].title, "Export to");
    EXPECT_EQ(fx.prompt.saveRequests[0].filter, "CSV files|*.csv|All files|*.*");
    EXPECT_TRUE(fx.prompt.saveRequests[0].overwritePrompt);
    struct stat st{};
    ASSERT_EQ(::stat(csv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds every agent's password

    ManagerFixture other;
    other.prompt.openAnswers = {csv};
    other.manager.ImportCsv();
    EXPECT_EQ(other.prompt.openRequests.at(0).title, "Import from");
    ASSERT_EQ(other.list.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TOXARec& a = *fx.list.Item(i);
        const TOXARec& b = *other.list.Item(i);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Address, b.Address);
        EXPECT_EQ(a.Port, b.Port);
        EXPECT_EQ(a.Timeout, b.Timeout);
        EXPECT_EQ(a.Password, b.Password);
    }
    EXPECT_EQ(other.log.Caption, "Importing..");
    EXPECT_EQ(other.log.Lines, (std::vector<std::string>{"Importing..", "first agent .. added",
                                                         "with, comma agent .. added",
                                                         "\"quoted\" name agent .. added"}));
    other.ExpectFileEqualsList();
}

TEST(CsvTransfer, BadLinesAreSkippedAndTheImportGoesOn) {
    ManagerFixture fx;
    const std::string csv = fx.home.File("in.csv");
    WriteText(csv,
              "Address,Name,Port,Timeout,Password\r\n"
              "10.0.0.1,\"Lab, east\",1055,120000,\"pw\"\r\n"
              "10.0.0.2,\"west\",abc,120000,\"pw\"\r\n"
              "10.0.0.3,north,1056,60000,\r\n");
    fx.manager.ImportCsvFrom(csv);
    EXPECT_EQ(fx.log.Lines, (std::vector<std::string>{"Importing..", "Lab, east agent .. added",
                                                       "Error: Wrong \"Port\" field in line 3",
                                                       "north agent .. added"}));
    ASSERT_EQ(fx.list.Count(), 2);
    EXPECT_EQ(fx.list.Item(0)->Name, "Lab, east");
    EXPECT_EQ(fx.list.Item(1)->Timeout, 60000);
    EXPECT_EQ(fx.list.Item(1)->Password, "");
    fx.ExpectFileEqualsList();
}

TEST(CsvTransfer, WrongHeaderImportsNothing) {
    ManagerFixture fx;
    const std::string csv = fx.home.File("in.csv");
    WriteText(csv, "Name,Address,Port,Timeout,Password\r\n10.0.0.1,a,1,1,p\r\n");
    fx.manager.ImportCsvFrom(csv);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Wrong file format"});
    EXPECT_EQ(fx.list.Count(), 0);
    EXPECT_EQ(fx.log.Opened, 0);
    EXPECT_FALSE(FileExists(fx.manager.FileName()));
}

TEST(CsvTransfer, ExistingNamesAsAnswered) {
    const std::string lines =
        "Address,Name,Port,Timeout,Password\n"
        "10.0.0.1,a,1,1000,new\n"
        "10.0.0.2,b,2,1000,new\n"
        "10.0.0.3,c,3,1000,new\n";
    struct Case {
        std::deque<int> answers;
        size_t asked;
        const char* results;  // per agent: R replaced, S skipped
    };
    const Case cases[] = {
        {{mrYes, mrNo, mrYes}, 3, "RSR"},
        {{mrYesToAll}, 1, "RRR"},
        {{mrNo, mrNoToAll}, 2, "SSS"},
        {{mrNo, mrYesToAll}, 2, "SRR"},
    };
    for (const Case& c : cases) {
        ManagerFixture fx;
        for (const char* name : {"A", "B", "C"}) fx.Add(name, 9, "old");
        const std::string csv = fx.home.File("in.csv");
        WriteText(csv, lines);
        fx.prompt.answers = c.answers;
        fx.manager.ImportCsvFrom(csv);
        ASSERT_EQ(fx.prompt.asked.size(), c.asked) << c.results;
        EXPECT_EQ(fx.prompt.asked[0].text, "Agent named \"a\" already exists in the list\r\nReplace agent?");
        EXPECT_EQ(fx.prompt.asked[0].buttons, mbYes | mbNo | mbNoToAll | mbYesToAll);
        for (int i = 0; i < 3; ++i) {
            const std::string name(1, static_cast<char>('a' + i));
            const bool replaced = c.results[i] == 'R';
            EXPECT_EQ(fx.log.Lines.at(1 + i),
                      "Agent named \"" + name + "\" already exists in the list .." + (replaced ? " Replaced" : " Skipped"));
            const TOXARec* rec = fx.list.FindByName(name);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->Password, replaced ? "new" : "old") << c.results << " " << name;
        }
        EXPECT_EQ(fx.list.Count(), 3);
        fx.ExpectFileEqualsList();
    }
}

// What the import dialog may hand over that is no file to import - a FIFO no writer opens, /dev/zero and
// a link to it, a folder - is refused at once and unread with its reason, as is a file past the bound of
// an agents list: the box names the file, no line is imported, and the list file is not written. Should
// the import ever wait on the FIFO, a writer opens it after 15 s, which the time shows.
TEST(CsvTransfer, WhatIsNoFileToImportIsRefusedAtOnceAndUnread) {
    ManagerFixture fx;
    const std::string fifo = fx.home.File("pipe.csv"), zero = fx.home.File("zero.csv"),
                      folder = fx.home.File("folder.csv"), huge = fx.home.File("huge.csv");
    const nvtest::UnopenedFifos fifos({fifo});
    ASSERT_TRUE(fifos.Ok());
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    {
        // Sparse: past the bound without a byte written.
        std::ofstream(huge, std::ios::binary) << "Address,Name,Port,Timeout,Password\r\n";
        std::filesystem::resize_file(huge, 256ull * 1024 * 1024 + 1);
    }
    const struct {
        std::string path, why;
    } rows[] = {
        {fifo, NotRegularFileText(fifo)},
        {zero, NotRegularFileText(zero)},
        {"/dev/zero", NotRegularFileText("/dev/zero")},
        {folder, NotRegularFileText(folder)},
        {huge, "Cannot read file \"" + huge + "\": it is larger than 256 MB"},
    };
    const auto started = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        fx.prompt.asked.clear();
        fx.manager.ImportCsvFrom(row.path);
        EXPECT_EQ(fx.Asked(), std::vector<std::string>{row.why});
        EXPECT_EQ(fx.list.Count(), 0);
        EXPECT_EQ(fx.log.Opened, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(FileExists(fx.manager.FileName()));
}

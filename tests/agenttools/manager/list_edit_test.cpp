// New, Edit and Remove on the agents list: unique names ignoring case (the agent's own name in other
// letters is its own), the list file written after each change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/agenttools/manager/manager_fixture.h"
#include "core/base/atomic_file.h"

using namespace nv;
using nvtest::ManagerFixture;

TEST(AgentListEdits, NewEditRemoveKeepNamesUniqueAndTheFileCurrent) {
    ManagerFixture fx;
    const int32_t first = fx.Add("Alpha", 1055);
    fx.manager.Save();
    std::vector<std::string> names = {"alpha", "Beta"};  // the first clashes, the dialog opens again
    int edits = 0;
    fx.manager.EditAgent = [&](TOXARec& rec) {
        if (names.empty()) return false;
        rec.Name = names.front();
        rec.Address = "10.0.0.2";
        names.erase(names.begin());
        ++edits;
        return true;
    };
    const int32_t beta = fx.manager.NewAgent();
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Agent named \"alpha\" already exists in the list"});
    ASSERT_NE(beta, 0);
    EXPECT_EQ(fx.Rec(beta).Name, "Beta");
    fx.ExpectFileEqualsList();

    fx.prompt.asked.clear();
    names = {"BETA", "ALPHA"};  // another agent's name, then its own in other letters
    EXPECT_EQ(fx.manager.EditAgentParams(first), first);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Agent named \"BETA\" already exists in the list"});
    EXPECT_EQ(fx.Rec(first).Name, "ALPHA");
    fx.ExpectFileEqualsList();

    fx.prompt.asked.clear();
    fx.prompt.answers = {mrYes};
    fx.manager.RemoveAgents({first, beta});
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"2 record(s) will be deleted. Are you sure?"});
    EXPECT_EQ(fx.list.Count(), 0);
    fx.ExpectFileEqualsList();
}

TEST(AgentListEdits, DamagedFileShowsTheReadersMessage) {
    ManagerFixture fx;
    {
        FILE* f = fopen(fx.manager.FileName().c_str(), "wb");
        fputs("not an agents list at all", f);
        fclose(f);
    }
    fx.manager.LoadAgentList();
    ASSERT_EQ(fx.prompt.asked.size(), 1u);
    EXPECT_FALSE(fx.prompt.asked[0].text.empty());
    EXPECT_EQ(fx.list.Count(), 0);
}

// agents.lst whose every announced agent is there, with bytes after them or a count below them: the
// manager shows the agents counted and no box. One whose count runs past its agents shows the reader's
// message with what was read, the agents read kept.
TEST(AgentListEdits, AListReadInPartWithoutAnErrorShowsItsAgentsWithoutABox) {
    ManagerFixture fx;
    fx.Add("Alpha", 1055);
    fx.Add("Beta", 1056);
    ASSERT_TRUE(fx.manager.Save());
    const std::string whole = ReadWholeFile(fx.manager.FileName());
    ASSERT_EQ(whole.substr(4, 9), "YqOxaList");
    const auto withCount = [&whole](char count) {
        std::string bytes = whole;
        bytes[15] = count;  // the count's low byte, after the signature and the version
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> agents;
        const char* box;  // how the box begins; nullptr: no box
    } cases[] = {
        {"bytes after the agents", whole + std::string("\x07\x00\x00\x00tail", 8), {"Alpha", "Beta"}, nullptr},
        {"a count below the agents", withCount(1), {"Alpha"}, nullptr},
        {"a count above the agents", withCount(3), {"Alpha", "Beta"},
         "Cannot read OXA List. File may be corrupt\r\nRead: all "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileAtomic(fx.manager.FileName(), c.bytes);
        fx.prompt.asked.clear();
        fx.manager.LoadAgentList();
        std::vector<std::string> names;
        for (int i = 0; i < fx.list.Count(); ++i) names.push_back(fx.list.Item(i)->Name);
        EXPECT_EQ(names, c.agents);
        if (!c.box) {
            EXPECT_TRUE(fx.prompt.asked.empty()) << ::testing::PrintToString(fx.Asked());
        } else {
            ASSERT_EQ(fx.prompt.asked.size(), 1u);
            EXPECT_EQ(fx.prompt.asked[0].text.rfind(c.box, 0), 0u) << fx.prompt.asked[0].text;
        }
    }
}

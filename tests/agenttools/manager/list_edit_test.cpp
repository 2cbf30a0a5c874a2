// New, Edit and Remove on the agents list: unique names ignoring case (the agent's own name in other
// letters is its own), the list file written after each change.
#include <gtest/gtest.h>

#include "tests/agenttools/manager/manager_fixture.h"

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

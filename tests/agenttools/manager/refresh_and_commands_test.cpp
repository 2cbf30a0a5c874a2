// Refresh info and the bulk commands against agent stand-ins on loopback: the info state of each kind of
// answer, the question before many agents, the single-agent message and the log of several.
#include <gtest/gtest.h>

#include "tests/agenttools/manager/manager_fixture.h"
#include "tests/support/fake_agent.h"
#include "tests/support/loopback_servers.h"

using namespace nv;
using nvtest::FakeAgent;
using nvtest::ManagerFixture;

TEST(RefreshInfo, StatesOfEachKindOfAnswer) {
    ManagerFixture fx;
    FakeAgent answering("secret1"), scripted602("secret1"), silent("secret1"), split("secret1"), other("other-pw");
    scripted602.SetReply("GetInfo", "602\n");
    nvtest::FakeAgentBehaviour slow;
    // This delay is well above the 400 handed to Add for "silent" below, so the manager gives up
    // before the reply comes and the agent counts as not answering.
    slow.DelayMs = 1500;
    silent.SetBehaviour(slow);
    nvtest::FakeAgentBehaviour pieces;
    // The reply leaves in pieces cut at these offsets, and the state must come out the same as for
    // an unsplit reply, so the client may not take one read for a whole answer.
    pieces.SplitAt = {2, 7, 30};
    split.SetBehaviour(pieces);
    const int32_t a = fx.Add("answering", answering.Port());
    const int32_t b = fx.Add("scripted 602", scripted602.Port());
    const int32_t c = fx.Add("refused", nvtest::ClosedTcpPort());
    const int32_t d = fx.Add("silent", silent.Port(), "secret1", 400);
    const int32_t e = fx.Add("split", split.Port());
    // A wrong password: the agent answers "602" under a key the client cannot have, so the client reads
    // noise. That is a bad answer, never "Wrong Password".
    const int32_t f = fx.Add("wrong password", other.Port());
    // The ids go in reversed, and the checks below look up each agent by id, so they hold whatever
    // order the manager works in.
    fx.manager.RefreshInfo({f, e, d, c, b, a});

    EXPECT_EQ(fx.State(a), "operable");
    EXPECT_EQ(fx.Rec(a).AgentName, "fake agent");
    // The names are stored one per line with no break after the last, and EnabledTests holds one
    // mark per name in the same order, so three names go with "111".
    EXPECT_EQ(fx.Rec(a).AvailableTests, "Ping\r\nTCP\r\nUDP");
    EXPECT_EQ(fx.Rec(a).EnabledTests, "111");
    EXPECT_GT(fx.Rec(a).InfoTime, 0);
    // Here the password is right and the "602" is readable, yet it ends in the same state as the
    // noise from the wrong-password agent.
    EXPECT_EQ(fx.State(b), "bad answer");
    EXPECT_EQ(fx.State(c), "no answer");
    EXPECT_EQ(fx.State(d), "no answer");
    EXPECT_EQ(fx.State(e), "operable");
    EXPECT_EQ(fx.State(f), "bad answer");
    EXPECT_TRUE(fx.prompt.asked.empty());
    fx.ExpectFileEqualsList();
}

// An agent's information longer than the agents list stores: each value is cut where it is taken, at the
// bound or before a character that would cross it, and ends in "..."; what fits is kept whole; the list
// file is written and reads back with the cut values.
TEST(RefreshInfo, InformationLongerThanTheListStoresIsCutAtTheBound) {
    ManagerFixture fx;
    FakeAgent agent("secret1");
    const std::string longName(100000, 'n');
    // The euro sign (three bytes) from byte 65,531 on: the cut comes before it.
    const std::string acrossTheCut = std::string(65531, 'c') + std::string(2000, ' ').replace(0, 3, "\xE2\x82\xAC");
    // Exactly as long as the bound, so this value must be stored whole and without the dots.
    const std::string atTheBound(65535, 'v');
    agent.SetReply("GetInfo", "200 Ok\nAgentName=" + longName + "\nAgentPlatform=Linux\nAgentVersion=" + atTheBound +
                                  "\nAgentDeveloper=tests\nComment=" + acrossTheCut +
                                  "x\nAvailable tests=Ping\nEnabled tests=1\n");
    const int32_t a = fx.Add("long", agent.Port());
    fx.manager.RefreshInfo({a});
    EXPECT_EQ(fx.State(a), "operable");
    const TOXARec& r = fx.Rec(a);
    // The dots count towards the bound: 65,532 bytes of text and 3 dots make 65,535.
    EXPECT_EQ(r.AgentName, std::string(65532, 'n') + "...");
    // With the dots, 65,532 bytes remain for text. The euro sign fills offsets 65,531 to 65,533
    // and would be split, so the text stops at 65,531 and the stored value is 65,534 bytes long.
    EXPECT_EQ(r.Comment, std::string(65531, 'c') + "...");
    EXPECT_EQ(r.AgentVersion, atTheBound);
    EXPECT_EQ(r.AgentPlatform, "Linux");
    EXPECT_TRUE(fx.prompt.asked.empty());
    fx.ExpectFileEqualsList();
}

TEST(RefreshInfo, AsksBeforeTenAgentsNotBeforeNine) {
    ManagerFixture fx;
    FakeAgent agent("secret1");
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(fx.Add("agent " + std::to_string(i), agent.Port()));
    fx.prompt.answers = {mrNo};
    fx.manager.RefreshInfo(ids);
    ASSERT_EQ(fx.Asked(), std::vector<std::string>{"Test 10 selected remote agents?"});
    EXPECT_TRUE(agent.Requests().empty());
    fx.prompt.asked.clear();
    ids.pop_back();
    fx.manager.RefreshInfo(ids);
    EXPECT_TRUE(fx.prompt.asked.empty());
    EXPECT_EQ(agent.Requests().size(), 9u);
    fx.ExpectFileEqualsList();
}

TEST(BulkCommands, OneAgentGetsAMessageAndNoLog) {
    ManagerFixture fx;
    FakeAgent agent("secret1");
    const int32_t id = fx.Add("one", agent.Port());
    fx.manager.ReloadSettings({id});
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Operation: Reload settings for 1 agent(s)\r\nResult: Ok"});
    EXPECT_EQ(fx.log.Opened, 0);
    ASSERT_EQ(agent.Requests().size(), 1u);
    // The line feed comes before the carriage return, the reverse of a CR LF line end: the first
    // closes the command line, the second the whole text.
    EXPECT_EQ(agent.Requests()[0].Text, "ReloadCfg\n\r");
}

TEST(BulkCommands, SeveralAgentsWriteTheLog) {
    ManagerFixture fx;
    FakeAgent a("secret1"), b("secret1"), refused("secret1");
    auto s = refused.Settings();
    s.AllowManage = false;
    refused.ChangeSettings(s);
    const int32_t ia = fx.Add("alpha", a.Port());
    const int32_t ib = fx.Add("beta", b.Port());
    const int32_t ic = fx.Add("gamma", refused.Port());
    const int32_t id = fx.Add("delta", nvtest::ClosedTcpPort());
    // The ids go in reversed while the log lists the agents as they were added. It is not
    // alphabetical order either, since delta would then come before gamma.
    fx.manager.ReloadAgents({id, ic, ib, ia});
    EXPECT_TRUE(fx.prompt.asked.empty());
    EXPECT_EQ(fx.log.Caption, "Reload 4 agent(s)");
    ASSERT_EQ(fx.log.Lines.size(), 5u);
    EXPECT_EQ(fx.log.Lines[0], "Send command to alpha .. Ok");
    EXPECT_EQ(fx.log.Lines[1], "Send command to beta .. Ok");
    EXPECT_EQ(fx.log.Lines[2], "Send command to gamma .. Command is not allowed");
    // rfind from position 0 can match only at the start, so this is a prefix check. The error text
    // after it depends on the system and is only required to be there.
    EXPECT_EQ(fx.log.Lines[3].rfind("Send command to delta .. ", 0), 0u);
    EXPECT_GT(fx.log.Lines[3].size(), std::string("Send command to delta .. ").size());  // the socket's error
    EXPECT_EQ(fx.log.Lines[4], "Done");
    EXPECT_EQ(fx.log.ProgressMax, 4);
    // Progress counts agents tried, not agents that succeeded: two of these four failed and the
    // bar still reaches its end.
    EXPECT_EQ(fx.log.Progress, 4);
    EXPECT_EQ(a.Requests().at(0).Text, "ReloadApp\n\r");
}

TEST(BulkCommands, TheQuestionComesAtTenNotAtNine) {
    ManagerFixture fx;
    FakeAgent agent("secret1");
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(fx.Add("agent " + std::to_string(i), agent.Port()));
    fx.prompt.answers = {mrNo};
    fx.manager.ReloadSettings(ids);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Reload settings for 10 selected remote agent(s)?"});
    EXPECT_TRUE(agent.Requests().empty());
    fx.prompt.asked.clear();
    fx.prompt.answers = {mrYes};
    // The refused ReloadSettings sent nothing, so the ten requests counted below all come from
    // this call.
    fx.manager.ReloadAgents(ids);
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"Reload 10 selected remote agent(s)?"});
    EXPECT_EQ(agent.Requests().size(), 10u);
    fx.prompt.asked.clear();
    ids.pop_back();
    fx.manager.ReloadSettings(ids);
    EXPECT_TRUE(fx.prompt.asked.empty());
    EXPECT_EQ(fx.log.Caption, "Reload settings for 9 agent(s)");
    EXPECT_EQ(fx.log.Lines.back(), "Done");
}

// Unlike the reload commands, terminating asks even for one agent. After "Yes" the result still
// arrives as a message, so the second run leaves two texts: the question, then the result.
TEST(BulkCommands, TerminateAlwaysAsksOnce) {
    ManagerFixture fx;
    FakeAgent agent("secret1");
    const int32_t id = fx.Add("one", agent.Port());
    fx.prompt.answers = {mrNo};
    fx.manager.TerminateAgents({id});
    EXPECT_EQ(fx.Asked(), std::vector<std::string>{"1 agent(s) will be terminated. Are you sure?"});
    EXPECT_FALSE(agent.Ended());
    fx.prompt.asked.clear();
    fx.prompt.answers = {mrYes};
    fx.manager.TerminateAgents({id});
    EXPECT_EQ(fx.Asked(), (std::vector<std::string>{"1 agent(s) will be terminated. Are you sure?",
                                                    "Operation: Terminate 1 agent(s)\r\nResult: Ok"}));
    EXPECT_TRUE(agent.Ended());
    // An agent that ended answers nobody.
    fx.manager.RefreshInfo({id});
    EXPECT_EQ(fx.State(id), "no answer");
}

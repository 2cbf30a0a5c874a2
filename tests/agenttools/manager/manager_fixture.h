#pragma once
// The agent manager's operations over a list of agents in a temporary program folder, with scripted
// answers for its questions and the operation log kept in memory.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "agenttools/manager/agent_manager.h"
#include "agenttools/manager/operation_log.h"
#include "core/base/prompt.h"
#include "tests/support/temp_home.h"

namespace nvtest {

// agents.lst at path listing the agents (name, port) on loopback, each with the password "secret1" and the
// time-out given.
inline void WriteAgentsList(const std::string& path, const std::vector<std::pair<std::string, int>>& agents,
                            int timeoutMs) {
    nv::TOxaList file;
    for (const auto& [name, port] : agents) {
        nv::TOXARec r;
        r.Name = name;
        r.Address = "127.0.0.1";
        r.Port = port;
        r.Timeout = timeoutMs;
        r.Password = "secret1";
        file.Add(r, false);
    }
    file.SaveToFile(path);
}

struct ManagerFixture {
    TempHome home;
    nv::ScriptedPrompt prompt;
    nv::TOxaList list;
    nv::mgr::TAgentManager manager{list, home.File("agents.lst")};
    nv::mgr::TTextLog log;

    ManagerFixture() {
        nv::SetPrompt(&prompt);
        manager.Log = &log;
    }
    ~ManagerFixture() { nv::SetPrompt(nullptr); }

    int32_t Add(const std::string& name, int port, const std::string& password = "secret1", int timeoutMs = 2000) {
        nv::TOXARec r;
        r.Name = name;
        r.Address = "127.0.0.1";
        r.Port = port;
        r.Timeout = timeoutMs;
        r.Password = password;
        const int index = list.Add(r, false);
        EXPECT_GE(index, 0);
        return list.Item(index)->ID;
    }
    const nv::TOXARec& Rec(int32_t id) { return *list.FindByID(id); }
    std::string State(int32_t id) { return nv::AgentStateNames[Rec(id).InfoState]; }

    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& a : prompt.asked) out.push_back(a.text);
        return out;
    }

    // agents.lst read back with the list reader holds what the manager holds.
    void ExpectFileEqualsList() {
        nv::TOxaList back;
        back.LoadFromFile(manager.FileName());
        ASSERT_EQ(back.Count(), list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            const nv::TOXARec& a = *list.Item(i);
            const nv::TOXARec& b = *back.Item(i);
            EXPECT_EQ(a.ID, b.ID);
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.Address, b.Address);
            EXPECT_EQ(a.Port, b.Port);
            EXPECT_EQ(a.Timeout, b.Timeout);
            EXPECT_EQ(a.Password, b.Password);
            EXPECT_EQ(a.InfoState, b.InfoState);
            EXPECT_DOUBLE_EQ(a.InfoTime, b.InfoTime);
            EXPECT_EQ(a.AgentName, b.AgentName);
            EXPECT_EQ(a.AgentPlatform, b.AgentPlatform);
            EXPECT_EQ(a.AvailableTests, b.AvailableTests);
            EXPECT_EQ(a.EnabledTests, b.EnabledTests);
        }
    }
};

}  // namespace nvtest

// fake_oxa: a stand-in for the remote monitoring agent as a program, for tests only (the real agent is a
// program from outside that cannot run here). Tests copy it as "<folder>/oxa" beside oxa.ini.
//
//   oxa /info   writes [AgentInfo] into the folder's oxa.ini and ends;
//   oxa         runs as an application: serves the agent protocol through FakeAgent with the folder's
//               settings, and speaks the folder's agent messages: on 4 it sends a status record (copy
//               data 257) to the sender, on 5 it reads oxa.ini again, on 3 it ends and broadcasts 273;
//               SIGUSR1 broadcasts 260 (settings changed remotely), SIGUSR2 broadcasts 272 with its name.
// Every message and reload is written as a line to "<folder>/fake_oxa.log" for the tests to read.
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>

#include "agenttools/configurator/agent_messages.h"
#include "core/base/ini_file.h"
#include "core/settings/settings_helpers.h"
#include "platform/msgbus.h"
#include "platform/service_signals.h"
#include "tests/support/fake_agent.h"

using namespace nv;
using namespace nv::cfg;

namespace {

std::string Folder() { return ProgramFolder(); }

void Log(const std::string& line) { std::ofstream(Folder() + "fake_oxa.log", std::ios::app) << line << "\n"; }

int WriteInfo() {
    TIniFile ini(Folder() + "oxa.ini");
    ini.WriteString("AgentInfo", "Name", "OXA stand-in");
    ini.WriteString("AgentInfo", "Platform", "Linux");
    ini.WriteString("AgentInfo", "Version", "1.0 (test)");
    ini.WriteString("AgentInfo", "Developer", "Norvane tests");
    ini.UpdateFile();
    return 0;
}

struct Queue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<TAgentMessage> items;
    void Push(TAgentMessage message) {
        std::lock_guard<std::mutex> lock(m);
        items.push_back(std::move(message));
        cv.notify_all();
    }
    bool Pop(TAgentMessage& out, int ms) {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !items.empty(); })) return false;
        out = items.front();
        items.pop_front();
        return true;
    }
};

int RunApplication() {
    const std::string ini = Folder() + "oxa.ini";
    const uint32_t id = RegisterAgentMessage(Folder());
    const std::string self = AgentReceiverName();
    nvtest::FakeAgentSettings settings = nvtest::LoadFakeAgentSettings(ini);
    nvtest::FakeAgent agent(settings.Password);
    agent.ChangeSettings(settings);
    Queue queue;
    MsgBusServer server(self, [&](uint32_t messageId, const std::string& body) {
        TAgentMessage m;
        if (messageId != id || !DecodeAgentMessage(body, m)) throw std::runtime_error("not an agent message");
        queue.Push(m);
    });
    const auto broadcast = [&](uint32_t wParam, const std::string& sender) {
        MsgBusBroadcast(id, EncodeAgentMessage({wParam, sender}), self);
    };
    ServiceSignals::Handlers handlers;
    bool stop = false;
    handlers.stop = [&stop] { stop = true; };
    handlers.pause = [&] { Log("post 260"); broadcast(kAgentRemoteChange, ""); };
    handlers.resume = [&] { Log("post 272"); broadcast(kAgentWhoIsThere, self); };
    ServiceSignals caught(handlers);
    Log("started port " + std::to_string(agent.Port()));
    while (!stop) {
        caught.WaitAndDispatch(20);
        TAgentMessage m;
        if (!queue.Pop(m, 20)) continue;
        Log("got " + std::to_string(m.WParam) + " from " + m.Sender);
        if (m.WParam == kAgentHello && !m.Sender.empty()) {
            TAgentStatus s;
            s.Name = "OXA stand-in";
            s.Platform = "Linux";
            s.Version = "1.0 (test)";
            s.Developer = "Norvane tests";
            s.Running = true;
            s.ActiveConnections = 1;
            s.Performed = static_cast<int32_t>(agent.Requests().size());
            s.Rejected = 2;
            try {
                MsgBusSend(m.Sender, kMsgCopyData, EncodeCopyData({static_cast<uint64_t>(::getpid()), kStatusEverything, EncodeStatusRecord(s)}));
            } catch (const std::exception&) {
            }
        } else if (m.WParam == kAgentReload) {
            settings = nvtest::LoadFakeAgentSettings(ini);
            agent.ChangeSettings(settings);
            Log("reloaded port " + std::to_string(settings.Port) + " comment " + settings.Comment);
        } else if (m.WParam == kAgentQuit) {
            break;
        }
    }
    Log("ended");
    broadcast(kAgentEnded, "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "/info") return WriteInfo();
    return RunApplication();
}

#include "engine/cycle/test_thread.h"

#include <chrono>
#include <exception>

#include "core/model/deferred_free.h"
#include "core/model/test_timeouts.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/agent_request.h"
#include "engine/cycle/service_logon.h"
#include "engine/cycle/synchronize.h"
#include "engine/cycle/test_thread_classes.h"

namespace nv {

namespace {
std::atomic<uint64_t> gTestsStarted{0};

constexpr char kNoVerdict[] = "No result";
}  // namespace

bool IsResultStatus(uint8_t status) {
    switch (status) {
        case 1: case 2: case 3: case 4: case 7: case 8: case 10: return true;
        default: return false;
    }
}

uint8_t ReverseStatus(uint8_t status) {
    switch (status) {
        case 1: case 7: return 8;
        case 2: case 8: case 10: return 7;
        default: return status;
    }
}

uint64_t TestsStarted() { return gTestsStarted.load(); }

TCustomTestThread::TCustomTestThread(TCustomTest& test, THandler onResult, bool cloneState)
    : Test(&test), Clone(test.Clone(true)), OnResult(std::move(onResult)), instanceId_(test.InstanceId()) {
    // The clone is nobody's: its changes must not reach the list's handlers.
    Clone->OnChange = nullptr;
    if (cloneState) test.AssignStateTo(*Clone);
    // The run waits what the time-out stands for: 0 or below is the method's default, and no value
    // from a file, the import or the remote control may mean "no limit" or overflow in milliseconds.
    BoundTestTimeout(*Clone);
}

TCustomTestThread::~TCustomTestThread() = default;

bool TCustomTestThread::Start(std::unique_ptr<TCustomTestThread> thread, const TTestThreadEnv& env) {
    TCustomTestThread& t = *thread;
    t.env_ = env;
    ++gTestsStarted;
    t.Test->SetStatus(5, std::string(), 0);
    // After the checking status, which leaves it alone: the next run is due one interval after this start.
    t.Test->RunStartTime = Now();
    if (t.OnResult) t.OnResult(*t.Test);
    if (t.Clone->AgentId != -1) {
        TAgentRecord agent;
        if (env.FindAgent && env.FindAgent(t.Clone->AgentId, agent)) t.Agent = agent;
        else t.Clone->AgentId = -1;  // this run only: the listed test keeps its agent
    }
    if (t.Clone->AgentId == -1 && t.RunsAsServiceUser() && env.IsServiceMode && env.IsServiceMode()) {
        if (auto token = ServiceLogonToken()) {
            t.serviceUser_ = true;
            t.serviceToken_ = *token;
        }
    }
    TCustomTest* test = t.Test;
    // The worker posts the result and goes on to its next body: the main thread applies the results of
    // a turn of its event loop in a batch, in order, and the run's object goes with its call there.
    auto run = [th = std::shared_ptr<TCustomTestThread>(std::move(thread))]() {
        if (th->Execute()) th->env_.Workers->Post([th] { th->SyncStatus(); });
    };
    if (env.Workers && env.Workers->Start(std::move(run))) return true;
    // The program is closing: the test must not be left "Checking..".
    test->SetStatus(3, "Test was not started", 0);
    return false;
}

bool TCustomTestThread::RunsAsServiceUser() const {
    return TestThreadClass(Clone->GetMethodId()).RunsAsServiceUser;
}

void TCustomTestThread::DoAgentTest() {
    Status = 3;
    Reply = "not implemented";
}

bool TCustomTestThread::Terminated() const { return env_.Workers && env_.Workers->Terminated(); }

bool TCustomTestThread::WaitTerminated(int ms) const {
    if (!env_.Workers) return false;
    return env_.Workers->WaitTerminated(std::chrono::milliseconds(ms));
}

bool TCustomTestThread::AgentRequest(const std::string& request, std::string& reply, std::string& error) {
    const OxaResult r = OxaRequest(nullptr, Agent.Address, Agent.Port, Agent.Timeout, Agent.Password, request);
    reply = r.ReplyText;
    error = r.ErrorText;
    if (!r.Ok()) {
        Status = 3;
        Reply = "OXA: " + error;
        return false;
    }
    const int code = AgentReplyCode(reply);
    if (code >= 200 && code <= 299) return true;
    Status = 3;
    std::string text = AgentReplyLine(reply, 2, true);
    if (!text.empty()) text = AgentReplyLine(reply, 1, true) + " - " + text;
    else text = AgentReplyText(reply);
    std::string unescaped = AgentUnescapeCrLf(text);
    const auto b = unescaped.find_first_not_of(" \t\r\n");
    const auto e = unescaped.find_last_not_of(" \t\r\n");
    Reply = "OXA: " + (b == std::string::npos ? std::string() : unescaped.substr(b, e - b + 1));
    return false;
}

bool TCustomTestThread::Execute() {
    StartTime = Now();
    try {
        if (Clone->AgentId == -1) {
            TServiceUserScope asUser(ServiceUser());
            DoLocalTest();
        } else {
            DoAgentTest();
        }
    } catch (const std::exception& e) {
        // A check that fails unexpectedly still ends its run, or the test would stay "Checking..".
        Status = 3;
        Reply = e.what();
    } catch (...) {
        Status = 3;
        Reply = "Unknown error";
    }
    if (Clone->ReverseAlert) Status = ReverseStatus(Status);
    // A run without a verdict (0 would start again every second) or with a status no check may give.
    if (!IsResultStatus(Status)) {
        if (Status == 0 && Reply.empty()) Reply = kNoVerdict;
        Status = 3;
    }
    return !Terminated();
}

bool TCustomTestThread::ShowIntermediate(uint8_t status, const std::string& reply) {
    if (!env_.Workers || Terminated()) return false;
    // Only a checking status: a verdict shown here would be counted by nothing and overwritten later.
    if (status != 5) status = 5;
    return env_.Workers->Synchronize([this, status, reply] {
        TCustomTest* listed = env_.FindById ? env_.FindById(Clone->TestId) : nullptr;
        if (listed != Test || listed->InstanceId() != instanceId_) return;
        Test->SetStatus(status, reply, 0);
    });
}

bool TCustomTestThread::StillListed() const {
    TCustomTest* listed = env_.FindById ? env_.FindById(Clone->TestId) : nullptr;
    return listed == Test && listed->InstanceId() == instanceId_;
}

void TCustomTestThread::SyncStatus() {
    if (!StillListed()) return;  // deleted or replaced: dropped
    // The change event of SetStatus runs the alert actions, and one of them may delete this test (or
    // reload the list): the object stays allocated until the event loop's next turn, and each step
    // after the change looks the test up again.
    TDeferFreeScope keep;
    if (BeforeStatus) BeforeStatus(*Test);
    if (!StillListed()) return;
    Test->SetStatus(Status, Reply, 0);
    if (!StillListed()) return;
    if (OnResult) OnResult(*Test);
    if (!StillListed()) return;
    if (OnTerminate) OnTerminate(*Test);
}

}  // namespace nv

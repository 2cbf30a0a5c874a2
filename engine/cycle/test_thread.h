#pragma once
// The frame of every test run. A test thread takes a private copy (clone) of the listed test in the main
// thread, runs the check on the copy in a worker thread (here or through the test's remote agent), turns
// the outcome into a status and a reply, and posts them back to the listed test in the main thread (applied
// in a batch per turn of its event loop), only when that very test object is still in the list.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/custom_test.h"
#include "core/base/datetime.h"
#include "core/base/system_helpers.h"

namespace nv {

class TWorkerGroup;

// The remote agent a test runs through (copied from the agents list at the start of a run).
struct TAgentRecord {
    std::string Address;
    int Port = 0;
    int Timeout = 0;  // ms
    std::string Password;
};

// What a test thread needs of the program; the monitor fills it and keeps it alive while threads run.
struct TTestThreadEnv {
    TWorkerGroup* Workers = nullptr;
    // Main thread: the listed test with this id, or none.
    std::function<TCustomTest*(int32_t id)> FindById;
    // Main thread: the agent of this id; false when the agents list has none.
    std::function<bool(int32_t id, TAgentRecord& agent)> FindAgent;
    // Running as a service: the kinds that run as the service user switch to its token.
    std::function<bool()> IsServiceMode;
};

// The statuses a check may end with; anything else becomes 3 "Unknown".
bool IsResultStatus(uint8_t status);
// 1 and 7 become 8; 2, 8 and 10 become 7; every other status is returned unchanged.
uint8_t ReverseStatus(uint8_t status);

// Test threads created since the program started (shown by the main window).
uint64_t TestsStarted();

class TCustomTestThread {
public:
    using THandler = std::function<void(TCustomTest&)>;

    // Main thread. Clones test (with its state too when cloneState is set, for checks that see the last
    // result). Start runs the rest of the construction.
    TCustomTestThread(TCustomTest& test, THandler onResult = {}, bool cloneState = false);
    virtual ~TCustomTestThread();
    TCustomTestThread(const TCustomTestThread&) = delete;
    TCustomTestThread& operator=(const TCustomTestThread&) = delete;

    // Main thread: counts the run, shows "Checking.." on the listed test, picks the agent and starts the
    // worker, which then owns the thread object. False when the group refused it (stopping); the test then
    // keeps "Checking.." no longer: it gets 3 "Unknown".
    static bool Start(std::unique_ptr<TCustomTestThread> thread, const TTestThreadEnv& env);

    TCustomTest* Test;  // the listed test; touched only in the main thread
    std::unique_ptr<TCustomTest> Clone;
    TDateTime StartTime = 0.0;
    uint8_t Status = 0;
    std::string Reply;
    TAgentRecord Agent;
    THandler BeforeStatus;  // main thread, just before the result is stored
    THandler OnResult;      // main thread, after the status changed
    THandler OnTerminate;   // main thread, after the result of this run was stored

protected:
    virtual void DoLocalTest() = 0;
    // Default for checks that cannot run through an agent.
    virtual void DoAgentTest();
    // Whether DoLocalTest runs as the service logon user in service mode (the method table says).
    virtual bool RunsAsServiceUser() const;

    // One exchange with the test's agent; on failure Status and Reply hold the "OXA: " error.
    bool AgentRequest(const std::string& request, std::string& reply, std::string& error);
    // True once the program asked workers to stop; long checks poll it and end early.
    bool Terminated() const;
    // Waits up to ms milliseconds; true when told to stop meanwhile.
    bool WaitTerminated(int ms) const;
    // Shows a checking status (5) with reply on the listed test while the check goes on; not a result. False
    // when the program is closing.
    bool ShowIntermediate(uint8_t status, const std::string& reply);
    // The service user's token for this run (none outside service mode or without a logon).
    const UserToken* ServiceUser() const { return serviceUser_ ? &serviceToken_ : nullptr; }

private:
    // Worker: runs the check; false when the program is closing and no result is to be handed over.
    bool Execute();
    void SyncStatus();
    // Main thread: whether the test this run started for is still that one in the list.
    bool StillListed() const;

    uint64_t instanceId_ = 0;
    TTestThreadEnv env_;
    bool serviceUser_ = false;
    UserToken serviceToken_{};
};

}  // namespace nv

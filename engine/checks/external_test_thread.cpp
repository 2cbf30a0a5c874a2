/*
 * Runs an outside program, here or through the agent, and judges its exit code by a condition and
 * a level from the test's record. Both paths work out the kill time alike and hand the exit code
 * to Judge. A local run that does not finish has no exit code to judge and stays at status 3.
 */
#include "engine/checks/external_test_thread.h"

#include "core/model/test_classes.h"
#include "core/settings/settings_helpers.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/program_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/external_program.h"

namespace nv {

TExternalTestThread::TExternalTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TExternalProgTest>(*Clone)) {}

void TExternalTestThread::Judge(uint32_t exitCode) {
    Reply = std::to_string(exitCode);
    // Exit codes are compared unsigned, so a negative level wraps: -1 becomes 4294967295 and
    // equals the exit code of a program that ended with -1.
    const auto level = static_cast<uint32_t>(rec_.ErrorLevel);
    bool bad = false;
    // The condition describes the bad case, not the good one: with condition 1 and level 0, exit
    // code 2 gives status 8 and 0 gives 7. A condition outside 0 to 3 leaves bad false, so the
    // status is 7.
    switch (rec_.Condition) {
        case 0: bad = exitCode < level; break;
        case 1: bad = exitCode > level; break;
        case 2: bad = exitCode == level; break;
        case 3: bad = exitCode != level; break;
        default: break;
    }
    Status = bad ? 8 : 7;
}

void TExternalTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    // The record holds seconds and the runner takes milliseconds: 30 becomes 30000. Zero stands
    // for no kill.
    const int killMs = rec_.UseKillAfter ? rec_.KillAfter * 1000 : 0;
    const auto run = RunExternalProgram(rec_.CommandLine, ProgramFolder(), killMs, ServiceUser(),
                                        [this] { return Terminated(); });
    if (run.finished) Judge(run.exitCode);
}

void TExternalTestThread::DoAgentTest() {
    std::string reply, error;
    const int killMs = rec_.UseKillAfter ? rec_.KillAfter * 1000 : 0;
    if (!AgentRequest(AgentExternalProgramRequest(rec_.CommandLine, ProgramFolder(), rec_.WindowMode, killMs), reply,
                      error))
        return;
    try {
        // Read as 64 bits and then cut to 32, so -1 and 4294967295 in a reply both give the same
        // exit code.
        Judge(static_cast<uint32_t>(AgentTextInt64(AgentReplyLine(reply, 2, true))));
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateExternalTestThread(TCustomTest& test) {
    return std::make_unique<TExternalTestThread>(test);
}

}  // namespace nv

/*
 * Counts the running instances of a program, here or through the agent, and lets Judge compare the
 * count with the optional bounds.
 */
#include "engine/checks/process_test_thread.h"

#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/program_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/process_list.h"

namespace nv {

TProcessTestThread::TProcessTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TProcessTest>(*Clone)) {}

// Both bounds are inclusive: with a minimum of 1 and a maximum of 3, counts 1 to 3 give 7, while 0
// and 4 give 8. With both off, the result is 7.
void TProcessTestThread::Judge(int count) {
    Reply = std::to_string(count);
    if (rec_.UseMinCount && count < rec_.MinCount)
        Status = 8;
    else if (rec_.UseMaxCount && count > rec_.MaxCount)
        Status = 8;
    else
        Status = 7;
}

void TProcessTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    try {
        // Without UseUser the stored name and password are not passed on.
        const int n = rec_.UseUser ? CountProcesses(rec_.Computer, rec_.Process, rec_.Username, rec_.Password)
                                   : CountProcesses(rec_.Computer, rec_.Process, {}, {});
        // A negative count is a failure, not a number to judge; status 3 and the empty reply stay.
        if (n >= 0) Judge(n);
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

void TProcessTestThread::DoAgentTest() {
    std::string reply, error;
    if (!AgentRequest(AgentProcessRequest(rec_.Computer, rec_.Process, rec_.UseUser, rec_.Username, rec_.Password),
                      reply, error))
        return;
    try {
        Judge(AgentTextInt(AgentReplyLine(reply, 2, true)));
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateProcessTestThread(TCustomTest& test) {
    return std::make_unique<TProcessTestThread>(test);
}

}  // namespace nv

#include "engine/checks/service_test_thread.h"

#include "core/model/test_classes.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/program_test_requests.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/service_query.h"

namespace nv {

TServiceTestThread::TServiceTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TServiceTest>(*Clone)) {}

void TServiceTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    try {
        if (!LoadServiceApi()) return;
        const TElapsed elapsed;
        // Another computer's manager is reached over ssh with the service user's keys: a share
        // connection with the test's user name and password would change nothing for it, so none is made.
        bool managerOpened = false;
        if (InterrogateService(rec_.Computer, rec_.Service, managerOpened) == 0) {
            Status = 7;
            Reply = elapsed.MsText();
        } else {
            Status = managerOpened ? 8 : 3;
        }
    } catch (const std::exception&) {
        Status = 3;
        Reply.clear();
    }
}

void TServiceTestThread::DoAgentTest() {
    std::string reply, error;
    const TElapsed elapsed;
    if (!AgentRequest(AgentServiceRequest(rec_.Computer, rec_.Service, rec_.UseUser, rec_.Username, rec_.Password),
                      reply, error))
        return;
    Status = AgentReplyLine(reply, 2, true) == "1" ? 7 : 8;
    Reply = elapsed.MsText();
}

std::unique_ptr<TCustomTestThread> CreateServiceTestThread(TCustomTest& test) {
    return std::make_unique<TServiceTestThread>(test);
}

}  // namespace nv

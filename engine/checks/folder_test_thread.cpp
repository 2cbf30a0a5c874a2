#include "engine/checks/folder_test_thread.h"

#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/folder_walk.h"
#include "engine/probes/path_access.h"
#include "engine/probes/size_text.h"

namespace nv {

namespace {

// The limit is compared with the full size, while the reply is built from size / 1024 in whole
// units. A size of 1535 is passed on as 1, yet it exceeds a limit of 1500 and gives 8; a size
// equal to the limit gives 7.
void Judge(int64_t size, int64_t maxSize, uint8_t& status, std::string& reply) {
    reply = SizeText(size / 1024);
    status = size > maxSize ? 8 : 7;
}

}  // namespace

TFolderTestThread::TFolderTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TFolderSizeTest>(*Clone)) {}

void TFolderTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    TFileAccess files([this] { return Terminated(); });
    const int64_t size = FolderSize(files, ExpandFilePath(rec_.File, rec_.UseMacros), rec_.SubFolders);
    // The status 3 and the empty reply set above are then the result.
    if (size < 0) return;  // nothing of that name
    Judge(size, rec_.MaxSize, Status, Reply);
}

void TFolderTestThread::DoAgentTest() {
    std::string reply, error;
    const std::string request = AgentFolderSizeRequest(ExpandFilePath(rec_.File, rec_.UseMacros), rec_.SubFolders);
    if (!AgentRequest(request, reply, error)) return;
    try {
        Judge(AgentTextInt64(AgentReplyLine(reply, 2, true)), rec_.MaxSize, Status, Reply);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateFolderTestThread(TCustomTest& test) {
    return std::make_unique<TFolderTestThread>(test);
}

}  // namespace nv

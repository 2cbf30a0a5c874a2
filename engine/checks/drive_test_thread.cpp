/*
 * Compares the free space of a drive with the smallest amount allowed. The probe on this computer
 * and the agent's reply both end in Judge, which works in kilobytes and writes the reply and the
 * status.
 */
#include "engine/checks/drive_test_thread.h"

#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/drive_space.h"
#include "engine/probes/size_text.h"

namespace nv {

TDriveTestThread::TDriveTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TDiskSpaceTest>(*Clone)) {}

void TDriveTestThread::Judge(int64_t freeKb) {
    Reply = SizeText(freeKb);
    // Free space equal to the minimum still passes; only less gives 8.
    Status = freeKb < rec_.MinFreeSpace ? 8 : 7;
}

void TDriveTestThread::DoLocalTest() {
    Reply.clear();
    std::string why;
    const int64_t freeKb = DriveFreeKb(rec_.Drive, &why);
    // A negative result marks a failed probe and must not reach Judge, where it would count as a
    // full drive.
    if (freeKb < 0) {
        // Unknown, and why: a letter with no folder behind it, or the system's reason.
        Status = 3;
        Reply = why;
        return;
    }
    Judge(freeKb);
}

void TDriveTestThread::DoAgentTest() {
    std::string reply, error;
    if (!AgentRequest(AgentDiskSpaceRequest(rec_.Drive), reply, error)) return;
    try {
        // The number is divided by 1024 to get Judge's kilobytes: 1048576 becomes 1024. The
        // division drops the remainder, so 2047 becomes 1.
        Judge(AgentTextInt64(AgentReplyLine(reply, 3, true)) / 1024);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateDriveTestThread(TCustomTest& test) {
    return std::make_unique<TDriveTestThread>(test);
}

}  // namespace nv

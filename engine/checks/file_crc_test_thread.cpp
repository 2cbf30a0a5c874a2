/*
 * Computes a file's CRC and compares it with the one stored in the test. Locally a share path is
 * read through TFileAccess and other paths go to FileCrc32; an agent returns the number in its
 * reply. A match gives status 7 and a mismatch 10, while a file or reply that cannot be read gives
 * 3.
 */
#include "engine/checks/file_crc_test_thread.h"

#include <functional>
#include <vector>

#include "core/base/crc.h"
#include "core/base/file_crc.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/path_access.h"
#include "engine/probes/share_access.h"

namespace nv {

namespace {

// FileCrc32 for a file on a share, read through the share layer.
int64_t ShareFileCrc32(const std::string& name, const std::function<bool()>& stopped) {
    TFileAccess files(stopped);
    files.Open(name);
    uint32_t crc = 0;
    CrcInit(crc);
    // The file passes through one 64 KB buffer, so its size does not affect memory use; 150000
    // bytes take at least three reads. A read of 0 bytes ends the loop.
    std::vector<char> block(65536);
    while (const size_t n = files.Read(block.data(), block.size())) CrcUpdateBuffer(block.data(), n, crc);
    // Widened from unsigned, so the result is never negative: FFFFFFFF hex becomes 4294967295, not
    // -1.
    return static_cast<int64_t>(crc);
}

}  // namespace

TFileCRCTestThread::TFileCRCTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TFileCRCTest>(*Clone)) {}

void TFileCRCTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    try {
        // The program's stop ends a long read between blocks.
        const auto stopped = [this] { return Terminated(); };
        // Both branches get the same stop callback and return the CRC as a 64-bit number, so the
        // comparison below serves either.
        const int64_t crc =
            IsSharePath(rec_.File) ? ShareFileCrc32(rec_.File, stopped) : FileCrc32(rec_.File, {}, stopped);
        Status = crc == rec_.CRC ? 7 : 10;
    } catch (const std::exception&) {
        Status = 3;  // unreadable: no verdict
    }
}

void TFileCRCTestThread::DoAgentTest() {
    std::string reply, error;
    if (!AgentRequest(AgentFileCrcRequest(rec_.File), reply, error)) return;
    try {
        Reply.clear();
        // The conversion runs before Status is assigned, so an unreadable number goes to the
        // handler and is not taken for a mismatch.
        Status = AgentTextInt64(AgentReplyLine(reply, 2, true)) == rec_.CRC ? 7 : 10;
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateFileCRCTestThread(TCustomTest& test) {
    return std::make_unique<TFileCRCTestThread>(test);
}

}  // namespace nv

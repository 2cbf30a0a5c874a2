/*
 * Checks that a network share can be reached or has enough free space. DoLocalTest gets the
 * figures from UncFreeSpace, DoAgentTest from the lines of an agent's reply. In mode 0 getting
 * them is enough for status 7, with the elapsed time as reply; otherwise both hand them to
 * JudgeSpace, so the limits work alike on either way.
 */
#include "engine/checks/unc_test_thread.h"

#include <cerrno>

#include "core/base/system_helpers.h"
#include "core/settings/settings.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/elapsed.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/size_text.h"
#include "engine/probes/unc_free_space.h"

namespace nv {

TUNCTestThread::TUNCTestThread(TCustomTest& test) : TCustomTestThread(test), rec_(DiskTestRecord<TUNCTest>(*Clone)) {}

void TUNCTestThread::JudgeSpace(const TUNCRec& rec, uint64_t total, uint64_t totalFree, uint64_t callerFree,
                                uint8_t& status, std::string& reply) {
    // In another mode the caller's status and reply stand, which is 8 with an empty reply in both
    // callers.
    if (rec.TestMode != 1 && rec.TestMode != 2) return;
    const uint64_t free = rec.TestMode == 1 ? callerFree : totalFree;
    int64_t value = 0;
    if (rec.InPercent) {
        if (total == 0) {  // nothing to divide by: no verdict
            status = 3;
            reply.clear();
            return;
        }
        // The 128-bit product keeps free * 100 from overflowing on huge shares. The division cuts
        // off: 199 free of 1000 gives 19, which fails a minimum of 20.
        value = static_cast<int64_t>(static_cast<unsigned __int128>(free) * 100 / total);
        reply = std::to_string(value) + " %";
    } else {
        // MinFreeSpace is compared in units of 1024 bytes here and in percent above; reaching it
        // exactly passes.
        value = static_cast<int64_t>(free / 1024);
        reply = SizeText(value);
    }
    status = value >= rec.MinFreeSpace ? 7 : 8;
}

void TUNCTestThread::DoLocalTest() {
    const TElapsed elapsed;
    Reply.clear();
    Status = 8;
    // A set flag with an empty name counts as no user, and then the password is not passed either.
    const bool withUser = rec_.UseUser && !rec_.Username.empty();
    uint64_t total = 0, totalFree = 0, callerFree = 0;
    if (!UncFreeSpace(rec_.UNC, total, totalFree, callerFree, withUser ? rec_.Username : std::string(),
                      withUser ? rec_.Password : std::string())) {
        // Copied at once, because the calls below may change errno.
        const int err = errno;
        if (rec_.TestMode != 0) Status = 3;  // mode 0 keeps 8: the share is not available
        if (Settings()->Misc.UNCShowErrors) {
            Reply = SystemErrorText(err);
            if (Reply.size() >= 2 && Reply.compare(Reply.size() - 2, 2, "\r\n") == 0) Reply.resize(Reply.size() - 2);
        }
        return;
    }
    if (rec_.TestMode == 0) {
        Reply = elapsed.MsText();
        Status = 7;
        return;
    }
    JudgeSpace(rec_, total, totalFree, callerFree, Status, Reply);
}

void TUNCTestThread::DoAgentTest() {
    const TElapsed elapsed;
    std::string reply, error;
    if (!AgentRequest(AgentUncRequest(rec_.UNC, rec_.UseUser, rec_.Username, rec_.Password), reply, error)) {
        // Just a test error reported by the agent itself means that the share is unavailable.
        // Trouble in reaching the agent, or modes other than 0, keep the status already there.
        if (rec_.TestMode == 0 && error.empty() && AgentReplyCode(reply) == kAgentReplyTestError) {
            Status = 8;
            Reply.clear();
        }
        return;
    }
    Status = 8;
    Reply.clear();
    try {
        // All three lines are read before the mode is looked at, so a malformed number ends in
        // status 3 even in mode 0.
        const auto total = static_cast<uint64_t>(AgentTextInt64(AgentReplyLine(reply, 2, true)));
        const auto totalFree = static_cast<uint64_t>(AgentTextInt64(AgentReplyLine(reply, 3, true)));
        const auto callerFree = static_cast<uint64_t>(AgentTextInt64(AgentReplyLine(reply, 4, true)));
        if (rec_.TestMode == 0) {
            // Measured on this side, so it includes the exchange with the agent.
            Reply = elapsed.MsText();
            Status = 7;
            return;
        }
        JudgeSpace(rec_, total, totalFree, callerFree, Status, Reply);
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateUNCTestThread(TCustomTest& test) {
    return std::make_unique<TUNCTestThread>(test);
}

}  // namespace nv

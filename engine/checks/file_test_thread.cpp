/*
 * Judges a file or folder by whether it exists and, if it does, by its last-write time against age
 * limits in minutes. The local run gets that time from FileDosTime and the agent run reads it from
 * the agent's reply; both pass it to Verdict, so the two routes judge alike. A file the agent
 * reports as missing is decided in DoAgentTest itself, as there is no time to read.
 */
#include "engine/checks/file_test_thread.h"

#include "core/base/file_helpers.h"
#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/folder_walk.h"
#include "engine/probes/path_access.h"
#include "engine/probes/share_access.h"

namespace nv {

namespace {

constexpr double kMinutesPerDay = 1440.0;

}  // namespace

// On false, time is left as it was, so a caller must look at the result before using it.
bool FileDosTime(const std::string& path, TDateTime& time) {
    if (IsSharePath(path)) {
        TFileAccess files;
        struct stat st {};
        if (!files.Stat(path, st)) return false;
        time = FileTimeOf(st);
        return true;
    }
    const auto entry = FindFirstEntry(path);
    if (!entry) return false;
    time = FileTimeOf(entry->info);
    return true;
}

TFileTestThread::TFileTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TFileExistsTest>(*Clone)) {}

uint8_t TFileTestThread::Verdict(const TFileExistsRec& rec, bool exists, TDateTime fileTime, TDateTime now) {
    uint8_t status = exists == static_cast<bool>(rec.OkIfExists) ? 7 : 8;
    if (!exists) return status;
    // Date-times count in days, hence the division: a MaxAge of 60 puts the limit about 0.0417 day
    // before now. A wanted file written 90 minutes ago (0.0625 day) lies before that limit and
    // gets 8.
    const TDateTime maxAgeLimit = now - rec.MaxAge / kMinutesPerDay;
    const TDateTime minAgeLimit = now - rec.MinAge / kMinutesPerDay;
    if (rec.OkIfExists) {
        if (rec.UseMaxAge && fileTime < maxAgeLimit) status = 8;
        if (rec.UseMinAge && fileTime > minAgeLimit) status = 8;
    } else {
        // Not to exist, but there: only a file outside the age limits raises the alert.
        if (rec.UseMaxAge && fileTime > maxAgeLimit) status = 7;
        if (rec.UseMinAge && fileTime < minAgeLimit) status = 7;
    }
    return status;
}

std::string TFileTestThread::Path() const {
    std::string path = rec_.File;
    // One trailing backslash is dropped before macros are expanded; a lone "\" stays, since
    // removing it would leave an empty path.
    if (path.size() > 1 && path.back() == '\\') path.pop_back();
    return ExpandFilePath(path, rec_.UseMacros);
}

void TFileTestThread::DoLocalTest() {
    Reply.clear();
    TDateTime time = 0;
    const bool exists = FileDosTime(Path(), time);
    Status = Verdict(rec_, exists, time, Now());
}

void TFileTestThread::DoAgentTest() {
    std::string reply, error;
    if (!AgentRequest(AgentFileExistsRequest(Path()), reply, error)) {
        // After any other failed request this method leaves Status and Reply untouched.
        if (error.empty() && AgentReplyCode(reply) == kAgentReplyTestError) {  // the file is not there
            Status = rec_.OkIfExists ? 8 : 7;
            Reply.clear();
        }
        return;
    }
    try {
        Reply.clear();
        (void)AgentTextInt64(AgentReplyLine(reply, 2, true));
        const TDateTime time = AgentTextDate(AgentReplyLine(reply, 4, true));
        Status = Verdict(rec_, true, time, Now());
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateFileTestThread(TCustomTest& test) {
    return std::make_unique<TFileTestThread>(test);
}

}  // namespace nv

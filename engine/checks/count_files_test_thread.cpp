/*
 * Counts the entries of a folder that match the test's settings and compares the number with its
 * limit. The local path checks the folder and walks it itself; the agent path sends the same
 * settings as a request and reads the number from the reply. Both expand the macros on this
 * computer first, and both end in the same verdict: status 8 above the limit, else 7.
 */
#include "engine/checks/count_files_test_thread.h"

#include <sys/stat.h>

#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/folder_walk.h"
#include "engine/probes/path_access.h"

namespace nv {

TCountFilesTestThread::TCountFilesTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TCountFilesTest>(*Clone)) {}

void TCountFilesTestThread::DoLocalTest() {
    Reply.clear();
    Status = 3;
    // The separator is cut before the macros are expanded, so one that the expansion itself adds
    // at the end stays.
    const std::string folder = ExpandFilePath(WithoutTrailingSeparator(rec_.Folder), rec_.UseMacros);
    TCountSettings settings;
    settings.Mask = ExpandFilePath(rec_.Mask, rec_.UseMacros);
    settings.SubFolders = rec_.SubFolders;
    settings.CountMode = rec_.CountMode;
    settings.CountValue = rec_.CountValue;
    TFileAccess files([this] { return Terminated(); });
    struct stat st {};
    if (!files.Stat(folder, st) || !S_ISDIR(st.st_mode)) return;  // a missing folder: no verdict
    const int64_t n = CountMatchingFiles(files, folder, settings, Now());
    Reply = std::to_string(n);
    // The limit itself still passes: with FilesLimit 10, a count of 10 gives 7 and 11 gives 8.
    Status = n > rec_.FilesLimit ? 8 : 7;
}

void TCountFilesTestThread::DoAgentTest() {
    std::string reply, error;
    const std::string folder = ExpandFilePath(WithoutTrailingSeparator(rec_.Folder), rec_.UseMacros);
    const std::string request = AgentCountFilesRequest(folder, ExpandFilePath(rec_.Mask, rec_.UseMacros),
                                                       rec_.SubFolders, rec_.CountMode, rec_.CountValue);
    // When the request fails, this method leaves Status and Reply as they are.
    if (!AgentRequest(request, reply, error)) return;
    try {
        const int64_t n = AgentTextInt64(AgentReplyLine(reply, 2, true));
        Reply = std::to_string(n);
        Status = n > rec_.FilesLimit ? 8 : 7;
    } catch (const EConvertError& e) {
        Status = 3;
        Reply = e.what();
    }
}

std::unique_ptr<TCustomTestThread> CreateCountFilesTestThread(TCustomTest& test) {
    return std::make_unique<TCountFilesTestThread>(test);
}

}  // namespace nv

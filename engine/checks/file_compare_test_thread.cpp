/*
 * Compares two files, or searches a file for another file's contents or for a text, as the alert
 * mode says. The modes come in pairs that ask the same question and alert on opposite answers: 0
 * and 1 on difference or equality, 2 and 3 as well as 4 and 5 on found or not found. Locally the
 * files are read through one TFileAccess; through an agent only a yes or no comes back and is
 * mapped to the same statuses.
 */
#include "engine/checks/file_compare_test_thread.h"

#include <sys/stat.h>

#include "engine/agent/agent_protocol.h"
#include "engine/agent/disk_test_requests.h"
#include "engine/checks/file_check_paths.h"
#include "engine/probes/file_search.h"
#include "engine/probes/path_access.h"

namespace nv {

namespace {

std::string NotFoundText(const std::string& path) {
    // Cuts at the last separator of either kind, so "C:\data\a.txt" and "/data/a.txt" both report
    // "a.txt".
    const size_t sep = path.find_last_of("/\\");
    return "File \"" + (sep == std::string::npos ? path : path.substr(sep + 1)) + "\" not found";
}

}  // namespace

TFileCompareTestThread::TFileCompareTestThread(TCustomTest& test)
    : TCustomTestThread(test), rec_(DiskTestRecord<TFileCompareTest>(*Clone)) {}

void TFileCompareTestThread::DoLocalTest() {
    Reply.clear();
    const std::string name1 = ExpandFilePath(rec_.File1, rec_.UseMacros1);
    const std::string name2 = ExpandFilePath(rec_.File2, rec_.UseMacros2);
    Status = 3;
    try {
        // The program's stop ends a long read between blocks.
        TFileAccess files([this] { return Terminated(); });
        struct stat st1 {}, st2 {};
        if (!files.Stat(name1, st1)) {
            Reply = NotFoundText(name1);
            return;
        }
        const int mode = rec_.AlertMode;
        // Only modes 0 to 3 have a second file. In modes 4 and 5 File2 holds the text to look for,
        // so checking it as a path would end those tests here.
        if (mode >= 0 && mode <= 3 && !files.Stat(name2, st2)) {
            Reply = NotFoundText(name2);
            return;
        }
        switch (mode) {
            case 0:
            case 1: {
                bool differ = false;
                // The first difference settles it, so the contents, the costly check, are read
                // only when the enabled time and size checks found none. Times are compared in
                // whole seconds. With no check enabled the files count as equal.
                if (rec_.CheckTime && st1.st_mtim.tv_sec != st2.st_mtim.tv_sec) differ = true;
                else if (rec_.CheckSize && st1.st_size != st2.st_size) differ = true;
                else if (rec_.CheckContent && !FilesEqual(files, name1, name2)) differ = true;
                // Mode 0 alerts when the files differ, mode 1 when they do not: in mode 1 with
                // equal files both sides are false, the comparison holds and the status is 8.
                Status = (mode == 0) == differ ? 8 : 7;
                break;
            }
            case 2:
            case 3: {
                const bool found = FileContainsFile(files, name1, name2) != -1;
                // Mode 2 alerts when the contents are found, mode 3 when they are not.
                Status = (mode == 2) == found ? 8 : 7;
                break;
            }
            case 4:
            case 5: {
                const bool found = SearchInFile(files, name1, name2, rec_.CaseSensitive, rec_.WholeWords) != -1;
                Status = (mode == 4) == found ? 8 : 7;
                break;
            }
            default: break;
        }
    } catch (const std::exception& e) {
        // An exception during the comparison gives 8 with its text, while a missing file, handled
        // above, stays at 3.
        Status = 8;
        Reply = std::string("Error: ") + e.what();
    }
}

void TFileCompareTestThread::DoAgentTest() {
    const std::string name1 = ExpandFilePath(rec_.File1, rec_.UseMacros1);
    const std::string name2 = ExpandFilePath(rec_.File2, rec_.UseMacros2);
    std::string reply, error;
    const std::string request = AgentFileCompareRequest(rec_.AlertMode, name1, name2, rec_.CheckTime, rec_.CheckSize,
                                                        rec_.CheckContent, rec_.CaseSensitive, rec_.WholeWords);
    if (!AgentRequest(request, reply, error)) return;
    Reply.clear();
    const bool yes = AgentReplyLine(reply, 2, true) == "1";
    const int mode = rec_.AlertMode;
    // In these modes a yes is the alert: for mode 1 it means equal files, for 2 and 4 a hit. In
    // mode 0 a "1" gives 7 and other text gives 8.
    const bool badOnYes = mode == 1 || mode == 2 || mode == 4;
    Status = (badOnYes ? yes : !yes) ? 8 : 7;
}

std::unique_ptr<TCustomTestThread> CreateFileCompareTestThread(TCustomTest& test) {
    return std::make_unique<TFileCompareTestThread>(test);
}

}  // namespace nv

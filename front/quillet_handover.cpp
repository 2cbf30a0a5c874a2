/*
 * Passes a log file, a test name and a method to the analysis program. OpenInQuillet packs them
 * into one message for running receivers, and turns to a new process with the same data as
 * arguments only when none accepts.
 */
#include "front/quillet_handover.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/base/file_helpers.h"
#include "core/base/log_handover_record.h"
#include "core/settings/settings_helpers.h"
#include "engine/actions/system_routines.h"

namespace nv {

uint64_t NorvanHandle() { return static_cast<uint64_t>(::getpid()); }

std::string QuilletProgram() { return ProgramFolder() + "tessaly"; }

bool QuilletAvailable() {
    return IsExecutableFile(QuilletProgram());
}

std::vector<std::string> QuilletArgs(uint64_t handle, const std::string& logFile, const std::string& testName,
                                     const std::string& method) {
    // Process id 4711, for example, gives the word "-nvh:4711".
    return {QuilletProgram(), "-nvh:" + std::to_string(handle), logFile, testName, method};
}

THandOver OpenInQuillet(const std::string& logFile, const std::string& testName, const std::string& method,
                        uint64_t handle, const std::vector<std::string>& folders) {
    const std::string body =
        EncodeCopyData({handle, 0, EncodeLogHandoverRecord({logFile, testName, method})});
    for (const std::string& name : MsgBusReceivers(kQuilletReceiverPrefix, folders)) {
        int64_t result = 0;
        // Delivery alone is not enough: a receiver that answers anything but kCopyDataAccepted is
        // passed over and the next one is tried.
        if (MsgBusSendForResult(name, kMsgCopyData, body, result, folders) && result == kCopyDataAccepted)
            return THandOver::Handed;
    }
    // Each word stays one argument whatever blanks or quotes the names hold; the log line shows them quoted.
    const std::vector<std::string> args = QuilletArgs(handle, logFile, testName, method);
    const std::string shown = args[0] + " " + args[1] + " \"" + logFile + "\" \"" + testName + "\" \"" + method + "\"";
    LaunchProgramArgs(args, shown, 1);
    // Started says only that a launch was requested, not that it succeeded.
    return THandOver::Started;
}

}  // namespace nv

#pragma once
// The receiving side of the log hand-over: a main window started with "-nvh:<handle>" listens as
// "Quillet-<its process id>" for copy-data messages from the monitor whose sender handle is that
// handle, and then loads the handed log (unless it is loaded) and selects the handed test.
#include <memory>
#include <string>
#include <vector>

#include "core/base/log_handover_record.h"

namespace nv {
class MsgBusServer;
}

namespace nv::tessaly {

class TLogForm;

// The receiver's name on the message bus: the prefix the monitor looks for, and this process's id.
std::string HandoverReceiverName();
// True when the message is a copy-data packet from the sender of that handle (not 0) carrying exactly
// one hand-over record, which is then decoded into record.
bool AcceptHandover(int handle, uint32_t messageId, const std::string& body, LogHandoverRecord& record);

class THandoverReceiver {
public:
    // Listens for the window; a handle of 0 accepts nothing, so nothing listens then.
    THandoverReceiver(TLogForm& form, int handle, const std::vector<std::string>& folders);
    ~THandoverReceiver();
    bool Listening() const { return server_ != nullptr; }

private:
    std::unique_ptr<MsgBusServer> server_;
};

}  // namespace nv::tessaly

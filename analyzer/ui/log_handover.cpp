/*
 * Takes log hand-overs that arrive on the message bus and passes them to the main window. The
 * constructor opens a bus server whose callback checks each message with AcceptHandover, queues
 * ReceiveHandover for the window's thread and answers at once. The answer therefore says that the
 * record was valid, not that the log has been loaded.
 */
#include "analyzer/ui/log_handover.h"

#include <unistd.h>

#include <QMetaObject>
#include <QPointer>
#include <stdexcept>

#include "analyzer/script_log.h"
#include "analyzer/ui/log_form.h"
#include "platform/msgbus.h"

namespace nv::tessaly {

std::string HandoverReceiverName() { return "Quillet-" + std::to_string(::getpid()); }

bool AcceptHandover(int handle, uint32_t messageId, const std::string& body, LogHandoverRecord& record) {
    if (messageId != kMsgCopyData || handle == 0) return false;
    CopyDataPacket packet;
    if (!DecodeCopyData(body, packet)) return false;
    // A packet that names another sender's handle is refused before its data is decoded.
    if (packet.wParam == 0 || packet.wParam != static_cast<uint64_t>(handle)) return false;
    return DecodeLogHandoverRecord(packet.data, record);
}

THandoverReceiver::THandoverReceiver(TLogForm& form, int handle, const std::vector<std::string>& folders) {
    if (handle == 0) return;
    QPointer<TLogForm> window(&form);
    try {
        server_ = std::make_unique<MsgBusServer>(
            HandoverReceiverName(), MsgBusWithResult{},
            [window, handle](uint32_t id, const std::string& body) -> int64_t {
                LogHandoverRecord record;
                // Anything else is ignored: the sender sees no acceptance.
                if (!AcceptHandover(handle, id, body, record)) throw std::runtime_error("not a hand-over for this window");
                // The window is worked on in the main thread.
                QMetaObject::invokeMethod(
                    window.data(), [window, record] {
                        if (window) window->ReceiveHandover(record.logFile, record.testName, record.method);
                    },
                    Qt::QueuedConnection);
                return kCopyDataAccepted;
            },
            folders);
    } catch (const std::exception& e) {
        // When the server cannot start, server_ stays null, Listening() is false and the window
        // runs without hand-overs.
        WriteScriptLog(e.what());
    }
}

THandoverReceiver::~THandoverReceiver() = default;

}  // namespace nv::tessaly

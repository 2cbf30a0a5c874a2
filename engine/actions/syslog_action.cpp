// "Syslog": one datagram to a syslog server.
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/syslog_sender.h"

namespace nv {

template <>
void TActionOf<15>::Execute(TFolderRec* folder, TCustomTest* test) {
    SendSyslog(Rec.Server, Rec.Port, Rec.Facility, ExpandMessageMacros(Rec.Message, folder, test), Rec.Severity);
}

}  // namespace nv

// "Send data to TCP/UDP port": "%" and two hexadecimal digits in a packet stand for that byte, so packets
// can carry control characters.
#include "core/base/product_basics.h"
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/senders/data_senders.h"

namespace nv {

template <>
void TActionOf<17>::Execute(TFolderRec* folder, TCustomTest* test) {
    const std::string initial = URLDecode(ExpandMessageMacros(Rec.InitPacket, folder, test));
    const std::string final = URLDecode(ExpandMessageMacros(Rec.FinalPacket, folder, test));
    if (Rec.Protocol == 1) SendUdpData(Rec.Server, Rec.Port, initial, final, Rec.Wait);
    else SendTcpData(Rec.Server, Rec.Port, initial, final, Rec.Wait);
}

}  // namespace nv

// "Send message to alphanumeric pager (TAP protocol)".
#include "core/settings/settings.h"
#include "engine/actions/custom_action.h"
#include "engine/actions/message_bodies.h"
#include "engine/senders/pager_port.h"
#include "engine/senders/pager_sender.h"

namespace nv {

template <>
void TActionOf<5>::Execute(TFolderRec* folder, TCustomTest* test) {
    const std::string message = ActionMessageBody(Rec.MailTemplateId, kBuiltInPagerText, folder, test);
    const auto settings = Settings();
    // Parity 1 is "N,8,1", which the baud text carries as a leading "N"; otherwise "E,7,1".
    const std::string baud = (Rec.Parity == 1 ? "N" : "") + settings->Pagers.pgBoudRate;
    const std::string access = Rec.AccessNumber + (Rec.Password.empty() ? "" : "^" + Rec.Password);
    SendPagerMessage(GetPagerPort(), baud, settings->Pagers.pgInitStr, settings->Pagers.pgDialStr, access, Rec.PagerId,
                     std::to_string(Rec.BlockSize), message);
}

}  // namespace nv

// "Send message to ICQ": the web pager with the template's body (or the built-in one).
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/actions/message_bodies.h"
#include "engine/senders/web_pager.h"

namespace nv {

template <>
void TActionOf<21>::Execute(TFolderRec* folder, TCustomTest* test) {
    const std::string body = ActionMessageBody(Rec.MailTemplateId, kBuiltInWebPagerText, folder, test);
    StartWebPager(Rec.SenderName, Rec.SenderEmail, Rec.ICQNumber, ExpandMessageMacros(Rec.Subject, folder, test),
                  body);
}

}  // namespace nv

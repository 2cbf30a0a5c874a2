// "Send message to alphanumeric pager (SNPP protocol)".
#include "engine/actions/action_threads.h"
#include "engine/actions/custom_action.h"
#include "engine/actions/message_bodies.h"

namespace nv {

template <>
void TActionOf<6>::Execute(TFolderRec* folder, TCustomTest* test) {
    const std::string message = ActionMessageBody(Rec.MailTemplateId, kBuiltInPagerText, folder, test);
    // Level and alert flag are not sent; the login goes only with the login flag.
    StartSnppPage(Rec.Server, Rec.Port, Rec.Login ? Rec.Username : std::string(),
                  Rec.Login ? Rec.Password : std::string(), Rec.PagerId, message);
}

}  // namespace nv

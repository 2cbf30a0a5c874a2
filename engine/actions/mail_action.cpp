// "Send e-mail": a sender form per message (engine/senders/mail_sender.h).
#include "engine/actions/custom_action.h"
#include "engine/senders/mail_sender.h"

namespace nv {

template <>
void TActionOf<4>::Execute(TFolderRec* folder, TCustomTest* test) {
    SendActionMail(folder, test, Rec);
}

}  // namespace nv

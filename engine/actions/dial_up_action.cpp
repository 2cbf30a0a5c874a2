// "Dial-up to network": the dial-up session (a window when one can be shown).
#include "engine/actions/custom_action.h"
#include "engine/actions/dial_up_connection.h"

namespace nv {

template <>
void TActionOf<14>::Execute(TFolderRec* /*folder*/, TCustomTest* /*test*/) {
    DialUpConnection(Rec.Connection, Rec.Username, Rec.Password, bool(Rec.ShowWindow), Rec.Retries,
                     bool(Rec.SavePassword));
}

}  // namespace nv

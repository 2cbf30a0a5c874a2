// "Disconnect dial-up connection": hangs up the running connection of an entry, without waiting.
#include <exception>

#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"
#include "engine/probes/dial_up.h"

namespace nv {

// An entry with no running connection counts as success, since the wanted state is already there.
// A non-zero code and an exception both end as a logged failure.
template <>
void TActionOf<22>::Execute(TFolderRec* /*folder*/, TCustomTest* /*test*/) {
    const std::string& name = Rec.Connection;
    // Built ahead of the try block so that the catch branch can use it too.
    const std::string failure = "Cannot drop dial-up connection to \"" + name + "\".\r\n";
    try {
        TYQRas ras;
        if (ras.ConnectionByName(name) <= 0) {
            LogActionSuccess("Dial-up connection \"" + name + "\" not established");
            return;
        }
        const int code = ras.HangUp(name, false);
        if (code == 0) LogActionSuccess("Dial-up connection to \"" + name + "\" succesfully dropped");
        else LogActionFailure(failure + RasErrorText(code));
    } catch (const std::exception& e) {
        LogActionFailure(failure + e.what());
    }
}

}  // namespace nv

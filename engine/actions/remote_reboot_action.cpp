// "Remote reboot": method 0 restarts the computer after the shutdown, 1 leaves it off.
#include "core/text/message_macros.h"
#include "engine/actions/custom_action.h"
#include "engine/actions/system_routines.h"

namespace nv {

template <>
void TActionOf<11>::Execute(TFolderRec* folder, TCustomTest* test) {
    RebootRemoteComputer(ExpandMessageMacros(Rec.Computer, folder, test), Rec.Message, Rec.Seconds, bool(Rec.Force),
                         Rec.Method == 0);
}

}  // namespace nv

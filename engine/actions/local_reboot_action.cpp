// "Local reboot": log off, reboot, shut down or power off this computer.
#include "engine/actions/custom_action.h"
#include "engine/actions/system_routines.h"

namespace nv {

template <>
void TActionOf<12>::Execute(TFolderRec* /*folder*/, TCustomTest* /*test*/) {
    RebootLocalComputer(Rec.Method, bool(Rec.Force));
}

}  // namespace nv

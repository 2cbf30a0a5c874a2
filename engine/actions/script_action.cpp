// "Execute NVS script": the main program's script runner, reached through the action host.
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"

namespace nv {

template <>
void TActionOf<13>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    TActionHost* host = CurrentActionHost();
    if (!host || !host->ExecuteScript(Rec.ScriptFile, test)) LogActionNotAvailable(*this);
}

}  // namespace nv

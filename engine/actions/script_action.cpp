// "Execute NVS script": the main program's script runner, reached through the action host.
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"

namespace nv {

template <>
void TActionOf<13>::Execute(TFolderRec* /*folder*/, TCustomTest* test) {
    TActionHost* host = CurrentActionHost();
    if (host && host->ExecuteScript(Rec.ScriptFile, test)) return;
    // Only a program without the monitor's script runner (a tool, a test) gets here.
    LogActionFailure("Error: Cannot execute action \"" + (Name.empty() ? Kind().DisplayName : Name) +
                     "\": this program has no script runner");
}

}  // namespace nv

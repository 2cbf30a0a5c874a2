// "SNMP Set": one SET in a worker thread.
#include "core/text/message_macros.h"
#include "engine/actions/action_threads.h"
#include "engine/actions/custom_action.h"

namespace nv {

template <>
void TActionOf<20>::Execute(TFolderRec* folder, TCustomTest* test) {
    StartSnmpSet(ExpandMessageMacros(Rec.Agent, folder, test), Rec.Community, Rec.Timeout, Rec.Retries, Rec.OID,
                 Rec.Value);
}

}  // namespace nv

// "SNMP Set": one SET in a worker thread.
#include "core/text/message_macros.h"
#include "engine/actions/action_threads.h"
#include "engine/actions/custom_action.h"

namespace nv {

namespace {

// The ranges the editor offers and its defaults. The worker waits time-out x (retries + 1): values from a
// damaged or hand-made actions file would keep it, and the program's exit, waiting for days.
int SetTimeoutMs(int ms) { return ms >= 1 && ms <= 60000 ? ms : 2000; }
int SetRetries(int n) { return n >= 1 && n <= 16 ? n : 1; }

}  // namespace

template <>
void TActionOf<20>::Execute(TFolderRec* folder, TCustomTest* test) {
    StartSnmpSet(ExpandMessageMacros(Rec.Agent, folder, test), Rec.Community, SetTimeoutMs(Rec.Timeout), SetRetries(Rec.Retries), Rec.OID,
                 Rec.Value);
}

}  // namespace nv

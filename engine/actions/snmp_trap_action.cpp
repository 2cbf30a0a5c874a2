// "SNMP Trap": one SNMPv1 trap, sent from the main thread.
#include <chrono>

#include "core/text/message_macros.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"
#include "engine/net/ip_helpers.h"
#include "engine/probes/snmp_trap.h"

namespace nv {

namespace {

// Milliseconds since the computer started, as a 32-bit count.
uint32_t TickCount() {
    // The cast keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7
    // days.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

// An empty destination means this computer's loopback address, and an empty agent means its local
// address. The community is sent as written, while the addresses, enterprise, OID and value have
// their macros expanded.
template <>
void TActionOf<23>::Execute(TFolderRec* folder, TCustomTest* test) {
    const std::string dest = Rec.Destination.empty() ? std::string("127.0.0.1") : Rec.Destination;
    const std::string agent = Rec.Agent.empty() ? AddrToStr(GetLocalAddress()) : Rec.Agent;
    const int rc = SendSnmpTrap(ExpandMessageMacros(dest, folder, test), ExpandMessageMacros(agent, folder, test),
                                ExpandMessageMacros(Rec.Enterprise, folder, test), Rec.Community, Rec.GenericTrap,
                                Rec.SpecificTrap, TickCount(), ExpandMessageMacros(Rec.VariableOID, folder, test),
                                ExpandMessageMacros(Rec.Value, folder, test), SnmpTrapValueTag(Rec.ValueType));
    // Only a negative result is logged, as a failure; a trap that was sent leaves no entry from
    // here.
    if (rc < 0) LogActionFailure("Error #" + std::to_string(rc) + ": Cannot send SNMP Trap to " + Rec.Destination);
}

}  // namespace nv

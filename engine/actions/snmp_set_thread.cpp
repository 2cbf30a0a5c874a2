// An SNMP SET in a worker thread.
#include <exception>

#include "core/base/system_helpers.h"
#include "engine/actions/action_threads.h"
#include "engine/probes/snmp_mgr.h"

namespace nv {

// The strings are taken by value and moved in, so the worker keeps its own copies and does not
// depend on the action's record.
TSNMPSetThread::TSNMPSetThread(std::string agent, std::string community, int timeoutMs, int retries, std::string oid,
                               std::string value)
    : Agent(std::move(agent)),
      Community(std::move(community)),
      OID(std::move(oid)),
      Value(std::move(value)),
      Timeout(timeoutMs),
      Retries(retries) {}

// Each path reports one message through Pass, with true for a failure; an exception ends the same
// way.
void TSNMPSetThread::Execute() {
    try {
        if (!LoadSnmpMgr()) {
            Pass("SNMP Set Error: Cannot load library mgmtapi.dll", true);
            return;
        }
        const int code = SnmpMgrSet(Agent, Community, Timeout, Retries, OID, Value);
        const std::string prefix = "SNMP Set Error " + std::to_string(code) + ": ";
        // Codes are sorted by source: 3, say, falls in 1 to 7 and gets an SNMP error text, the two
        // session codes share one message, and other non-zero codes are read as system errors.
        if (code == 0) Pass("SNMP Set action completed", false);
        else if (code >= 1 && code <= 7) Pass(prefix + SnmpErrorText(code), true);
        else if (code == kSnmpNoSession || code == kSnmpNoAnswer) Pass(prefix + "cannot connect to remote SNMP agent", true);
        else Pass(prefix + SystemErrorText(code), true);
    } catch (const std::exception& e) {
        Pass(std::string("SNMP Set Error: ") + e.what(), true);
    }
}

void StartSnmpSet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
                  const std::string& oid, const std::string& value) {
    TActionThread::Start(std::make_unique<TSNMPSetThread>(agent, community, timeoutMs, retries, oid, value));
}

}  // namespace nv

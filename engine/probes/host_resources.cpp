/*
 * Reads one column of an SNMP table from another host and returns it as process names or processor
 * loads. RemoteProcessList and RemoteProcessorLoads each pick a column and take one field of the
 * values that SnmpWalkColumn collects. The work is done by Walk, which opens a session and sends
 * GETNEXT requests, each starting from the object ID the last answer gave. Walks with a user share
 * the library's process-wide user list, so SnmpWalkColumn holds a lock from before the session
 * opens until the user is removed.
 */
#include "engine/probes/host_resources.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <memory>
#include <mutex>

#include "engine/probes/snmp_mgr.h"

namespace nv {

namespace {

constexpr char kHrSWRunName[] = "1.3.6.1.2.1.25.4.2.1.2";
constexpr char kHrProcessorLoad[] = "1.3.6.1.2.1.25.3.3.1.2";
// In microseconds: 2 seconds for each try, with one more try when the first goes unanswered.
constexpr long kTimeoutUs = 2000000;
constexpr int kRetries = 1;
// A table larger than this is not a process table; the walk stops rather than run on forever.
constexpr size_t kMaxRows = 100000;

// The single-session API hands out an opaque void pointer, which plain delete cannot release; this
// closes it on each way out of Walk.
struct TSessionCloser {
    void operator()(void* session) const {
        if (session) snmp_sess_close(session);
    }
};
using TSession = std::unique_ptr<void, TSessionCloser>;

TSession OpenSession(const std::string& host, const std::string& user, const std::string& password) {
    netsnmp_session s;
    snmp_sess_init(&s);
    // The session fields want writable pointers, so these local copies supply them; they must live
    // until snmp_sess_open has run.
    std::string peer = host;
    std::string community = "public";
    std::string name = user;
    s.peername = peer.data();
    s.timeout = kTimeoutUs;
    s.retries = kRetries;
    if (!user.empty()) {
        s.version = SNMP_VERSION_3;
        s.securityName = name.data();
        s.securityNameLen = name.size();
        s.securityLevel = SNMP_SEC_LEVEL_AUTHNOPRIV;
        s.securityAuthProto = usmHMACSHA1AuthProtocol;
        s.securityAuthProtoLen = USM_AUTH_PROTO_SHA_LEN;
        // Read and written by generate_Ku: the room in the key buffer going in, the length of the
        // key coming out. It has to be set before the call.
        s.securityAuthKeyLen = USM_AUTH_KU_LEN;
        std::string pass = password;
        if (generate_Ku(s.securityAuthProto, static_cast<u_int>(s.securityAuthProtoLen),
                        reinterpret_cast<u_char*>(pass.data()), pass.size(), s.securityAuthKey,
                        &s.securityAuthKeyLen) != SNMPERR_SUCCESS)
            return nullptr;  // a password the key generation refuses (shorter than 8 characters)
    } else {
        s.version = SNMP_VERSION_2c;
        s.community = reinterpret_cast<u_char*>(community.data());
        s.community_len = community.size();
    }
    // The library copies what it keeps.
    return TSession(snmp_sess_open(&s));
}

// Fills the one field that fits the type. For other types, or when the value pointer is null, only
// Type is set.
TSnmpValue ValueOf(const netsnmp_variable_list& v) {
    TSnmpValue value;
    value.Type = v.type;
    if (v.type == ASN_INTEGER) {
        if (v.val.integer) value.Integer = static_cast<int32_t>(*v.val.integer);
    } else if (v.type == ASN_OCTET_STR) {
        // Taken by length, since an octet string may hold zero bytes and need not end in one.
        if (v.val.string) value.Bytes.assign(reinterpret_cast<const char*>(v.val.string), v.val_len);
    } else if (v.type == ASN_COUNTER || v.type == ASN_GAUGE || v.type == ASN_TIMETICKS) {
        // These types are unsigned 32-bit, but the library stores them in a long. The mask drops a
        // spread sign: -1 becomes 4294967295.
        if (v.val.integer) value.Unsigned = static_cast<unsigned long>(*v.val.integer) & 0xFFFFFFFFul;
    }
    return value;
}

// The library keeps an SNMPv3 user, with the keys of its first password, for the rest of the process and
// takes it again for any later session under that name: a corrected password would never be used. SNMPv3
// walks run one at a time and the user is dropped when the walk ends.
std::mutex& V3Lock() {
    static std::mutex lock;
    return lock;
}

void ForgetUser(const std::string& name) {
    for (usmUser* u = usm_get_userList(); u;) {
        // Read before the entry is freed, as u->next is gone afterwards. The loop goes on after a
        // hit because the list is keyed by engine ID and name, so one name can stand in it more
        // than once.
        usmUser* next = u->next;
        if (u->name && name == u->name) {
            usm_remove_user(u);
            usm_free_user(u);
        }
        u = next;
    }
}

bool Walk(const std::string& host, const std::string& user, const std::string& password,
          const std::string& columnOid, std::vector<TSnmpValue>& values);

}  // namespace

bool SnmpWalkColumn(const std::string& host, const std::string& user, const std::string& password,
                    const std::string& columnOid, std::vector<TSnmpValue>& values) {
    // SNMPv2c walks put no user in the list, so they need no lock and may run side by side.
    if (user.empty()) return Walk(host, user, password, columnOid, values);
    std::lock_guard<std::mutex> guard(V3Lock());
    const bool ok = Walk(host, user, password, columnOid, values);
    // Done after a failed walk too. The session was closed when Walk returned, so no open session
    // of this walk still uses the entry.
    ForgetUser(user);
    return ok;
}

namespace {

bool Walk(const std::string& host, const std::string& user, const std::string& password,
          const std::string& columnOid, std::vector<TSnmpValue>& values) {
    values.clear();
    if (!LoadSnmpMgr()) return false;
    const TSnmpOid column = ParseOid(columnOid);
    std::vector<oid> root(column.begin(), column.end());
    TSession session = OpenSession(host, user, password);
    if (!session) return false;
    // The walk starts at the column itself, which is no row; GETNEXT answers with the first object
    // after it.
    std::vector<oid> next = root;
    while (values.size() < kMaxRows) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GETNEXT);
        snmp_add_null_var(request, next.data(), next.size());
        netsnmp_pdu* reply = nullptr;
        // The call takes over request. The reply is for this function to free, which held does on
        // each return and at the end of each round.
        const int r = snmp_sess_synch_response(session.get(), request, &reply);
        std::unique_ptr<netsnmp_pdu, void (*)(netsnmp_pdu*)> held(reply, [](netsnmp_pdu* p) {
            if (p) snmp_free_pdu(p);
        });
        if (r != STAT_SUCCESS || !reply || reply->errstat != SNMP_ERR_NOERROR) return false;
        const netsnmp_variable_list* v = reply->variables;
        if (!v) return false;
        const bool inside = v->name_length > root.size() &&
                            netsnmp_oid_is_subtree(root.data(), root.size(), v->name, v->name_length) == 0;
        // An end-of-view answer repeats the name that was asked for, so it can look like a row;
        // its type tells them apart.
        if (!inside || v->type == SNMP_ENDOFMIBVIEW || v->type == SNMP_NOSUCHOBJECT ||
            v->type == SNMP_NOSUCHINSTANCE)
            return true;
        // Names must strictly rise. An agent that repeats or goes back would otherwise feed the
        // same rows until the cap.
        if (snmp_oid_compare(v->name, v->name_length, next.data(), next.size()) <= 0) return false;  // no progress
        values.push_back(ValueOf(*v));
        // Copied, because v points into the reply, which is freed when this round ends.
        next.assign(v->name, v->name + v->name_length);
    }
    // Reached only at the row cap: the rows read so far count as a good result.
    return true;
}

}  // namespace

bool RemoteProcessList(const std::string& host, const std::string& user, const std::string& password,
                       std::vector<std::string>& names) {
    std::vector<TSnmpValue> values;
    if (!SnmpWalkColumn(host, user, password, kHrSWRunName, values)) return false;
    names.clear();
    // A row that is not an octet string still gets its place, with empty text. On a failed walk
    // names keeps its old contents.
    for (const auto& v : values) names.push_back(v.Bytes);
    return true;
}

bool RemoteProcessorLoads(const std::string& host, const std::string& user, const std::string& password,
                          std::vector<double>& loads) {
    std::vector<TSnmpValue> values;
    if (!SnmpWalkColumn(host, user, password, kHrProcessorLoad, values)) return false;
    loads.clear();
    // Loads follow the row order of the answers; the index of the row is not kept.
    for (const auto& v : values) loads.push_back(static_cast<double>(v.Integer));
    return true;
}

}  // namespace nv

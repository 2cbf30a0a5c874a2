/*
 * Reads and writes SNMP variables, either at a remote agent through net-snmp or in this computer's
 * own MIB-II agent. A remote call makes sure the library is initialised, parses the OID text,
 * opens a session of its own, and passes its PDUs through Exchange, which folds transport failures
 * and the agent's error status into one number. Answers are copied into TSnmpValue, so nothing
 * points into library memory after the PDU is freed. Bad texts and unusable libraries are reported
 * by exceptions, protocol results by return value. The manager and the local agent each have a
 * mutex guarding their load state.
 */
#include "engine/probes/snmp_mgr.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/net/address_ranges.h"
#include "platform/mib2.h"

namespace nv {

// The entries after the listed numbers are zero, and SnmpQueryInteger trims them off. The extern
// declaration in the header gives these constants external linkage; without that include, const
// would keep them local to this source.
const TSnmpQueryOid tcpInSegs{1, 3, 6, 1, 2, 1, 6, 10};
const TSnmpQueryOid tcpOutSegs{1, 3, 6, 1, 2, 1, 6, 11};
const TSnmpQueryOid udpInDatagrams{1, 3, 6, 1, 2, 1, 7, 1};
const TSnmpQueryOid udpOutDatagrams{1, 3, 6, 1, 2, 1, 7, 4};
const TSnmpQueryOid udpNoPorts{1, 3, 6, 1, 2, 1, 7, 2};
const TSnmpQueryOid udpInErrors{1, 3, 6, 1, 2, 1, 7, 3};
const TSnmpQueryOid icmpInMsgs{1, 3, 6, 1, 2, 1, 5, 1};
const TSnmpQueryOid icmpOutMsgs{1, 3, 6, 1, 2, 1, 5, 14};
const TSnmpQueryOid icmpInErrors{1, 3, 6, 1, 2, 1, 5, 2};
const TSnmpQueryOid icmpOutErrors{1, 3, 6, 1, 2, 1, 5, 15};

namespace {

// Only spaces and tabs are trimmed, so a line break next to a number still makes it invalid. Text
// of blanks alone comes back empty, which ReadSigned rejects.
std::string TrimBlanks(const std::string& text) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    const auto e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// Optional sign and decimal digits: the magnitude and whether it was negative.
bool ReadSigned(const std::string& text, bool& negative, uint64_t& magnitude) {
    const std::string t = TrimBlanks(text);
    size_t i = 0;
    negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    const char* b = t.data() + i;
    const char* e = t.data() + t.size();
    // Parsing into an unsigned type refuses a second sign, so "--5" fails, and a magnitude beyond
    // 64 bits is reported as an error instead of wrapping. The end must be reached as well, which
    // rejects "12x".
    auto r = std::from_chars(b, e, magnitude);
    return r.ec == std::errc() && r.ptr == e;
}

[[noreturn]] void RaiseNotInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

}  // namespace

bool ReadSnmpInteger32(const std::string& text, int32_t& value) {
    bool negative = false;
    uint64_t m = 0;
    // The negative side reaches one further than the positive one. The negation below goes through
    // 64 bits because 2147483648 does not fit a positive int32_t.
    if (!ReadSigned(text, negative, m) || m > (negative ? 2147483648ull : 2147483647ull)) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
    return true;
}

bool ReadSnmpUnsigned32(const std::string& text, uint32_t& value) {
    bool negative = false;
    uint64_t m = 0;
    if (!ReadSigned(text, negative, m) || m > (negative ? 2147483648ull : 4294967295ull)) return false;
    // Subtracting from zero in unsigned arithmetic wraps by definition: "-1" gives 4294967295 and
    // "-2147483648" gives 2147483648.
    value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(m)) : static_cast<uint32_t>(m);
    return true;
}

bool ReadSnmpUnsigned64(const std::string& text, uint64_t& value) {
    bool negative = false;
    uint64_t m = 0;
    // Only negatives need a limit here, since ReadSigned has already refused a magnitude above 64
    // bits. "-1" becomes 18446744073709551615.
    if (!ReadSigned(text, negative, m) || (negative && m > 9223372036854775808ull)) return false;
    value = negative ? 0 - m : m;
    return true;
}

// Cuts the text at each dot and converts part by part: "1.3.6" fills three entries and returns 3.
// A leading, doubled or trailing dot yields an empty part and raises, so ".1.3" is not accepted.
// When it raises, oid may already hold the parts read before the bad one.
int ParseOid(const std::string& text, TSnmpOidArray& oid) {
    oid.fill(0);
    const auto fail = [&]() -> int { throw EConvertError("incorrect OID value `" + text + "`"); };
    size_t count = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        uint64_t v = 0;
        const char* b = part.data();
        const char* e = b + part.size();
        auto r = std::from_chars(b, e, v);
        if (part.empty() || r.ec != std::errc() || r.ptr != e || v > 0xFFFFFFFFull) return fail();
        // Tested before the write, so a part beyond the array's capacity raises instead of being
        // stored past its end.
        if (count == kSnmpMaxOidLength) return fail();
        oid[count++] = static_cast<uint32_t>(v);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return static_cast<int>(count);
}

TSnmpOid ParseOid(const std::string& text) {
    TSnmpOidArray a;
    const int n = ParseOid(text, a);
    return TSnmpOid(a.begin(), a.begin() + n);
}

// The text is for display and does not always read back. An octet string is cut at its first zero
// byte, and an object identifier is written with a space after each number ("1 3 6 "), a form
// ParseOid refuses.
std::string SnmpValueText(const TSnmpValue& value) {
    switch (value.Type) {
        case kAsnInteger:
            return std::to_string(static_cast<int32_t>(value.Integer));
        case kAsnOctetString:
        case kAsnOpaque:
            return value.Bytes.substr(0, value.Bytes.find('\0'));
        case kAsnNull:
            return std::string();
        case kAsnObjectId: {
            std::string text;
            for (uint32_t n : value.Oid) text += std::to_string(n) + " ";
            return text;
        }
        case kAsnIpAddress: {
            std::string text;
            for (size_t i = 0; i < 4; ++i) {
                // An address with fewer than four bytes is filled up with zeros; the cast through
                // unsigned char keeps 200 from turning negative.
                const unsigned b = i < value.Bytes.size() ? static_cast<unsigned char>(value.Bytes[i]) : 0;
                text += (i ? "." : "") + std::to_string(b);
            }
            return text;
        }
        case kAsnCounter32:
        case kAsnGauge32:
        case kAsnTimeTicks:
        case kAsnUInteger32:
            return std::to_string(static_cast<uint32_t>(value.Unsigned));
        case kAsnCounter64:
            return std::to_string(value.Unsigned);
        default:
            throw EConvertError("Unknown type");
    }
}

// kSnmpNoSession and kSnmpNoAnswer have no text of their own and give "Unknown error", so a caller
// that wants to tell them apart must test for them first.
std::string SnmpErrorText(int status) {
    switch (status) {
        case 0: return "No errors";
        case 1: return "Result too big";
        case 2: return "Unknown variable (OID)";
        case 3: return "Bad value";
        case 4: return "Variable is read-only";
        case 5: return "General error";
        default: return "Unknown error";
    }
}

// ---- the manager, on the library's single-session API ----

namespace {

// Guards the two flags below. It is held during the whole initialisation, so a thread arriving
// meanwhile waits until the library is ready.
std::mutex mgrLock;
bool mgrAttempted = false;
bool mgrLoaded = false;

struct TSessionCloser {
    void operator()(void* session) const {
        // A close that fails after the request was answered changes nothing the agent did: the
        // request's result stands.
        if (session) snmp_sess_close(session);
    }
};
using TSession = std::unique_ptr<void, TSessionCloser>;

// Frees replies, and also requests that were never handed over, such as a SET whose value did not
// convert.
struct TPduFree {
    void operator()(netsnmp_pdu* pdu) const {
        if (pdu) snmp_free_pdu(pdu);
    }
};
using TPdu = std::unique_ptr<netsnmp_pdu, TPduFree>;

TSession OpenSession(const std::string& agent, const std::string& community, int timeoutMs, int retries) {
    netsnmp_session s;
    // Fills the structure with the library's defaults, so it has to come before the fields are
    // set.
    snmp_sess_init(&s);
    std::string peer = agent;
    std::string comm = community;
    s.version = SNMP_VERSION_1;
    s.peername = peer.data();
    s.community = reinterpret_cast<u_char*>(comm.data());
    s.community_len = comm.size();
    // The library counts in microseconds: 2000 ms become 2000000. The cast comes before the
    // multiplication so that it is done in long. Zero or a negative time-out leaves the choice to
    // the library.
    s.timeout = timeoutMs > 0 ? static_cast<long>(timeoutMs) * 1000 : SNMP_DEFAULT_TIMEOUT;
    s.retries = std::max(0, retries);
    // The library copies what it keeps; peer and comm may go when the call returns.
    return TSession(snmp_sess_open(&s));
}

// The library's oid type can be wider than the 32-bit numbers kept here, so the numbers are copied
// one by one rather than the array being reinterpreted.
std::vector<oid> LibraryOid(const TSnmpOid& name) { return std::vector<oid>(name.begin(), name.end()); }

// Copies one variable out of a reply, which the caller may then free. The type code is passed on
// unchanged, so the kAsn constants SnmpValueText switches on have to agree with the library's
// codes. A null data pointer leaves the value empty but keeps the type.
TSnmpValue FromLibrary(const netsnmp_variable_list& v) {
    TSnmpValue value;
    value.Type = v.type;
    switch (v.type) {
        case ASN_INTEGER:
            if (v.val.integer) value.Integer = static_cast<int32_t>(*v.val.integer);
            break;
        case ASN_OCTET_STR:
        case ASN_OPAQUE:
        case ASN_IPADDRESS:
            if (v.val.string) value.Bytes.assign(reinterpret_cast<const char*>(v.val.string), v.val_len);
            break;
        case ASN_OBJECT_ID:
            // val_len is in bytes, not in numbers: with an 8-byte oid, 80 bytes are 10 numbers.
            if (v.val.objid)
                for (size_t i = 0; i < v.val_len / sizeof(oid); ++i)
                    value.Oid.push_back(static_cast<uint32_t>(v.val.objid[i]));
            break;
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER:
            // The library keeps these 32-bit values in a long, which may have 64 bits; the mask
            // drops whatever a sign extension put in the upper half.
            if (v.val.integer) value.Unsigned = static_cast<unsigned long>(*v.val.integer) & 0xFFFFFFFFul;
            break;
        case ASN_COUNTER64:
            // The two halves are joined by shifting: high 1 and low 5 give 4294967301.
            if (v.val.counter64)
                value.Unsigned = (static_cast<uint64_t>(v.val.counter64->high & 0xFFFFFFFFul) << 32) |
                                 (v.val.counter64->low & 0xFFFFFFFFul);
            break;
        default:
            if (v.val.string) value.Bytes.assign(reinterpret_cast<const char*>(v.val.string), v.val_len);
    }
    return value;
}

// One request and its answer: the agent's error status (the answer in response), or kSnmpNoAnswer /
// kSnmpNoSession when none came.
int Exchange(void* session, TPdu request, TPdu& response) {
    netsnmp_pdu* reply = nullptr;
    // The library frees the request whatever happens.
    const int r = snmp_sess_synch_response(session, request.release(), &reply);
    // Ownership is taken before the result is looked at, so a reply is freed on the failure
    // returns too.
    response.reset(reply);
    if (r == STAT_TIMEOUT) return kSnmpNoAnswer;
    if (r != STAT_SUCCESS || !reply) return kSnmpNoSession;
    return static_cast<int>(reply->errstat);
}

void CheckMgr() {
    if (!LoadSnmpMgr()) throw SNMPMgrError("mgmtapi.dll wasn`t loaded");
}

}  // namespace

// The first caller does the set-up and later ones only read the flag. The options must be in place
// before init_snmp, because that is where configuration would be read.
bool LoadSnmpMgr() {
    std::lock_guard<std::mutex> lock(mgrLock);
    if (!mgrAttempted) {
        mgrAttempted = true;
        // Numeric OIDs only: no configuration files, no MIB modules, nothing saved at exit.
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
        register_mib_handlers();
        // A writable array, because netsnmp_config takes a non-const char pointer. The handlers
        // registered just above must exist before this line is processed.
        char noMibs[] = "mibs :";
        netsnmp_config(noMibs);
        init_snmp("norvan");
        mgrLoaded = true;
    }
    return mgrLoaded;
}

int SnmpMgrGet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
               const std::string& oidText, TSnmpVarBind& bind) {
    CheckMgr();
    bind.Name = ParseOid(oidText);
    // Clears what an earlier call left in a reused bind, so a failed GET cannot show an old value.
    bind.Value = TSnmpValue();
    TSession session = OpenSession(agent, community, timeoutMs, retries);
    if (!session) return kSnmpNoSession;
    TPdu request(snmp_pdu_create(SNMP_MSG_GET));
    const auto name = LibraryOid(bind.Name);
    snmp_add_null_var(request.get(), name.data(), name.size());
    TPdu response;
    const int status = Exchange(session.get(), std::move(request), response);
    // Exchange gives kSnmpNoError only together with a reply, so response may be dereferenced
    // here. An answer without variables leaves the value empty.
    if (status == kSnmpNoError && response->variables) bind.Value = FromLibrary(*response->variables);
    return status;
}

// Works in two exchanges on one session: a GET to learn the variable's type, then the SET with
// valueText converted to that type. The OID is parsed before the session opens, so a bad text
// raises without any traffic.
int SnmpMgrSet(const std::string& agent, const std::string& community, int timeoutMs, int retries,
               const std::string& oidText, const std::string& valueText) {
    CheckMgr();
    const auto name = LibraryOid(ParseOid(oidText));
    TSession session = OpenSession(agent, community, timeoutMs, retries);
    if (!session) return kSnmpNoSession;

    TPdu get(snmp_pdu_create(SNMP_MSG_GET));
    snmp_add_null_var(get.get(), name.data(), name.size());
    TPdu answer;
    const int status = Exchange(session.get(), std::move(get), answer);
    if (status != kSnmpNoError) return status;
    if (!answer->variables) return kSnmpGenErr;
    const uint8_t type = answer->variables->type;

    // The value in the variable's own type; nothing is sent when it does not convert.
    TPdu set(snmp_pdu_create(SNMP_MSG_SET));
    // An exception thrown in a branch leaves the PDU in set, whose deleter then frees it.
    switch (type) {
        case ASN_INTEGER: {
            int32_t v = 0;
            if (!ReadSnmpInteger32(valueText, v)) RaiseNotInteger(valueText);
            // The library expects integers as long, with the matching size, so the 32-bit value is
            // widened first; the unsigned branch does the same with u_long.
            long l = v;
            snmp_pdu_add_variable(set.get(), name.data(), name.size(), type, &l, sizeof(l));
            break;
        }
        case ASN_COUNTER:
        case ASN_GAUGE:
        case ASN_TIMETICKS:
        case ASN_UINTEGER: {
            uint32_t v = 0;
            if (!ReadSnmpUnsigned32(valueText, v)) RaiseNotInteger(valueText);
            u_long l = v;
            snmp_pdu_add_variable(set.get(), name.data(), name.size(), type, &l, sizeof(l));
            break;
        }
        case ASN_OCTET_STR:
        case ASN_OPAQUE:
            snmp_pdu_add_variable(set.get(), name.data(), name.size(), type, valueText.data(), valueText.size());
            break;
        case ASN_IPADDRESS: {
            uint16_t a = 0, b = 0, c = 0, d = 0;
            if (!ParseIpAddress(valueText, a, b, c, d)) throw EConvertError(valueText + " is not valid IP address");
            const u_char bytes[4] = {static_cast<u_char>(a), static_cast<u_char>(b), static_cast<u_char>(c),
                                     static_cast<u_char>(d)};
            snmp_pdu_add_variable(set.get(), name.data(), name.size(), type, bytes, sizeof(bytes));
            break;
        }
        case ASN_COUNTER64: {
            uint64_t v = 0;
            if (!ReadSnmpUnsigned64(valueText, v)) RaiseNotInteger(valueText);
            // Splits the number into the halves the library's struct holds: 4294967301 becomes
            // high 1 and low 5.
            counter64 c{};
            c.high = v >> 32;
            c.low = v & 0xFFFFFFFFu;
            snmp_pdu_add_variable(set.get(), name.data(), name.size(), type, &c, sizeof(c));
            break;
        }
        default:
            throw EConvertError("Unknown type: " + std::to_string(type));
    }
    TPdu reply;
    return Exchange(session.get(), std::move(set), reply);
}

// ---- the local agent ----

namespace {

// Guards the load state of the local agent. SnmpQueryInteger and SnmpAgentGet neither take this
// lock nor look at the flags, so loading is left to their callers.
std::mutex agentLock;
bool agentAttempted = false;
bool agentLoaded = false;

}  // namespace

bool LoadSnmpAgent() {
    std::lock_guard<std::mutex> lock(agentLock);
    if (!agentAttempted) {
        agentAttempted = true;
        agentLoaded = Mib2ExtensionInit();
    }
    return agentLoaded;
}

// Unlike LoadSnmpAgent, this tries again after a failed attempt, and a success here is what
// LoadSnmpAgent reports from then on.
void InitSnmpAgent() {
    std::lock_guard<std::mutex> lock(agentLock);
    if (agentLoaded) return;
    agentAttempted = true;
    agentLoaded = Mib2ExtensionInit();
    if (!agentLoaded) throw EConnListError("Error initializing SNMP extension agent.");
}

int64_t SnmpQueryInteger(const TSnmpQueryOid& oid) {
    // Drops the zero padding: tcpInSegs has 8 numbers in 32 entries, so 8 remain. An OID whose own
    // last number is 0 therefore cannot be expressed in this form.
    size_t length = oid.size();
    while (length > 0 && oid[length - 1] == 0) --length;
    std::vector<TSnmpVarBind> list(1);
    list[0].Name.assign(oid.begin(), oid.begin() + static_cast<long>(length));
    int status = 0, index = 0;
    // The GET names the object without its instance, so the GETNEXT that follows reads the instance.
    bool ok = Mib2ExtensionQuery(kSnmpPduGet, list, status, index);
    if (ok) {
        // The query answers in list itself, so the name is put back to make GETNEXT start from the
        // object again.
        list[0].Name.assign(oid.begin(), oid.begin() + static_cast<long>(length));
        ok = Mib2ExtensionQuery(kSnmpPduGetNext, list, status, index);
    }
    if (!ok || status != kSnmpNoError) throw ENetstatError("SNMP query failed.");
    const TSnmpValue& v = list[0].Value;
    switch (v.Type) {
        case kAsnInteger: return v.Integer;
        case kAsnCounter32:
        case kAsnGauge32:
        case kAsnUInteger32: return static_cast<int64_t>(v.Unsigned);
        default: throw ENetstatError("Unexpected result type");
    }
}

// bind is left untouched when the query itself fails; otherwise it is replaced even if the
// returned status is an error.
int SnmpAgentGet(const std::string& oidText, TSnmpVarBind& bind) {
    std::vector<TSnmpVarBind> list(1);
    list[0].Name = ParseOid(oidText);
    int status = 0, index = 0;
    if (!Mib2ExtensionQuery(kSnmpPduGet, list, status, index)) return kSnmpNoSession;
    bind = std::move(list[0]);
    return status;
}

}  // namespace nv

/*
 * Answers SNMP reads of this computer's MIB-II from the kernel's current figures, gathered afresh
 * for each binding and not cached. A query is refused until the start step has succeeded; after
 * that each binding goes to an exact lookup or a next-in-order lookup. Both find the group by OID
 * prefix in kGroups, have its fill function list the group's instances as name and value pairs,
 * and search that list. The state shared between calls is the started flag and the start time,
 * from which the uptime is counted.
 */
#include "platform/mib2.h"

#include <net/if.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "platform/proc_net_snmp.h"

namespace nv {

namespace {

using Clock = std::chrono::steady_clock;

// Set by the first successful Mib2ExtensionInit and not cleared again; Mib2ExtensionQuery returns
// false while it is unset.
std::atomic<bool> started{false};
// Hundredths of a second on the steady clock, so setting the wall clock does not disturb the
// uptime.
std::atomic<Clock::rep> startTicks{0};

// One object instance: Name is the full OID with its instance part, such as 1.3.6.1.2.1.1.3.0, so
// lookups can compare it directly with the requested name.
struct TEntry {
    TSnmpOid Name;
    TSnmpValue Value;
};
using TEntries = std::vector<TEntry>;

// An SNMP INTEGER is 32 bits wide and signed, so just the low 32 bits are kept: 4294967295 comes
// out as -1.
TSnmpValue Integer(int64_t v) {
    TSnmpValue value;
    value.Type = kAsnInteger;
    value.Integer = static_cast<int32_t>(static_cast<uint32_t>(v));
    return value;
}

// The caller picks the type tag. The mask suits counters and time ticks; a gauge that should stop
// at its maximum has to be clamped beforehand, as the speed column does.
TSnmpValue Unsigned(uint8_t type, uint64_t v) {
    TSnmpValue value;
    value.Type = type;
    value.Unsigned = v & 0xFFFFFFFFu;  // 32-bit types wrap as the agent's counters do
    return value;
}

TSnmpValue Text(const std::string& bytes) {
    TSnmpValue value;
    value.Type = kAsnOctetString;
    value.Bytes = bytes;
    return value;
}

// The null identifier 0.0, given for objects whose value is an OID when there is none to report.
TSnmpValue ZeroDotZero() {
    TSnmpValue value;
    value.Type = kAsnObjectId;
    value.Oid = {0, 0};
    return value;
}

// Leaves prefix unchanged: Join(kSystem, {3, 0}) gives 1.3.6.1.2.1.1.3.0.
TSnmpOid Join(const TSnmpOid& prefix, std::initializer_list<uint32_t> tail) {
    TSnmpOid oid = prefix;
    oid.insert(oid.end(), tail);
    return oid;
}

// The size test has to come first, since std::equal reads as many numbers from oid as prefix has.
// An OID equal to the prefix counts as starting with it.
bool StartsWith(const TSnmpOid& oid, const TSnmpOid& prefix) {
    return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

// A file that is missing or unreadable gives an empty string, which ReadNumber then reports as a
// failure.
std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream f(file);
    std::string line;
    std::getline(f, line);
    return line;
}

// Parses the number at the start of the first line and ignores what follows. On failure value
// keeps what the caller put there. A text like "-1" fails, because from_chars takes no minus sign
// for an unsigned type.
bool ReadNumber(const std::filesystem::path& file, uint64_t& value, int base = 10) {
    std::string line = ReadLine(file);
    // from_chars does not know the "0x" prefix: left in place, "0x1003" would be read as 0.
    if (base == 16 && line.rfind("0x", 0) == 0) line.erase(0, 2);
    const char* b = line.data();
    const char* e = b + line.size();
    auto r = std::from_chars(b, e, value, base);
    return r.ec == std::errc() && r.ptr != b;
}

// For files where a missing figure may be shown as 0; where the difference matters, callers use
// ReadNumber.
uint64_t NumberOr0(const std::filesystem::path& file) {
    uint64_t v = 0;
    return ReadNumber(file, v) ? v : 0;
}

// The prefixes end at the group number and none is the start of another, so a name belongs to at
// most one group.
const TSnmpOid kSystem{1, 3, 6, 1, 2, 1, 1};
const TSnmpOid kInterfaces{1, 3, 6, 1, 2, 1, 2};
const TSnmpOid kIp{1, 3, 6, 1, 2, 1, 4};
const TSnmpOid kIcmp{1, 3, 6, 1, 2, 1, 5};
const TSnmpOid kTcp{1, 3, 6, 1, 2, 1, 6};
const TSnmpOid kUdp{1, 3, 6, 1, 2, 1, 7};

// These are scalars, hence the instance number 0 at the end of each name. The two empty texts are
// listed so that a GET on them succeeds with an empty value.
void SystemGroup(TEntries& out) {
    // Zeroed first, so the fields are empty strings if uname fails.
    utsname u{};
    ::uname(&u);
    const std::string descr =
        std::string(u.sysname) + " " + u.nodename + " " + u.release + " " + u.version + " " + u.machine;
    // Both terms are hundredths of a second: now at 500000 and a start at 499000 give 1000, which
    // is 10 seconds. Unsigned cuts this to 32 bits, so the uptime returns to 0 after about 497
    // days.
    const auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() / 10 -
        startTicks.load();
    out.push_back({Join(kSystem, {1, 0}), Text(descr)});
    out.push_back({Join(kSystem, {2, 0}), ZeroDotZero()});
    out.push_back({Join(kSystem, {3, 0}), Unsigned(kAsnTimeTicks, static_cast<uint64_t>(hundredths))});
    out.push_back({Join(kSystem, {4, 0}), Text("")});
    out.push_back({Join(kSystem, {5, 0}), Text(u.nodename)});
    out.push_back({Join(kSystem, {6, 0}), Text("")});
    // Internet and end-to-end (layers 3 and 4), as a host offers.
    out.push_back({Join(kSystem, {7, 0}), Integer(72)});
}

// Index orders the rows and ends their OIDs; the last part of Dir is the interface's name.
struct TInterface {
    uint32_t Index = 0;
    std::filesystem::path Dir;
};

// Turns the kernel's hardware type into the ifType number: the loopback's 772 becomes 24. A type
// that could not be read arrives as 0 and so counts as other.
int IfType(uint64_t arpType) {
    switch (arpType) {
        case 1: return 6;     // ethernetCsmacd
        case 512: return 23;  // ppp
        case 768:
        case 769:
        case 776: return 131;  // tunnel
        case 772: return 24;   // softwareLoopback
        default: return 1;     // other
    }
}

// Turns the operstate word into the ifOperStatus number. The number 4 (unknown) is not used: an
// unrecognised or empty word is settled by the running flag as up or down.
int IfOperStatus(const std::string& state, uint64_t flags) {
    if (state == "up") return 1;
    if (state == "down") return 2;
    if (state == "testing") return 3;
    if (state == "dormant") return 5;
    if (state == "notpresent") return 6;
    if (state == "lowerlayerdown") return 7;
    // "unknown" (the loopback, many virtual interfaces): whether the kernel has it running.
    return (flags & IFF_RUNNING) ? 1 : 2;
}

// Turns "00:1a:2b:3c:4d:5e" into its six raw bytes. A part that is not hexadecimal or exceeds 255
// makes the whole result empty, and so does an address of zeros, as the loopback has.
std::string PhysAddress(const std::string& text) {
    std::string bytes;
    bool allZero = true;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ':');) {
        unsigned v = 0;
        auto r = std::from_chars(part.data(), part.data() + part.size(), v, 16);
        if (r.ec != std::errc() || v > 255) return "";
        bytes.push_back(static_cast<char>(v));
        if (v) allZero = false;
    }
    return allZero ? std::string() : bytes;
}

// Lists the interfaces once, then reads one value per column and interface. An interface that
// disappears in between keeps its row, with fallback values from the failed reads.
void InterfacesGroup(TEntries& out) {
    std::vector<TInterface> ifs;
    std::error_code ec;
    // With the error_code form a missing directory gives an empty loop instead of an exception,
    // and ifNumber becomes 0.
    for (const auto& d : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        uint64_t index = 0;
        // Skips entries that are not interfaces, such as the plain file bonding_masters, and
        // indexes outside the range 1 to 2147483647 of a positive INTEGER.
        if (!ReadNumber(d.path() / "ifindex", index) || index == 0 || index > 0x7FFFFFFF) continue;
        ifs.push_back({static_cast<uint32_t>(index), d.path()});
    }
    // Directory order is arbitrary; rows are wanted by ascending index.
    std::sort(ifs.begin(), ifs.end(), [](const TInterface& a, const TInterface& b) { return a.Index < b.Index; });
    out.push_back({Join(kInterfaces, {1, 0}), Integer(static_cast<int64_t>(ifs.size()))});

    using Column = std::function<TSnmpValue(const TInterface&)>;
    // Makes the reader for one file under statistics. It keeps just the pointer, so name must be a
    // string literal or live as long.
    auto stat = [](const char* name) {
        return [name](const TInterface& i) { return Unsigned(kAsnCounter32, NumberOr0(i.Dir / "statistics" / name)); };
    };
    // The file holds hexadecimal such as 0x1003. If it cannot be read the flags stay 0, and the
    // interface is reported as down.
    auto flagsOf = [](const TInterface& i) {
        uint64_t flags = 0;
        ReadNumber(i.Dir / "flags", flags, 16);
        return flags;
    };
    // The first number is the column within ifEntry. Columns without a source file here return a
    // constant, so the row stays complete.
    const std::pair<uint32_t, Column> columns[] = {
        {1, [](const TInterface& i) { return Integer(i.Index); }},
        {2, [](const TInterface& i) { return Text(i.Dir.filename().string()); }},
        {3, [](const TInterface& i) { return Integer(IfType(NumberOr0(i.Dir / "type"))); }},
        {4, [](const TInterface& i) { return Integer(static_cast<int64_t>(NumberOr0(i.Dir / "mtu"))); }},
        {5,
         [](const TInterface& i) {
             // Megabits per second. Reading fails for interfaces without a known speed, including
             // those that show -1; these get 0 unless they are the loopback.
             uint64_t mbits = 0;
             // The loopback has no speed of its own; 10 Mbit/s is what hosts commonly report for it.
             if (!ReadNumber(i.Dir / "speed", mbits)) mbits = NumberOr0(i.Dir / "type") == 772 ? 10 : 0;
             // A Gauge32 stays at its maximum: 10000 Mbit/s is 10000000000 bits and is reported as
             // 4294967295. Without the clamp the mask in Unsigned would make it 1410065408.
             const uint64_t bits = mbits * 1000000;
             return Unsigned(kAsnGauge32, std::min<uint64_t>(bits, 0xFFFFFFFFu));
         }},
        {6, [](const TInterface& i) {
             TSnmpValue v = Text(PhysAddress(ReadLine(i.Dir / "address")));
             return v;
         }},
        {7, [flagsOf](const TInterface& i) { return Integer((flagsOf(i) & IFF_UP) ? 1 : 2); }},
        {8, [flagsOf](const TInterface& i) { return Integer(IfOperStatus(ReadLine(i.Dir / "operstate"), flagsOf(i))); }},
        {9, [](const TInterface&) { return Unsigned(kAsnTimeTicks, 0); }},
        {10, stat("rx_bytes")},
        {11,
         [](const TInterface& i) {
             // Unicast packets are the total less the multicast ones. The two files are read one
             // after the other, so the second may be ahead; the result is then 0 and not a
             // wrapped, huge count.
             const uint64_t all = NumberOr0(i.Dir / "statistics" / "rx_packets");
             const uint64_t multi = NumberOr0(i.Dir / "statistics" / "multicast");
             return Unsigned(kAsnCounter32, all >= multi ? all - multi : 0);
         }},
        {12, stat("multicast")},
        {13, stat("rx_dropped")},
        {14, stat("rx_errors")},
        {15, [](const TInterface&) { return Unsigned(kAsnCounter32, 0); }},
        {16, stat("tx_bytes")},
        {17, stat("tx_packets")},
        {18, [](const TInterface&) { return Unsigned(kAsnCounter32, 0); }},
        {19, stat("tx_dropped")},
        {20, stat("tx_errors")},
        {21, [](const TInterface& i) { return Unsigned(kAsnGauge32, NumberOr0(i.Dir / "tx_queue_len")); }},
        {22, [](const TInterface&) { return ZeroDotZero(); }},
    };
    for (const auto& [column, value] : columns)
        for (const auto& i : ifs) out.push_back({Join(kInterfaces, {2, 1, column, i.Index}), value(i)});
}

// Links an object number within its group to a kernel counter and the SNMP type it is sent as.
struct TScalar {
    uint32_t SubId;
    const char* Counter;  // name in /proc/net/snmp
    uint8_t Type;
};

// clang-format off
const TScalar kIpScalars[] = {
    {1, "Ip.Forwarding", kAsnInteger}, {2, "Ip.DefaultTTL", kAsnInteger},
    {3, "Ip.InReceives", kAsnCounter32}, {4, "Ip.InHdrErrors", kAsnCounter32},
    {5, "Ip.InAddrErrors", kAsnCounter32}, {6, "Ip.ForwDatagrams", kAsnCounter32},
    {7, "Ip.InUnknownProtos", kAsnCounter32}, {8, "Ip.InDiscards", kAsnCounter32},
    {9, "Ip.InDelivers", kAsnCounter32}, {10, "Ip.OutRequests", kAsnCounter32},
    {11, "Ip.OutDiscards", kAsnCounter32}, {12, "Ip.OutNoRoutes", kAsnCounter32},
    {13, "Ip.ReasmTimeout", kAsnInteger}, {14, "Ip.ReasmReqds", kAsnCounter32},
    {15, "Ip.ReasmOKs", kAsnCounter32}, {16, "Ip.ReasmFails", kAsnCounter32},
    {17, "Ip.FragOKs", kAsnCounter32}, {18, "Ip.FragFails", kAsnCounter32},
    {19, "Ip.FragCreates", kAsnCounter32},
};
const TScalar kIcmpScalars[] = {
    {1, "Icmp.InMsgs", kAsnCounter32}, {2, "Icmp.InErrors", kAsnCounter32},
    {3, "Icmp.InDestUnreachs", kAsnCounter32}, {4, "Icmp.InTimeExcds", kAsnCounter32},
    {5, "Icmp.InParmProbs", kAsnCounter32}, {6, "Icmp.InSrcQuenchs", kAsnCounter32},
    {7, "Icmp.InRedirects", kAsnCounter32}, {8, "Icmp.InEchos", kAsnCounter32},
    {9, "Icmp.InEchoReps", kAsnCounter32}, {10, "Icmp.InTimestamps", kAsnCounter32},
    {11, "Icmp.InTimestampReps", kAsnCounter32}, {12, "Icmp.InAddrMasks", kAsnCounter32},
    {13, "Icmp.InAddrMaskReps", kAsnCounter32}, {14, "Icmp.OutMsgs", kAsnCounter32},
    {15, "Icmp.OutErrors", kAsnCounter32}, {16, "Icmp.OutDestUnreachs", kAsnCounter32},
    {17, "Icmp.OutTimeExcds", kAsnCounter32}, {18, "Icmp.OutParmProbs", kAsnCounter32},
    {19, "Icmp.OutSrcQuenchs", kAsnCounter32}, {20, "Icmp.OutRedirects", kAsnCounter32},
    {21, "Icmp.OutEchos", kAsnCounter32}, {22, "Icmp.OutEchoReps", kAsnCounter32},
    {23, "Icmp.OutTimestamps", kAsnCounter32}, {24, "Icmp.OutTimestampReps", kAsnCounter32},
    {25, "Icmp.OutAddrMasks", kAsnCounter32}, {26, "Icmp.OutAddrMaskReps", kAsnCounter32},
};
// The numbers go from 12 to 14 because 13 is the TCP connection table, which is not a scalar.
const TScalar kTcpScalars[] = {
    {1, "Tcp.RtoAlgorithm", kAsnInteger}, {2, "Tcp.RtoMin", kAsnInteger},
    {3, "Tcp.RtoMax", kAsnInteger}, {4, "Tcp.MaxConn", kAsnInteger},
    {5, "Tcp.ActiveOpens", kAsnCounter32}, {6, "Tcp.PassiveOpens", kAsnCounter32},
    {7, "Tcp.AttemptFails", kAsnCounter32}, {8, "Tcp.EstabResets", kAsnCounter32},
    {9, "Tcp.CurrEstab", kAsnGauge32}, {10, "Tcp.InSegs", kAsnCounter32},
    {11, "Tcp.OutSegs", kAsnCounter32}, {12, "Tcp.RetransSegs", kAsnCounter32},
    {14, "Tcp.InErrs", kAsnCounter32}, {15, "Tcp.OutRsts", kAsnCounter32},
};
// The last group of kGroups: GETNEXT on its highest name finds nothing more, which ends a walk.
const TScalar kUdpScalars[] = {
    {1, "Udp.InDatagrams", kAsnCounter32}, {2, "Udp.NoPorts", kAsnCounter32},
    {3, "Udp.InErrors", kAsnCounter32}, {4, "Udp.OutDatagrams", kAsnCounter32},
};
// clang-format on

template <size_t N>
void ScalarGroup(const TSnmpOid& prefix, const TScalar (&scalars)[N], TEntries& out) {
    // Reads the counters anew at each call. If that fails the group stays empty, so its names
    // count as missing instead of showing zeros.
    TProcNetSnmp counters;
    if (!ReadProcNetSnmp(counters)) return;
    for (const auto& s : scalars) {
        // A counter this kernel does not list is left out, so GETNEXT steps over it.
        auto it = counters.find(s.Counter);
        if (it == counters.end()) continue;
        out.push_back({Join(prefix, {s.SubId, 0}),
                       s.Type == kAsnInteger ? Integer(static_cast<int64_t>(it->second)) : Unsigned(s.Type, it->second)});
    }
}

// Fill appends the group's instances in whatever order suits it: Get scans them and GetNext sorts
// them.
struct TGroup {
    const TSnmpOid* Prefix;
    void (*Fill)(TEntries&);
};

// Must stay in ascending prefix order, since GetNext takes its answer from the first group that
// has one.
const TGroup kGroups[] = {
    {&kSystem, &SystemGroup},
    {&kInterfaces, &InterfacesGroup},
    {&kIp, [](TEntries& e) { ScalarGroup(kIp, kIpScalars, e); }},
    {&kIcmp, [](TEntries& e) { ScalarGroup(kIcmp, kIcmpScalars, e); }},
    {&kTcp, [](TEntries& e) { ScalarGroup(kTcp, kTcpScalars, e); }},
    {&kUdp, [](TEntries& e) { ScalarGroup(kUdp, kUdpScalars, e); }},
};

// Needs the full instance name: 1.3.6.1.2.1.1.5.0 is found, 1.3.6.1.2.1.1.5 is not. value is
// untouched when nothing matches.
bool Get(const TSnmpOid& name, TSnmpValue& value) {
    for (const auto& g : kGroups) {
        if (!StartsWith(name, *g.Prefix)) continue;
        TEntries entries;
        g.Fill(entries);
        for (auto& e : entries)
            if (e.Name == name) {
                value = std::move(e.Value);
                return true;
            }
        return false;
    }
    return false;
}

// Finds the smallest instance after name and writes both its name and value. From
// 1.3.6.1.2.1.1.7.0, the last of the system group, no entry there is greater, so the search moves
// on to the interfaces and gives 1.3.6.1.2.1.2.1.0. An empty group is passed over the same way.
bool GetNext(TSnmpOid& name, TSnmpValue& value) {
    for (const auto& g : kGroups) {
        // Groups wholly before the name cannot hold its successor.
        if (!StartsWith(name, *g.Prefix) && !(name < *g.Prefix)) continue;
        TEntries entries;
        g.Fill(entries);
        // The loop below takes the first greater entry, which is the successor only in a sorted
        // list.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
        for (auto& e : entries)
            if (name < e.Name) {
                name = std::move(e.Name);
                value = std::move(e.Value);
                return true;
            }
    }
    return false;
}

}  // namespace

// Reads the counters once as a trial. On failure nothing is marked as started, so the call may be
// repeated.
bool Mib2ExtensionInit() {
    TProcNetSnmp counters;
    if (!ReadProcNetSnmp(counters) || counters.empty()) return false;
    // exchange lets one call alone set the start time; later calls succeed without resetting the
    // uptime.
    if (!started.exchange(true))
        startTicks = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() / 10;
    return true;
}

// Stops at the first binding that fails; those before it have already been overwritten with their
// answers. That still returns true, because the error status is itself an answer. An empty list
// gives no error.
bool Mib2ExtensionQuery(uint8_t requestType, std::vector<TSnmpVarBind>& list, int& errorStatus, int& errorIndex) {
    errorStatus = kSnmpNoError;
    errorIndex = 0;
    if (!started) return false;
    for (size_t i = 0; i < list.size(); ++i) {
        bool found = false;
        if (requestType == kSnmpPduGet) found = Get(list[i].Name, list[i].Value);
        else if (requestType == kSnmpPduGetNext) found = GetNext(list[i].Name, list[i].Value);
        // A request type other than the two above also ends here, at the first binding. The index
        // counts from 1, so a failure at i = 2 is reported as 3.
        if (!found) {
            errorStatus = kSnmpNoSuchName;
            errorIndex = static_cast<int>(i + 1);
            return true;
        }
    }
    return true;
}

}  // namespace nv

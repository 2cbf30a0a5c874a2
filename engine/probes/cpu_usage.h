#pragma once
// Processor load of this computer from two reads of /proc/stat, or of another one from its
// hrProcessorLoad over SNMP; and the NetWare server utilisation, which has no client here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The jiffies of one line of /proc/stat ("cpu" or "cpuN").
struct TCpuTimes {
    uint64_t Total = 0;  // user + nice + system + idle + iowait + irq + softirq + steal
    uint64_t Idle = 0;   // idle + iowait: iowait alone can go back when a CPU turns idle
};

struct TCpuSample {
    TCpuTimes Machine;             // the "cpu" line
    std::vector<TCpuTimes> Cpus;   // "cpu0", "cpu1", ... by their number
};

// The processor lines of a /proc/stat text; raises nv::Exception "Unable to locate the \"Processor\"
// performance object" when it has no "cpu" line, and for a line whose numbers do not read.
TCpuSample ParseProcStat(std::string_view text);

// Percent busy between two samples for index (-1: the whole machine). Equal totals give 0; a result
// just below 0 (above -2 %) is 0; anything else comes back as computed, so a clearly negative one marks a
// failed measurement. Raises "CPU index out of bounds" for an index the samples do not have.
double ProcessorUsage(const TCpuSample& previous, const TCpuSample& current, int index);

// Waits ms milliseconds; true when the program is stopping meanwhile.
using TCpuWait = std::function<bool(int ms)>;

// Processor load in percent of machine (empty: this computer) for cpuIndex (-1: the whole machine): here
// two reads of /proc/stat [Misc] CPUTimeSpan ms apart, elsewhere the hrProcessorLoad of that row or the mean
// of all rows. Raises nv::Exception with the reason; "Test was stopped" when wait reports a stop.
double CpuUsage(const std::string& machine, int cpuIndex, const std::string& user, const std::string& password,
                const TCpuWait& wait = {});

// Test seam: where /proc/stat is read from (each call returns the text of one read); empty: the real file.
void SetProcStatReader(std::function<std::string()> reader);

// The NetWare client: none exists on this system, so it never loads and the utilisation is -1.
bool LoadNetWare();
int NetWareServerUtilization(const std::string& server);

}  // namespace nv

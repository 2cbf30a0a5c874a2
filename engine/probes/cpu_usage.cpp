/*
 * Works out how busy a CPU is from two readings of cumulative time counters, as the share of the
 * added time that was not idle. CpuUsage() drives this: it parses a first sample, checks the
 * index, waits, parses a second one and hands both to ProcessorUsage(). For a named machine it
 * takes finished loads from RemoteProcessorLoads() and needs no second reading. The only shared
 * state is the replaceable source of the text, kept behind a mutex.
 */
#include "engine/probes/cpu_usage.h"

#include <charconv>
#include <mutex>
#include <thread>

#include "core/base/exceptions.h"
#include "core/settings/settings.h"
#include "engine/probes/host_resources.h"

namespace nv {

namespace {

constexpr char kNoProcessorObject[] = "Unable to locate the \"Processor\" performance object";

// Function-local statics are set up at the first call, so neither the lock nor the reader depends
// on the order in which source files are initialised.
std::mutex& ReaderLock() {
    static std::mutex lock;
    return lock;
}
std::function<std::string()>& Reader() {
    static std::function<std::string()> reader;
    return reader;
}

std::string ReadProcStat() {
    std::function<std::string()> reader;
    {
        // Only the copy is made under the lock. The reader runs after its release, so it may take
        // its time or call SetProcStatReader() itself without a deadlock.
        std::lock_guard<std::mutex> guard(ReaderLock());
        reader = Reader();
    }
    if (reader) return reader();
    std::FILE* f = std::fopen("/proc/stat", "re");
    if (!f) throw Exception(kNoProcessorObject);
    std::string text;
    char buf[8192];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Adds up at most eight numbers; those missing after the fourth count as 0. The text " 10 0 5 80
// 5" gives Total 100 and Idle 85 (80 + 5).
TCpuTimes ReadTimes(std::string_view numbers) {
    // user nice system idle iowait irq softirq steal guest guest_nice; guest time is inside user already.
    uint64_t v[8] = {};
    size_t count = 0;
    size_t pos = 0;
    while (count < 8) {
        while (pos < numbers.size() && numbers[pos] == ' ') ++pos;
        if (pos >= numbers.size()) break;
        const char* b = numbers.data() + pos;
        const char* e = numbers.data() + numbers.size();
        auto r = std::from_chars(b, e, v[count]);
        // A number has to end at a blank or at the end of the line, so "12x" is refused rather
        // than read as 12.
        if (r.ec != std::errc() || (r.ptr != e && *r.ptr != ' ')) throw Exception(kNoProcessorObject);
        pos += static_cast<size_t>(r.ptr - b);
        ++count;
    }
    if (count < 4) throw Exception(kNoProcessorObject);
    TCpuTimes t;
    for (uint64_t x : v) t.Total += x;
    t.Idle = v[3] + v[4];
    return t;
}

const TCpuTimes& TimesOf(const TCpuSample& s, int index) {
    if (index == -1) return s.Machine;
    if (index < 0 || static_cast<size_t>(index) >= s.Cpus.size()) throw Exception("CPU index out of bounds");
    return s.Cpus[static_cast<size_t>(index)];
}

double RemoteCpuUsage(const std::string& machine, int cpuIndex, const std::string& user,
                      const std::string& password) {
    std::vector<double> loads;
    if (!RemoteProcessorLoads(machine, user, password, loads)) throw Exception("Cannot connect to remote Registry");
    if (loads.empty()) throw Exception(kNoProcessorObject);
    if (cpuIndex == -1) {
        double sum = 0;
        for (double l : loads) sum += l;
        // Loads of 10 and 30 give 20. The division is sound because an empty list was refused
        // above.
        return sum / static_cast<double>(loads.size());
    }
    if (cpuIndex < 0 || static_cast<size_t>(cpuIndex) >= loads.size()) throw Exception("CPU index out of bounds");
    return loads[static_cast<size_t>(cpuIndex)];
}

}  // namespace

TCpuSample ParseProcStat(std::string_view text) {
    TCpuSample sample;
    bool machine = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, 3) != "cpu") continue;
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        // In "cpu  10 0 ..." the blank is at position 3 and the label is empty, which marks the
        // whole machine; "cpu2 10 0 ..." gives the label "2".
        const std::string_view label = line.substr(3, blank - 3);
        const TCpuTimes times = ReadTimes(line.substr(blank));
        if (label.empty()) {
            sample.Machine = times;
            machine = true;
            continue;
        }
        unsigned n = 0;
        auto r = std::from_chars(label.data(), label.data() + label.size(), n);
        // The upper bound also limits the resize below, which one absurd CPU number would
        // otherwise make huge.
        if (r.ec != std::errc() || r.ptr != label.data() + label.size() || n > 4095)
            throw Exception(kNoProcessorObject);
        // Numbers may be skipped: cpu0 and cpu2 alone leave Cpus[1] at zeros. If the gap is in
        // both samples, its totals are equal and ProcessorUsage() gives 0.
        if (sample.Cpus.size() <= n) sample.Cpus.resize(n + 1);
        sample.Cpus[n] = times;
    }
    if (!machine) throw Exception(kNoProcessorObject);
    return sample;
}

double ProcessorUsage(const TCpuSample& previous, const TCpuSample& current, int index) {
    const TCpuTimes& p = TimesOf(previous, index);
    const TCpuTimes& c = TimesOf(current, index);
    if (p.Total == c.Total) return 0;
    // Converted before subtracting, since an unsigned difference would wrap when a counter has
    // gone back. Total 1000 to 1200 with idle 800 to 950 gives 1 - 150/200, which is 25 percent.
    const double total = static_cast<double>(c.Total) - static_cast<double>(p.Total);
    const double idle = static_cast<double>(c.Idle) - static_cast<double>(p.Idle);
    double usage = 1.0 - idle / total;
    if (usage > -0.02 && usage < 0) usage = 0;
    return usage * 100.0;
}

double CpuUsage(const std::string& machine, int cpuIndex, const std::string& user, const std::string& password,
                const TCpuWait& wait) {
    if (!machine.empty()) return RemoteCpuUsage(machine, cpuIndex, user, password);
    const TCpuSample first = ParseProcStat(ReadProcStat());
    TimesOf(first, cpuIndex);  // a CPU this machine does not have needs no wait
    const int span = Settings()->Misc.CPUTimeSpan;
    // A wait callback is called even for a span of 0; without one, such a span just skips the
    // sleep.
    if (wait) {
        if (wait(span)) throw Exception("Test was stopped");
    } else if (span > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(span));
    }
    const TCpuSample second = ParseProcStat(ReadProcStat());
    // The index is checked against the second sample too, so a CPU that has dropped off the end of
    // the list during the wait raises.
    return ProcessorUsage(first, second, cpuIndex);
}

void SetProcStatReader(std::function<std::string()> reader) {
    std::lock_guard<std::mutex> guard(ReaderLock());
    Reader() = std::move(reader);
}

bool LoadNetWare() { return false; }

int NetWareServerUtilization(const std::string&) { return LoadNetWare() ? 0 : -1; }

}  // namespace nv

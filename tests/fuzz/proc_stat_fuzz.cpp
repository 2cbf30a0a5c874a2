// The /proc/stat reader behind the CPU usage: any bytes parse or raise the reader's own exception, and two
// samples of them give a usage or "CPU index out of bounds", never a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "engine/probes/cpu_usage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const nv::TCpuSample sample = nv::ParseProcStat(text);
        const nv::TCpuSample zero;
        for (int index = -1; index <= static_cast<int>(sample.Cpus.size()); ++index) {
            try {
                (void)nv::ProcessorUsage(zero.Cpus.size() == sample.Cpus.size() ? zero : sample, sample, index);
            } catch (const nv::Exception&) {
            }
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}

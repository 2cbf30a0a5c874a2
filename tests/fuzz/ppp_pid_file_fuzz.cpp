// pppd pid files of the run folder on arbitrary bytes: the process number and interface they name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/probes/dial_up.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pid_t pid = -1;
    std::string interface;
    if (nv::ParsePppPidFile(std::string(reinterpret_cast<const char*>(data), size), pid, interface) && pid <= 0)
        __builtin_trap();
    return 0;
}

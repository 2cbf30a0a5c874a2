// services.lst, the port list beside the program: every line parsed as the picker shows and reads it.
#include "tests/fuzz/fuzz_input.h"

#include <sstream>
#include <vector>

#include "core/lists/services_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(nvfuzz::Bytes(data, size));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        nv::ParseServicesLine(line);
        nv::ServicesLineColumns(line);
        lines.push_back(line);
    }
    try {
        nv::IndexOfServicesPort(lines, 80);
    } catch (const nv::Exception&) {
    }
    return 0;
}

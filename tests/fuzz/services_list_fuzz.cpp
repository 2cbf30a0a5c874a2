// services.lst, the port list beside the program: every line parsed as the picker shows and reads it;
// the same bytes taken as the system's services file that services.lst is written from.
#include "tests/fuzz/fuzz_input.h"

#include "core/base/strings.h"
#include "core/lists/services_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = nv::TextLines(nvfuzz::Bytes(data, size));
    for (const std::string& line : lines) {
        nv::ParseServicesLine(line);
        nv::ServicesLineColumns(line);
    }
    try {
        nv::IndexOfServicesPort(lines, 80);
    } catch (const nv::Exception&) {
    }
    for (const std::string& line : nv::ServicesListFromSystem(nvfuzz::Bytes(data, size))) {
        nv::ParseServicesLine(line);
        nv::ServicesLineColumns(line);
    }
    return 0;
}

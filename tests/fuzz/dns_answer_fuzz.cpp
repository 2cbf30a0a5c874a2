// Answers from a name server are outside bytes: the parser must refuse any of them cleanly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/probes/dns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the record type asked (1..16, and one without a rendering) and whether a query
    // name is given; the rest is the answer.
    const int type = (data[0] & 0x7F) % 18;
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const char* name : {"", "www.example.test"}) {
        std::vector<std::string> lines;
        try {
            nv::DnsParseAnswer(answer, type == 17 ? 28 : type, (data[0] & 0x80) ? name : "", lines);
        } catch (const nv::EDnsError&) {
        }
    }
    size_t used = 0;
    try {
        nv::DecodeDnsName(answer, 12, used);
    } catch (const nv::EDnsError&) {
    }
    return 0;
}

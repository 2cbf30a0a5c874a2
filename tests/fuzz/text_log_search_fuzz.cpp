// The text-log scan over arbitrary log bytes. Input: one flags byte (bit 0 expression, bit 1 find all,
// bit 2 case-sensitive, bit 3 whole word), the pattern up to the first NUL, then the log's bytes. The
// log is scanned from its start until nothing more is found.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/exceptions.h"
#include "engine/probes/text_log_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = rest.find('\0');
    const std::string pattern = rest.substr(0, nul);
    const std::string log = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

    static const std::string path = "/tmp/text_log_search_fuzz." + std::to_string(::getpid()) + ".log";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(log.data(), 1, log.size(), f);
        std::fclose(f);
    } else {
        return 0;
    }
    try {
        nv::TTextLogPosition state;
        state.Started = true;
        std::string line, error;
        int64_t sizeAtMatch = 0;
        for (size_t i = 0; i <= log.size() + 1; ++i) {
            const int64_t r = nv::TextLogSearch(path, pattern, state, flags & 1, flags & 2, flags & 4, flags & 8, line,
                                                error, sizeAtMatch);
            if (r <= 0) break;
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}

// The text-log scan and the file search over arbitrary file contents. The first byte picks the options,
// the next up to 16 bytes (to the first zero) are the pattern, the rest is the log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/exceptions.h"
#include "engine/probes/file_search.h"
#include "engine/probes/text_log_search.h"

namespace {

const std::string& LogPath() {
    static const std::string path = [] {
        std::string p = "/tmp/norvane-fuzz-log-XXXXXX";
        const int fd = ::mkstemp(p.data());
        if (fd >= 0) ::close(fd);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = rest.find('\0');
    const size_t patternLength = std::min<size_t>(zero == std::string::npos ? rest.size() : zero, 16);
    const std::string pattern = rest.substr(0, patternLength);
    const std::string log = rest.substr(std::min(rest.size(), patternLength + 1));
    FILE* f = std::fopen(LogPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(log.data(), 1, log.size(), f);
    std::fclose(f);

    const bool cs = options & 1, ww = options & 2, all = options & 4, expr = options & 8;
    nv::TTextLogScanState state;
    state.SavedStamp = 1;  // read the whole log, not only what comes after the first call
    state.Position = (options >> 4) % (log.size() + 1);
    nv::TTextLogMatch match;
    for (int i = 0; i < 4 && nv::TextLogSearch(LogPath(), pattern, state, expr, all, cs, ww, match) > 0; ++i) {
    }
    try {
        (void)nv::SearchInFile(LogPath(), pattern, cs, ww);
    } catch (const nv::Exception&) {
    }
    return 0;
}

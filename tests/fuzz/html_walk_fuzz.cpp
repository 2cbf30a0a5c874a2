// The frame and image walk of the URL and HTTP tests over a site made of the input: the pages are the
// input's parts between NUL bytes, page n served as http://127.0.0.1:8080/dir/p<n>, any other address
// not answering. The walk must end, fetch no address twice and no more than its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/probes/url_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pages;
    for (size_t from = 0;;) {
        const size_t nul = input.find('\0', from);
        pages.push_back(input.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
        if (nul == std::string::npos) break;
        from = nul + 1;
    }
    const std::string folder = "http://127.0.0.1:8080/dir/";
    std::set<std::string> fetched;
    const nv::TLinkFetch fetch = [&](const std::string& url, std::string& page) {
        if (!fetched.insert(url).second || fetched.size() > nv::kMaxPageLinks) std::abort();
        if (url.rfind(folder + "p", 0) != 0) return false;
        const std::string number = url.substr(folder.size() + 1);
        if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const size_t n = std::stoul(number);
        if (n >= pages.size()) return false;
        page = pages[n];
        return true;
    };
    for (const bool frames : {true, false}) {
        std::set<std::string> visited;
        uint32_t crc = 0;
        fetched.clear();
        nv::WalkPageLinks(folder + "p0", pages[0], visited, frames, true, crc, fetch);
    }
    return 0;
}

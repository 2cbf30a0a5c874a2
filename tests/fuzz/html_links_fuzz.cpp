// The page walk's HTML handling on arbitrary page bytes: comments removed, then every frame and image
// link resolved against a base address, as the URL and HTTP tests do with a fetched page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/probes/url_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string page(reinterpret_cast<const char*>(data), size);
    nv::StripHtmlComments(page);
    for (const char* tag : {"<frame ", "<img "}) {
        std::string rest = page;
        int links = 0;
        while (!nv::ResolveLink(tag, rest, "http://127.0.0.1:8080/dir/page.html").empty() && ++links < 10000) {
        }
    }
    return 0;
}

// The page walk's HTML handling on arbitrary page bytes: comments removed, then every frame and image
// link resolved against a base address, as the URL and HTTP tests do with a fetched page. The comment
// removal must leave what the rule done word for word (its oracle) leaves, and the one-pass scanner must
// give the links the former tag-by-tag scan (the oracle) gave, in the same order, and never one link
// twice in a row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/probes/html_links.h"
#include "tests/support/comment_strip_oracle.h"
#include "tests/support/link_scan_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string page = raw;
    nv::StripHtmlComments(page);
    // The oracles take the square of the page: they check the inputs a fuzzer makes, not large ones.
    if (size <= 65536 && page != nvtest::OracleStripComments(raw)) std::abort();
    const std::string base = "http://127.0.0.1:8080/dir/page.html";
    for (const char* tag : {"<frame ", "<img "}) {
        nv::TPageLinkScanner scan(page, tag, base);
        std::vector<std::string> links;
        for (std::string link = scan.Next(); !link.empty(); link = scan.Next()) {
            if (!links.empty() && links.back() == link) std::abort();
            links.push_back(link);
        }
        if (page.size() <= 65536 && links != nvtest::WithoutRepeats(nvtest::OracleLinks(page, tag, base)))
            std::abort();
    }
    return 0;
}

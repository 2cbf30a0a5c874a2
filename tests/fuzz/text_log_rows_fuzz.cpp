// A text log and an HTML log as the log viewer reads them (any bytes: the file may be damaged or half-written), and the
// viewer's comparison over every column of the rows it made.
#include "tests/fuzz/fuzz_input.h"

#include "front/log_view_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = nvfuzz::Bytes(data, size);
    const std::vector<nv::TLogViewRow> html = nv::HtmlLogRows(input);
    for (const nv::TLogViewRow& r : html)
        if (r.Field(4).size() > input.size()) std::abort();
    const std::vector<nv::TLogViewRow> rows = nv::TextLogRows(input);
    for (size_t i = 1; i < rows.size(); ++i)
        for (int column = 0; column < 6; ++column)
            if (nv::CompareLogRows(rows[i - 1], rows[i], column) != -nv::CompareLogRows(rows[i], rows[i - 1], column))
                std::abort();
    return 0;
}

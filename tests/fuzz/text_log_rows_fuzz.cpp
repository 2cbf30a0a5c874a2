// A text log as the log viewer reads it (any bytes: the file may be damaged or half-written), and the
// viewer's comparison over every column of the rows it made.
#include "tests/fuzz/fuzz_input.h"

#include "front/log_view_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<nv::TLogViewRow> rows = nv::TextLogRows(nvfuzz::Bytes(data, size));
    for (size_t i = 1; i < rows.size(); ++i)
        for (int column = 0; column < 6; ++column)
            if (nv::CompareLogRows(rows[i - 1], rows[i], column) != -nv::CompareLogRows(rows[i], rows[i - 1], column))
                std::abort();
    return 0;
}

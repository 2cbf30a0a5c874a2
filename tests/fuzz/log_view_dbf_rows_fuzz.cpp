// A DBF log as the log viewer reads it (any bytes: a damaged table, or one of another layout), a few
// records at a time as the window loads it, and its rows' order over every column.
#include "tests/fuzz/fuzz_input.h"

#include "front/log_view_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = nvfuzz::InputFile(data, size, "log.dbf");
    nv::TLogRowReader reader;
    if (!reader.Open(path)) return 0;
    std::vector<nv::TLogViewRow> rows;
    // A damaged table ends the rows; it never raises out of the reader.
    while (reader.Read(rows, 3))
        if (reader.Position() > reader.Size()) std::abort();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].number != int(i) + 1) std::abort();
        if (rows[i].image < -1 || rows[i].image > 12) std::abort();
        if (i)
            for (int column = 0; column < 6; ++column)
                if (nv::CompareLogRows(rows[i - 1], rows[i], column) != -nv::CompareLogRows(rows[i], rows[i - 1], column))
                    std::abort();
    }
    return 0;
}

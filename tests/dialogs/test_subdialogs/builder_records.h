#pragma once
// Test records from the Python record builder (tests/support/test_records_fixture.py): every field set
// to a value of its own, read into the record structure, and the record's bytes to compare a stored
// record with.
#include <sstream>
#include <string>

#include "core/files/list_file_stream.h"
#include "core/model/test_records.h"
#include "tests/support/run_tool.h"

namespace nvtest {

inline std::string HexBytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The builder's record of method.
template <class Rec>
Rec BuilderRecord(int method) {
    // One run of the builder per test program.
    static const std::string out =
        RunTool(std::string("python3 ") + NV_SOURCE_DIR + "/tests/support/test_records_fixture.py '' all");
    std::istringstream in(out);
    std::string tag, hex;
    int m = -1;
    while (in >> tag) {
        if (tag != "M") {
            std::string rest;
            std::getline(in, rest);
            continue;
        }
        in >> m >> hex;
        if (m == method) break;
    }
    Rec rec{};
    auto stream = nv::TFileStreamEx::FromBytes(HexBytes(hex));
    nv::LoadRecord(Rec::Desc(), &rec, stream, 8);
    return rec;
}

template <class Rec>
std::string RecordBytes(const Rec& rec) {
    auto stream = nv::TFileStreamEx::InMemory();
    nv::SaveRecord(Rec::Desc(), &rec, stream);
    return stream.Bytes();
}

}  // namespace nvtest

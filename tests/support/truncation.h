#pragma once
// Loads every prefix of a list file: each must load or fail with the stream's input/output error,
// never crash or read past the bytes (run under the sanitizers).
#include <gtest/gtest.h>

#include <string>

#include "core/files/list_file_stream.h"

namespace nvtest {

template <class List>
void LoadEveryPrefix(const std::string& bytes) {
    for (size_t n = 0; n <= bytes.size(); ++n) {
        List list;
        auto s = nv::TFileStreamEx::FromBytes(bytes.substr(0, n));
        try {
            list.LoadFromStream(s);
        } catch (const nv::EInOutError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "prefix " << n << ": " << e.what();
        }
    }
}

}  // namespace nvtest

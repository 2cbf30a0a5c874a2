/*
 * Checks the CRC-32 code against fixed values, against zlib and against itself. The code under
 * test keeps the value in register form: it starts at 0xFFFFFFFF and is not inverted at the end,
 * so the results are the complement of what zlib's crc32 returns. A caller sets the register with
 * CrcInit and then feeds it bytes or buffers, in one or more pieces.
 */
#include "core/base/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

using namespace nv;

TEST(Crc, KnownValues) {
    EXPECT_EQ(CrcOfString(""), 0xFFFFFFFFu);
    EXPECT_EQ(CrcOfString("abc"), 0xCADBBE3Du);
    EXPECT_EQ(CrcOfString("123456789"), ~0xCBF43926u);  // the standard check value, in register form
    uint32_t crc;
    CrcInit(crc);
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    for (char c : std::string("abc")) CrcUpdate(static_cast<uint8_t>(c), crc);
    EXPECT_EQ(crc, 0xCADBBE3Du);
}

TEST(Crc, ComplementOfZlibOverRandomData) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> data(1 << 20);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    std::uniform_int_distribution<size_t> len(0, 5000);
    // Many lengths and start offsets, so every alignment and every tail length of the buffer path runs.
    for (int i = 0; i < 500; ++i) {
        // Lengths 0 to 199 each run once, then 300 random ones up to 5000; with an offset of at
        // most 12 the range stays inside the 1 MiB of data.
        const size_t n = i < 200 ? static_cast<size_t>(i) : len(rng);
        const size_t off = static_cast<size_t>(i % 13);
        const uLong ref = crc32(0L, data.data() + off, static_cast<uInt>(n));
        uint32_t crc, tables;
        CrcInit(crc);
        CrcInit(tables);
        CrcUpdateBuffer(data.data() + off, n, crc);
        detail::CrcUpdateBufferTables(data.data() + off, n, tables);
        ASSERT_EQ(crc, ~static_cast<uint32_t>(ref)) << "length " << n << " offset " << off;
        ASSERT_EQ(tables, ~static_cast<uint32_t>(ref)) << "length " << n << " offset " << off;
    }
    uint32_t whole;
    CrcInit(whole);
    CrcUpdateBuffer(data.data(), data.size(), whole);
    EXPECT_EQ(whole, ~static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size()))));
}

TEST(Crc, BufferAndByteStepsAgreeAcrossSplits) {
    std::mt19937 rng(5);
    std::string text(777, '\0');
    for (auto& c : text) c = static_cast<char>(rng());
    uint32_t bytewise;
    CrcInit(bytewise);
    for (char c : text) CrcUpdate(static_cast<uint8_t>(c), bytewise);
    EXPECT_EQ(CrcOfString(text), bytewise);
    // Splits 0 and 777 leave one side empty, and an empty buffer must not change the register.
    for (size_t split : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 79u, 400u, 713u, 777u}) {
        uint32_t crc;
        CrcInit(crc);
        CrcUpdateBuffer(text.data(), split, crc);
        CrcUpdateBuffer(text.data() + split, text.size() - split, crc);
        EXPECT_EQ(crc, bytewise) << split;
    }
}

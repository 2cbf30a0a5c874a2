/*
 * Computes a reflected CRC-32 in a register the caller holds, by single bytes or whole buffers.
 * CrcInit must come first; after it the data may be split between update calls at any point with
 * the same result. The register is returned without a final inversion, so it is the complement of
 * the usual CRC-32 value.
 */
#include "core/crc.h"

#include <array>
#include <bit>
#include <cstring>

namespace nv {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 8;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table 0 is the byte table; table k advances a byte that sits k positions further ahead, so eight
// bytes fold into the register with eight independent lookups.
constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][i] = c;
    }
    // Each entry advances the previous table's entry by one zero byte, which needs table 0
    // complete.
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < kSlices; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}

constexpr CrcTables kTables = MakeTables();

inline uint32_t Step(uint32_t crc, uint8_t byte) { return kTables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace

void CrcInit(uint32_t& crc) { crc = 0xFFFFFFFFu; }

void CrcUpdate(uint8_t byte, uint32_t& crc) { crc = Step(crc, byte); }

void CrcUpdateBuffer(const void* data, size_t size, uint32_t& crc) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc;
    // The lookups rely on the first byte in memory being the lowest of lo; other byte orders use
    // the byte loop alone.
    if constexpr (std::endian::native == std::endian::little) {
        while (size >= 8) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + 4, 4);
            // The register spans four bytes, so it mixes into lo only.
            lo ^= c;
            c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
                kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
                kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
            p += 8;
            size -= 8;
        }
    }
    while (size--) c = Step(c, *p++);
    crc = c;
}

// Empty text gives 0xFFFFFFFF, the starting value.
uint32_t CrcOfString(const std::string& text) {
    uint32_t crc;
    CrcInit(crc);
    CrcUpdateBuffer(text.data(), text.size(), crc);
    return crc;
}

}  // namespace nv

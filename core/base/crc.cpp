#include "core/base/crc.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define NV_CRC_CLMUL 1
#endif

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
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < kSlices; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    return t;
}

constexpr CrcTables kTables = MakeTables();

inline uint32_t Step(uint32_t crc, uint8_t byte) { return kTables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}  // namespace

void CrcInit(uint32_t& crc) { crc = 0xFFFFFFFFu; }

void CrcUpdate(uint8_t byte, uint32_t& crc) { crc = Step(crc, byte); }

namespace detail {

void CrcUpdateBufferTables(const void* data, size_t size, uint32_t& crc) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = crc;
    if constexpr (std::endian::native == std::endian::little) {
        while (size >= 8) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + 4, 4);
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

}  // namespace detail

#ifdef NV_CRC_CLMUL
namespace {

// Carry-less multiplication folds 64 bytes at a time: each 128-bit lane is multiplied by x to the
// power of the distance it moves (reduced modulo the polynomial) and added to the data that far
// ahead. What remains is one 16-byte block with the same remainder as everything folded into it,
// whose CRC from a zero register the byte tables then finish.
constexpr long long kFold4Lo = 0x154442bd4;  // x^(4*128+32) mod P, reflected and shifted by one
constexpr long long kFold4Hi = 0x1c6e41596;  // x^(4*128-32)
constexpr long long kFold1Lo = 0x1751997d0;  // x^(128+32)
constexpr long long kFold1Hi = 0x0ccaa009e;  // x^(128-32)

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Needs size >= 64; consumes a multiple of 16 bytes and returns how many.
__attribute__((target("pclmul"))) size_t FoldBlocks(const uint8_t* p, size_t size, uint32_t& crc) {
    const uint8_t* const start = p;
    __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    p += 64;
    size -= 64;
    const __m128i k4 = _mm_set_epi64x(kFold4Hi, kFold4Lo);
    while (size >= 64) {
        x0 = Fold(x0, k4, Load(p));
        x1 = Fold(x1, k4, Load(p + 16));
        x2 = Fold(x2, k4, Load(p + 32));
        x3 = Fold(x3, k4, Load(p + 48));
        p += 64;
        size -= 64;
    }
    const __m128i k1 = _mm_set_epi64x(kFold1Hi, kFold1Lo);
    x0 = Fold(x0, k1, x1);
    x0 = Fold(x0, k1, x2);
    x0 = Fold(x0, k1, x3);
    while (size >= 16) {
        x0 = Fold(x0, k1, Load(p));
        p += 16;
        size -= 16;
    }
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), x0);
    crc = 0;
    detail::CrcUpdateBufferTables(rest, sizeof rest, crc);
    return static_cast<size_t>(p - start);
}

bool HaveClmul() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return have;
}

}  // namespace
#endif

void CrcUpdateBuffer(const void* data, size_t size, uint32_t& crc) {
    const auto* p = static_cast<const uint8_t*>(data);
#ifdef NV_CRC_CLMUL
    if (size >= 64 && HaveClmul()) {
        const size_t done = FoldBlocks(p, size, crc);
        p += done;
        size -= done;
    }
#endif
    detail::CrcUpdateBufferTables(p, size, crc);
}

uint32_t CrcOfString(const std::string& text) {
    uint32_t crc;
    CrcInit(crc);
    CrcUpdateBuffer(text.data(), text.size(), crc);
    return crc;
}

}  // namespace nv

#pragma once
// Splits a log's bytes into lines and finds the TABs of each line in the same pass. The bytes are
// compared 64 at a time against LF and TAB, so each byte is looked at once rather than once by a
// line search and again by every field search.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nv::tessaly {

// The offsets of a line's TABs, from its first byte.
struct TLineTabs {
    const size_t* At = nullptr;
    size_t Count = 0;
};

namespace line_scanner_detail {

// Bit i of lf / tab is set when byte i of the block is LF / TAB; n <= 64 bytes.
inline void BlockMasks(const char* p, size_t n, uint64_t& lf, uint64_t& tab) {
    lf = tab = 0;
#if defined(__SSE2__)
    if (n == 64) {
        const __m128i kLf = _mm_set1_epi8('\n'), kTab = _mm_set1_epi8('\t');
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            lf |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kLf)))) << (16 * i);
            tab |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kTab)))) << (16 * i);
        }
        return;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        lf |= static_cast<uint64_t>(p[i] == '\n') << i;
        tab |= static_cast<uint64_t>(p[i] == '\t') << i;
    }
}

}  // namespace line_scanner_detail

// Calls onLine(line, tabs, end) for every line of data in order: the line without its LF and without
// one CR before it, the offsets of all its TABs, and the offset just past its LF (the read position).
// A last line without LF is a line too; an empty buffer has none.
template <class OnLine>
void ForEachLine(const char* data, size_t size, OnLine&& onLine) {
    // A line's TABs; grows only for a line with very many of them.
    std::vector<size_t> tabs(64);
    size_t count = 0;
    size_t lineStart = 0;
    auto emit = [&](size_t end, size_t next) {
        size_t len = end - lineStart;
        if (len > 0 && data[end - 1] == '\r') --len;
        onLine(std::string_view(data + lineStart, len), TLineTabs{tabs.data(), count}, next);
        lineStart = next;
        count = 0;
    };
    size_t room = tabs.size();
    auto addTab = [&](size_t at) {
        if (count == room) tabs.resize(room *= 2);
        tabs[count++] = at - lineStart;
    };
    for (size_t block = 0; block < size; block += 64) {
        uint64_t lf, tab;
        line_scanner_detail::BlockMasks(data + block, size - block < 64 ? size - block : 64, lf, tab);
        while (lf) {
            const uint64_t first = lf & (~lf + 1);
            for (uint64_t before = tab & (first - 1); before; before &= before - 1)
                addTab(block + static_cast<size_t>(__builtin_ctzll(before)));
            tab &= ~(first | (first - 1));
            const size_t end = block + static_cast<size_t>(__builtin_ctzll(lf));
            emit(end, end + 1);
            lf &= lf - 1;
        }
        for (; tab; tab &= tab - 1) addTab(block + static_cast<size_t>(__builtin_ctzll(tab)));
    }
    if (lineStart < size) emit(size, size);
}

}  // namespace nv::tessaly

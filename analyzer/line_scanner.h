#pragma once
// Splits a log's bytes into lines and finds the TABs of each line in the same pass. A line is looked
// at through a window of 128 bytes from its start, compared 16 bytes at a time against LF and TAB:
// a line of a common log fits the window, so its end and all its TABs come out as two bit masks with
// no loop over its bytes and no list to fill.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nv::tessaly {

// The bytes that must be readable after the data given to ForEachLine: the window may look past the
// last line.
inline constexpr size_t kLineScanSlack = 128;

// A line's TABs: a line shorter than the window has them as bits (bit i of Low, or of High for i - 64:
// a TAB at offset i from the line's first byte), with the window's bytes readable beyond the line's
// end; a longer line has their offsets in At.
struct TLineTabs {
    uint64_t Low = 0, High = 0;
    const size_t* At = nullptr;
    size_t Count = 0;
    bool InWindow() const { return At == nullptr; }
};

namespace line_scanner_detail {

// Bits i (0..63) of a 64-byte block where the byte equals c.
#if defined(__SSE2__)
[[gnu::always_inline]] inline void Masks64(const char* p, uint64_t& lf, uint64_t& tab) {
    const __m128i kLf = _mm_set1_epi8('\n'), kTab = _mm_set1_epi8('\t');
    lf = tab = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        lf |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kLf)))) << (16 * i);
        tab |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kTab)))) << (16 * i);
    }
}
#else
inline void Masks64(const char* p, uint64_t& lf, uint64_t& tab) {
    lf = tab = 0;
    for (size_t i = 0; i < 64; ++i) {
        lf |= static_cast<uint64_t>(p[i] == '\n') << i;
        tab |= static_cast<uint64_t>(p[i] == '\t') << i;
    }
}
#endif

// The bits below n (n <= 64).
[[gnu::always_inline]] inline uint64_t Below(size_t n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

}  // namespace line_scanner_detail

// Calls onLine(line, tabs, next) for every line of data in order: the line without its LF and without
// one CR before it, its TABs, and the offset just past its LF (the read position). A last line without
// LF is a line too; an empty buffer has none. kLineScanSlack bytes after data + size must be readable
// (their contents do not matter).
template <class OnLine>
void ForEachLine(const char* data, size_t size, OnLine&& onLine) {
    using namespace line_scanner_detail;
    std::vector<size_t> longTabs;  // the TABs of a line longer than the window
    size_t start = 0;
    while (start < size) {
        const char* p = data + start;
        const size_t left = size - start;
        uint64_t lf0, tab0, lf1 = 0, tab1 = 0;
        Masks64(p, lf0, tab0);
        if (left < 64) lf0 &= Below(left);
        size_t end;  // the LF's offset in the line
        if (lf0) {
            end = static_cast<size_t>(__builtin_ctzll(lf0));
            tab0 &= Below(end);
        } else {
            if (left > 64) Masks64(p + 64, lf1, tab1);
            if (left < 128) lf1 &= Below(left > 64 ? left - 64 : 0);
            if (lf1) {
                end = 64 + static_cast<size_t>(__builtin_ctzll(lf1));
                tab1 &= Below(end - 64);
            } else {
                // A line longer than the window, or the last one without LF.
                const void* at = std::memchr(p, '\n', left);
                end = at ? static_cast<size_t>(static_cast<const char*>(at) - p) : left;
                longTabs.clear();
                for (const char* t = p; (t = static_cast<const char*>(std::memchr(t, '\t', end - static_cast<size_t>(t - p)))); ++t)
                    longTabs.push_back(static_cast<size_t>(t - p));
                size_t len = end;
                if (len > 0 && p[len - 1] == '\r') --len;
                const size_t next = at ? start + end + 1 : size;
                TLineTabs tabs;
                tabs.At = longTabs.data();
                tabs.Count = longTabs.size();
                onLine(std::string_view(p, len), tabs, next);
                start = next;
                continue;
            }
        }
        size_t len = end;
        if (len > 0 && p[len - 1] == '\r') --len;
        TLineTabs tabs;
        tabs.Low = tab0;
        tabs.High = tab1;
        onLine(std::string_view(p, len), tabs, start + end + 1);
        start += end + 1;
    }
}

}  // namespace nv::tessaly

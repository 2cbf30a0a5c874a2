#pragma once
// Whether a process's resident memory says what the program itself holds. Under AddressSanitizer (make
// test-asan) it is mostly the sanitizer's shadow memory and quarantine, so the tests check their bounds on
// memory in the plain build only.
namespace nvtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryFiguresHold = false;
#else
inline constexpr bool kMemoryFiguresHold = true;
#endif

}  // namespace nvtest

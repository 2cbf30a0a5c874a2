// Under the sanitizer build: the font library that Qt's font database loads keeps its caches for the
// life of the process and frees them nowhere, which the leak checker would report for every window
// test that draws text. Only that library's allocations are left out of the leak report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

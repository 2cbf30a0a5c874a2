// fontconfig keeps its configuration for the life of the process, which the leak checker of the
// sanitizer build reports when the charts draw text; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// One-off allocations of system libraries that live until the process ends and that the leak checker of
// the sanitizer build reports at exit: fontconfig's font cache, built for the first text drawn, and
// libsmbclient's log-file name in talloc memory, made by the first share context. Nothing of ours
// allocates through either; anything else still fails these tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libtalloc.so\n"; }

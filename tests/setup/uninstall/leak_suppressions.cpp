// fontconfig's font cache, built for the first text drawn and kept until the process ends, is reported
// by the leak checker of the sanitizer build at exit. Nothing of ours allocates through it; anything
// else still fails these tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

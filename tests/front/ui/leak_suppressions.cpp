// Fontconfig keeps the font cache it builds for the first text drawn until the process ends, and the
// leak checker of the sanitizer build reports that at exit. It is a one-off cache of a system
// library, not a leak of ours; anything else still fails the window tests.
// libsmbclient (the folder tree's network listings) likewise keeps the name of its log file in talloc
// memory it never frees; nothing of ours allocates through talloc.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libtalloc.so\n"; }

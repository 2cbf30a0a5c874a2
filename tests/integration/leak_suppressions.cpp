// libsmbclient keeps the name of its log file in talloc memory it never frees (one allocation per
// process, made by the first share context), and the leak checker of the sanitizer build reports that at
// exit. It is a one-off of a system library; nothing of ours allocates through talloc.
// The Firebird client keeps a big-number buffer of libtommath for the whole process in the same way.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\nleak:libfbclient.so\n"; }

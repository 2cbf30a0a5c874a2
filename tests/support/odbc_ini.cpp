#include "tests/support/odbc_ini.h"

#include <odbcinst.h>

namespace nvtest {

void ForgetCachedOdbcIni(const std::string& scratch) {
    // The installer library has no call to empty its cache; every successful write to an ini file
    // empties it, so one entry is written to a file of the test's own (an absolute name is used as is).
    SQLWritePrivateProfileString("cache", "reset", "1", scratch.c_str());
}

}  // namespace nvtest

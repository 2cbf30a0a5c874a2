/*
 * Picks a database client library by test method number and makes a small call into it, raising an
 * exception when the answer shows that the library cannot be used.
 */
#include "engine/probes/db_client_libraries.h"

#include <ibase.h>
#include <libpq-fe.h>
#include <mysql.h>

#include <mutex>
#include <string>

#include "core/base/exceptions.h"
#include "engine/probes/oracle_db.h"
#include "engine/probes/sybase_client.h"

namespace nv {

bool InitMySqlLibrary() {
    static std::once_flag once;
    static bool ready = false;
    // The outcome of the first call is kept: a failed set-up is not tried again, and later calls
    // return the same false. Threads that arrive meanwhile wait in call_once, so none sees ready
    // too early.
    std::call_once(once, [] { ready = mysql_library_init(0, nullptr, nullptr) == 0; });
    return ready;
}

void LoadSqlClientLibrary(int method) {
    switch (method) {
    case 9: {
        // Binding the entry points is what a test does first; the library is let go again at once.
        TOracleDB db;
        return;
    }
    case 11:
        if (isc_get_client_major_version() <= 0) throw Exception("The Firebird client library is not usable");
        return;
    case 12:
    case 15: LoadSybaseLib(); return;
    case 13:
        if (!InitMySqlLibrary()) throw Exception("The MariaDB client library could not be initialised");
        return;
    case 14:
        // The version comes from the library without any connection, so no server is needed for
        // this check.
        if (PQlibVersion() <= 0) throw Exception("The PostgreSQL client library is not usable");
        return;
    default: throw Exception("No client library for test method " + std::to_string(method));
    }
}

}  // namespace nv

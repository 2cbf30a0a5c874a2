#pragma once
// Whether the client library of a database server test can be used on this computer: Oracle's is
// bound at run time (it is rarely installed), the others are linked but must still initialise.

namespace nv {

// Loads and initialises the client library of SQL server method 9 or 11..15; raises with the reason
// when it cannot be used. Safe to call from any thread, as often as wanted.
void LoadSqlClientLibrary(int method);

// MariaDB Connector/C's process-wide set-up, done once (it is not thread-safe on its own). True when
// the library is ready.
bool InitMySqlLibrary();

}  // namespace nv

#pragma once
// The MS SQL and Sybase logins through DB-Library (FreeTDS): TDS 7.4 for MS SQL, TDS 5.0 for Sybase.
// Server is "host" or "host:port". Host, database, login name and password are cut to 30 characters,
// the widths of the 5.0 login record. A login (the database selection included) gives up after TimeoutS
// seconds, or within two seconds of Stop saying so, also against a server that accepts and stays silent.
#include <string>

#include "engine/probes/db_connection.h"

struct tds_dblib_dbprocess;

namespace nv {

// Initialises DB-Library once per process and installs its error and message handlers; raises when
// the library cannot be initialised. True when ready.
bool LoadSybaseLib();

// What DB-Library's handlers last recorded on the calling thread (logins run in parallel threads).
struct TSybaseRecords {
    int DbError = 0;
    std::string DbErrorText;
    int OsError = 0;
    std::string OsErrorText;
    int MessageNumber = 0;
    std::string MessageText;
};
const TSybaseRecords& SybaseRecords();

class TDirSybSqlConnect final : public TDbConnection {
public:
    // sybase: the 5.0 login of a Sybase server; else the 7.4 login of an MS SQL server.
    explicit TDirSybSqlConnect(bool sybase) : sybase_(sybase) {}
    ~TDirSybSqlConnect() override;

    void Connect() override;
    bool Connected() const override { return active_; }
    void Disconnect() override;
    // Empty when connected, else why not (at most 255 characters).
    std::string GetErrorText() const;
    int Status() const { return status_; }  // 1 connected, 2 failed

private:
    bool sybase_;
    tds_dblib_dbprocess* process_ = nullptr;
    tds_dblib_dbprocess* connected_ = nullptr;
    int status_ = 2;
    bool active_ = false;
};

}  // namespace nv

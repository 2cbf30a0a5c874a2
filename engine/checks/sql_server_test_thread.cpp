/*
 * Judges a database server by whether a login succeeds: status 1 with the time taken, or status 2
 * with an empty reply. TSQLServerLoginThread holds the common sequence and asks its subclass for
 * the connection object and for the optional fields that apply. The Oracle thread follows the same
 * sequence with its own database class. Errors from the client code are caught and show only as
 * the status.
 */
#include "engine/checks/sql_server_test_thread.h"

#include <mutex>

#include "core/base/exceptions.h"
#include "core/model/test_classes.h"
#include "engine/checks/elapsed.h"
#include "engine/probes/db_connection.h"
#include "engine/probes/oracle_db.h"
#include "engine/probes/sybase_client.h"

namespace nv {

namespace {

const TSQLServerRec& RecordOf(TCustomTest& clone) {
    auto* test = dynamic_cast<TCustomSQLServerTest*>(&clone);
    if (!test) throw Exception("Not a database server test");
    return test->Rec;
}

}  // namespace

// The returned record is not kept; the call is made for its type check, so a test of the wrong
// class throws at construction and not during the run.
TSQLServerLoginThread::TSQLServerLoginThread(TCustomTest& test) : TCustomTestThread(test) { RecordOf(*Clone); }

void TSQLServerLoginThread::DoLocalTest() {
    Reply.clear();
    Status = 2;
    const TSQLServerRec& rec = RecordOf(*Clone);
    // A failed login, for whatever reason, is "No answer" with an empty reply.
    try {
        std::unique_ptr<TDbConnection> conn = NewConnection();
        conn->Host = rec.Server;
        conn->Database = rec.Database;
        conn->User = rec.User;
        conn->Password = rec.Password;
        if (UsesPort()) conn->Port = rec.Port;
        if (UsesProtocol()) conn->Protocol = rec.Protocol;
        // Gives the connection a way to ask whether this thread has been told to stop.
        conn->Stop = [this] { return Terminated(); };
        // The clock starts once the object is made and filled in, so the reply times the login and
        // not the setup.
        const TElapsed elapsed;
        conn->Connect();
        if (conn->Connected()) {
            Status = 1;
            Reply = elapsed.MsText();
        }
        // By now the result is set, so an exception while closing is caught below without undoing
        // a successful login.
        conn->Disconnect();
    } catch (const std::exception&) {
    }
}

std::unique_ptr<TDbConnection> TPgSQLTestThread::NewConnection() { return CreatePgConnection(); }
std::unique_ptr<TDbConnection> TMySQLTestThread::NewConnection() { return CreateMySqlConnection(); }
std::unique_ptr<TDbConnection> TIbSQLTestThread::NewConnection() { return CreateFirebirdConnection(); }

std::unique_ptr<TCustomTestThread> CreatePgSQLTestThread(TCustomTest& test) {
    return std::make_unique<TPgSQLTestThread>(test);
}
std::unique_ptr<TDbConnection> TMsSQLTestThread::NewConnection() {
    // One class serves both MS SQL and Sybase; the flag is true for Sybase.
    return std::make_unique<TDirSybSqlConnect>(false);
}
std::unique_ptr<TDbConnection> TSySQLTestThread::NewConnection() { return std::make_unique<TDirSybSqlConnect>(true); }

void TSySQLTestThread::DoLocalTest() {
    // A function-level static is created once and shared by all threads of this class; a mutex
    // held as a member would not keep two tests apart.
    static std::mutex sybaseLock;
    const std::lock_guard<std::mutex> hold(sybaseLock);
    TSQLServerLoginThread::DoLocalTest();
}

std::unique_ptr<TCustomTestThread> CreateMsSQLTestThread(TCustomTest& test) {
    return std::make_unique<TMsSQLTestThread>(test);
}
std::unique_ptr<TCustomTestThread> CreateSySQLTestThread(TCustomTest& test) {
    return std::make_unique<TSySQLTestThread>(test);
}

TOracleTestThread::TOracleTestThread(TCustomTest& test) : TCustomTestThread(test) { RecordOf(*Clone); }

void TOracleTestThread::DoLocalTest() {
    Reply.clear();
    Status = 2;
    const TSQLServerRec& rec = RecordOf(*Clone);
    try {
        TOracleDB db;
        db.Server = rec.Server;
        db.UserName = rec.User;
        db.Password = rec.Password;
        const TElapsed elapsed;
        try {
            db.Connect();
            Status = 1;
            Reply = elapsed.MsText();
        } catch (const std::exception&) {
        }
        // Closing is tried even after a failed Connect, and in a try block of its own, so that its
        // errors change neither Status nor Reply.
        try {
            db.Disconnect();
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
    }
}

std::unique_ptr<TCustomTestThread> CreateOracleTestThread(TCustomTest& test) {
    return std::make_unique<TOracleTestThread>(test);
}

std::unique_ptr<TCustomTestThread> CreateIbSQLTestThread(TCustomTest& test) {
    return std::make_unique<TIbSQLTestThread>(test);
}
std::unique_ptr<TCustomTestThread> CreateMySQLTestThread(TCustomTest& test) {
    return std::make_unique<TMySQLTestThread>(test);
}

}  // namespace nv

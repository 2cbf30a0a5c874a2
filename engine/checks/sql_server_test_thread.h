#pragma once
// The database login checks (Oracle 9, Interbase 11, MS SQL 12, MySQL 13, PostgreSQL 14, Sybase 15): a
// session is opened with the test's server, database, user and password and closed again. They run here
// only, never through an agent.
#include <memory>

#include "engine/cycle/test_thread.h"

namespace nv {

class TDbConnection;

// A login through one of the connection objects; the subclasses choose the client library.
class TSQLServerLoginThread : public TCustomTestThread {
public:
    explicit TSQLServerLoginThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
    virtual std::unique_ptr<TDbConnection> NewConnection() = 0;
    // Whether the server's fields Port (PostgreSQL, MySQL) or Protocol (Interbase) apply.
    virtual bool UsesPort() const { return false; }
    virtual bool UsesProtocol() const { return false; }
};

class TPgSQLTestThread final : public TSQLServerLoginThread {
public:
    using TSQLServerLoginThread::TSQLServerLoginThread;

protected:
    std::unique_ptr<TDbConnection> NewConnection() override;
    bool UsesPort() const override { return true; }
};

class TMySQLTestThread final : public TSQLServerLoginThread {
public:
    using TSQLServerLoginThread::TSQLServerLoginThread;

protected:
    std::unique_ptr<TDbConnection> NewConnection() override;
    bool UsesPort() const override { return true; }
};

class TIbSQLTestThread final : public TSQLServerLoginThread {
public:
    using TSQLServerLoginThread::TSQLServerLoginThread;

protected:
    std::unique_ptr<TDbConnection> NewConnection() override;
    bool UsesProtocol() const override { return true; }
};

class TMsSQLTestThread final : public TSQLServerLoginThread {
public:
    using TSQLServerLoginThread::TSQLServerLoginThread;

protected:
    std::unique_ptr<TDbConnection> NewConnection() override;
};

// Sybase logins run one at a time in the process: a lock is held from before the connection object is
// made until after it is closed.
class TSySQLTestThread final : public TSQLServerLoginThread {
public:
    using TSQLServerLoginThread::TSQLServerLoginThread;

protected:
    void DoLocalTest() override;
    std::unique_ptr<TDbConnection> NewConnection() override;
};

// The Oracle login through the client library bound at run time (no library: no answer).
class TOracleTestThread final : public TCustomTestThread {
public:
    explicit TOracleTestThread(TCustomTest& test);

protected:
    void DoLocalTest() override;
};

std::unique_ptr<TCustomTestThread> CreateOracleTestThread(TCustomTest& test);
std::unique_ptr<TCustomTestThread> CreateMsSQLTestThread(TCustomTest& test);
std::unique_ptr<TCustomTestThread> CreateSySQLTestThread(TCustomTest& test);
std::unique_ptr<TCustomTestThread> CreateIbSQLTestThread(TCustomTest& test);
std::unique_ptr<TCustomTestThread> CreatePgSQLTestThread(TCustomTest& test);
std::unique_ptr<TCustomTestThread> CreateMySQLTestThread(TCustomTest& test);

}  // namespace nv

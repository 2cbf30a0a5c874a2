#pragma once
// The ODBC test (method 22): connects to a data source, optionally runs a query and judges one value of
// its result, here or through the test's agent.
#include <memory>
#include <string>

#include "engine/cycle/test_thread.h"
#include "engine/db/odbc_client.h"

namespace nv {

struct TODBCRec;

constexpr char kAgentOdbcCommand[] = "TEST-ODBC";

struct TOdbcVerdict {
    uint8_t Status = 3;
    std::string Reply;
};

// The verdict on one value of the query (sqlType 0: no value) by the test's condition, Value and
// EmptyStatus. Integer, floating and date columns compare as numbers, dates and times; other columns,
// and a Value that is not of the column's kind, compare as texts.
TOdbcVerdict CheckOdbcValue(const TODBCRec& rec, const TOdbcValue& value, int sqlType);

// The value of an agent's reply (text) as the column type makes it; throws EConvertError when the text
// is not of that kind.
TOdbcValue OdbcValueFromAgentText(const std::string& text, int sqlType);

// The query as it is run: SQLQuery with the user-defined variables expanded (their values quoted as SQL
// text values), or empty without the query flag.
std::string OdbcTestQuery(const TODBCRec& rec);

// "TEST-ODBC": data source, login, password, time-out, the query with CR and LF escaped, row and column
// ("-1" and "-1" without a query or without the check).
std::string AgentOdbcRequest(const TODBCRec& rec, const std::string& query);

class TODBCTestThread : public TCustomTestThread {
public:
    explicit TODBCTestThread(TCustomTest& test);

    void CheckQueryResult(const TODBCRec& settings, const TOdbcValue& value, int sqlType);

protected:
    void DoLocalTest() override;
    void DoAgentTest() override;
};

std::unique_ptr<TCustomTestThread> CreateODBCTestThread(TCustomTest& test);

}  // namespace nv

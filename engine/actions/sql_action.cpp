// "SQL Query": runs the expanded statement against an ODBC data source, in the main thread. Values the
// macros insert are quoted for SQL text, so a reply or an event text lands in the statement as text.
#include <exception>

#include "core/model/custom_test.h"
#include "core/text/message_macros.h"
#include "engine/actions/action_host.h"
#include "engine/actions/custom_action.h"
#include "engine/db/odbc_client.h"

namespace nv {

namespace {

// The seconds the editor offers and its default. The statement runs in the main thread: a value from a
// damaged or hand-made actions file (0 is no limit for the driver) must not let a silent server hold the
// program for ever.
constexpr int kMinSqlTimeout = 1, kMaxSqlTimeout = 300, kDefaultSqlTimeout = 10;

int SqlTimeout(int seconds) {
    return seconds >= kMinSqlTimeout && seconds <= kMaxSqlTimeout ? seconds : kDefaultSqlTimeout;
}

}  // namespace

template <>
void TActionOf<16>::Execute(TFolderRec* folder, TCustomTest* test) {
    try {
        LoadOdbc();
        const std::string sql = ExpandMessageMacros(Rec.SQLQuery, folder, test, TMacroQuoting::Sql);
        std::string diagnostics;
        const int code = OdbcExecute(Rec.Datasource, Rec.Login, Rec.Password, sql, SqlTimeout(Rec.Timeout), diagnostics);
        // 1 is success with information (a warning of the driver): the statement ran.
        if (code != 0 && code != 1) {
            LogActionFailure("Error: Cannot execute SQL query. ErrorCode = " + std::to_string(code) + ": " + diagnostics);
            return;
        }
        std::string line = "SQL query executed";
        if (test) line += " (Action profile: \"" + test->GetAlertProfileName() + "\")";
        LogActionSuccess(line);
    } catch (const std::exception& e) {
        LogActionFailure(std::string("Error: Cannot execute SQL query. ") + e.what());
    }
}

}  // namespace nv

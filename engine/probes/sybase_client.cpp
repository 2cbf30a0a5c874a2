#include "engine/probes/sybase_client.h"

#include <sybdb.h>

#include <cctype>
#include <mutex>

#include "core/base/exceptions.h"

namespace nv {

namespace {

constexpr size_t kFieldLimit = 30;

thread_local TSybaseRecords records;

int ErrorHandler(DBPROCESS* process, int, int dbErr, int osErr, char* dbErrText, char* osErrText) {
    // Kept per thread; every failure is handed back to the failing call, never ends the program.
    records.DbError = dbErr;
    records.DbErrorText = dbErrText ? dbErrText : "";
    records.OsError = osErr;
    records.OsErrorText = osErrText ? osErrText : "";
    (void)process;
    // A time-out cancelled with INT_CANCEL waits for the server to confirm the cancel, which a silent
    // server never does, not even after it hung up; INT_TIMEOUT keeps waiting only while the
    // connection is open.
    return dbErr == SYBETIME ? INT_TIMEOUT : INT_CANCEL;
}

int MessageHandler(DBPROCESS*, DBINT number, int, int, char* text, char*, char*, int) {
    records.MessageNumber = number;
    records.MessageText = text ? text : "";
    return 0;
}

std::string Cut(const std::string& s) { return s.substr(0, kFieldLimit); }

// The database name goes into a "use" statement. For MS SQL the library quotes it in brackets unless
// it is already bracketed: such a name is taken only when it is one quoted name (no "]" inside). For
// Sybase it is sent as it is, so only a plain identifier is taken. Either way a name cannot carry a
// second statement.
bool SafeDatabaseName(const std::string& name, bool sybase) {
    if (sybase) {
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            if (!(std::isalnum(u) || c == '_' || c == '@' || c == '#' || c == '$' || u >= 0x80)) return false;
        }
        return true;
    }
    if (name.empty() || name.front() != '[') return true;
    return name.size() >= 2 && name.back() == ']' && name.find(']') == name.size() - 1;
}

}  // namespace

bool LoadSybaseLib() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready = dbinit() == SUCCEED;
        if (ready) {
            dberrhandle(&ErrorHandler);
            dbmsghandle(&MessageHandler);
        }
    });
    if (!ready) throw Exception("Dynamic library libsybdb not found");
    return true;
}

const TSybaseRecords& SybaseRecords() { return records; }

TDirSybSqlConnect::~TDirSybSqlConnect() { Disconnect(); }

void TDirSybSqlConnect::Connect() {
    Disconnect();
    LoadSybaseLib();
    status_ = 2;
    error_.clear();
    records = TSybaseRecords();
    const std::string host = Cut(Host), database = Cut(Database), user = Cut(User), password = Cut(Password);
    if (!SafeDatabaseName(database, sybase_)) {
        error_ = "Invalid database name";
        return;
    }
    dbsetlogintime(TimeoutS);
    dbsettime(TimeoutS);
    LOGINREC* login = dblogin();
    if (!login) {
        error_ = "Server connection error";
        return;
    }
    DBSETLUSER(login, user.c_str());
    DBSETLPWD(login, password.c_str());
    DBSETLAPP(login, "norvane");
    dbsetlversion(login, sybase_ ? DBVERSION_100 : DBVERSION_74);
    process_ = dbopen(login, host.c_str());
    dbloginfree(login);
    if (!process_) {
        error_ = "Server connection error";
        return;
    }
    if (!database.empty() && dbuse(process_, database.c_str()) == FAIL) {
        error_ = records.MessageText.empty() ? records.DbErrorText : records.MessageText;
        dbclose(process_);
        process_ = nullptr;
        return;
    }
    connected_ = process_;
    status_ = 1;
    active_ = true;
}

void TDirSybSqlConnect::Disconnect() {
    if (active_ && process_) dbclose(process_);
    process_ = connected_ = nullptr;
    active_ = false;
}

std::string TDirSybSqlConnect::GetErrorText() const { return status_ == 1 ? std::string() : error_.substr(0, 255); }

}  // namespace nv

#include "engine/probes/sybase_client.h"

#include <sybdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>

#include "core/base/exceptions.h"

namespace nv {

namespace {

constexpr size_t kFieldLimit = 30;

// DB-Library waits for the server in slices of this many seconds and asks the error handler after each
// silent slice whether to go on; the handler ends the wait when the login's own time-out has passed or
// the program is stopping. The library also takes it as the time a TCP connect may take, so a connect
// that times out is tried again while the login's time is not up.
constexpr int kWaitSliceS = 2;

thread_local TSybaseRecords records;

// The login in progress on this thread: when it gives up, and what tells it the program is stopping.
struct TLoginBound {
    bool Active = false;
    std::chrono::steady_clock::time_point Deadline;
    const std::function<bool()>* Stop = nullptr;

    bool Over() const {
        return !Active || std::chrono::steady_clock::now() >= Deadline || (Stop && *Stop && (*Stop)());
    }
};
thread_local TLoginBound bound;

class TBoundScope {
public:
    TBoundScope(int timeoutS, const std::function<bool()>* stop) {
        bound.Active = true;
        bound.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
        bound.Stop = stop;
    }
    ~TBoundScope() { bound = TLoginBound(); }
};

int ErrorHandler(DBPROCESS* process, int, int dbErr, int osErr, char* dbErrText, char* osErrText) {
    // Kept per thread; every failure is handed back to the failing call, never ends the program.
    records.DbError = dbErr;
    records.DbErrorText = dbErrText ? dbErrText : "";
    records.OsError = osErr;
    records.OsErrorText = osErrText ? osErrText : "";
    if (dbErr != SYBETIME) return INT_CANCEL;
    if (!bound.Over()) return INT_CONTINUE;
    // Giving up on a silent server: INT_CANCEL would send a cancel and wait for the server to confirm
    // it (with the 5.0 login the library then never returns), and INT_TIMEOUT keeps waiting while the
    // connection is open. Shutting the socket down makes the next wait see the end of the connection,
    // which fails the login or the call at once; the library closes the socket itself.
    const int fd = process ? dbiordesc(process) : -1;
    if (fd < 0) return INT_CANCEL;
    shutdown(fd, SHUT_RDWR);
    return INT_CONTINUE;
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
            dbsetlogintime(kWaitSliceS);
            dbsettime(kWaitSliceS);
            dberrhandle(&ErrorHandler);
            dbmsghandle(&MessageHandler);
        }
    });
    if (!ready) throw Exception("Dynamic library libsybdb.dll not found");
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
    const TBoundScope scope(TimeoutS, &Stop);
    LOGINREC* login = dblogin();
    if (!login) {
        error_ = "Server connection error";
        return;
    }
    DBSETLUSER(login, user.c_str());
    DBSETLPWD(login, password.c_str());
    DBSETLAPP(login, "norvane");
    dbsetlversion(login, sybase_ ? DBVERSION_100 : DBVERSION_74);
    // A connect that timed out (no answer to the connection request within a slice) is tried again until
    // the login's time is up; any other failure ends the login.
    for (;;) {
        records = TSybaseRecords();
        process_ = dbopen(login, host.c_str());
        if (process_ || records.DbError != SYBECONN || records.OsError != ETIMEDOUT || bound.Over()) break;
    }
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

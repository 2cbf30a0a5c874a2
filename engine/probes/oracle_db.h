#pragma once
// One session over the Oracle Call Interface client library, bound at run time: libclntsh.so, or the
// file named by $NORVANE_OCI_LIBRARY. The calls used are declared here, not taken from the vendor's
// headers. A login only: attach, begin a session, and end both again.
#include <array>
#include <string>

#include "core/base/exceptions.h"

namespace nv {

class EOracleError : public Exception {
public:
    using Exception::Exception;
};

class TOracleDB {
public:
    // Loads the library and looks up its entry points; raises "Cannot load OCI dll !" without it.
    TOracleDB();
    ~TOracleDB();
    TOracleDB(const TOracleDB&) = delete;
    TOracleDB& operator=(const TOracleDB&) = delete;

    std::string UserName;
    std::string Password;
    std::string Server;  // the connect string
    bool Connected = false;

    // Attaches and begins the session; raises EOracleError at the first failing call, and when an entry
    // point the login needs is missing from the library (it is then never called).
    void Connect();
    // Ends the session and frees the handles that were allocated (statuses not checked).
    void Disconnect();
    // status unless it is an error code: 99, 100, -3123, -2 and -1 raise EOracleError.
    int Check(int status);

    static constexpr int kEntryPoints = 31;

private:
    void* Entry(int index) const;

    void* lib_ = nullptr;
    std::array<void*, kEntryPoints> entries_{};
    void* env_ = nullptr;
    void* server_ = nullptr;
    void* error_ = nullptr;
    void* session_ = nullptr;
    void* service_ = nullptr;
    bool attached_ = false;
    bool sessionBegun_ = false;
};

}  // namespace nv

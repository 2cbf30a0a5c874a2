/*
 * Logs in to an Oracle server through a client library loaded with dlopen, so the library is
 * needed at run time and not at link time. The constructor fills a table of entry points by name;
 * Connect and Disconnect cast each slot they need to its own function type before calling it.
 * Connect passes its call statuses through Check, which turns the error codes into exceptions. The
 * handle members and the two flags record how far a login got, and Disconnect reads them to undo
 * just that part.
 */
#include "engine/probes/oracle_db.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

namespace nv {

namespace {

// The names in the order of the entry-point table.
const char* const kNames[TOracleDB::kEntryPoints] = {
    "OCIInitialize",  "OCIEnvInit",       "OCIHandleAlloc",       "OCIServerAttach",    "OCIAttrSet",
    "OCISessionBegin", "OCISessionEnd",   "OCIServerDetach",      "OCIHandleFree",      "OCIErrorGet",
    "OCIStmtPrepare", "OCIStmtExecute",   "OCIParamGet",          "OCIAttrGet",         "OCIStmtFetch",
    "OCIDefineByPos", "OCIDefineArrayOfStruct", "OCIBindByPos",   "OCIBindByName",      "OCITransStart",
    "OCITransCommit", "OCITransRollback", "OCIDescribeAny",       "OCIBreak",           "OCIDescriptorAlloc",
    "OCIDescriptorFree", "OCILobRead",    "OCILobWrite",          "OCIStmtGetPieceInfo", "OCIStmtSetPieceInfo",
    "OCILobGetLength",
};

// These values index both kNames and entries_, so they must keep the order of the table above:
// kServerAttach is 3, and kNames[3] is "OCIServerAttach".
enum : int {
    kInitialize, kEnvInit, kHandleAlloc, kServerAttach, kAttrSet, kSessionBegin, kSessionEnd, kServerDetach,
    kHandleFree, kErrorGet,
};

// The client library's calls as it exports them (C calling convention, 32-bit status).
using sword = int32_t;
using ub4 = uint32_t;
using sb4 = int32_t;
using FnInitialize = sword (*)(ub4 mode, void* ctx, void* malloc, void* realloc, void* free);
using FnEnvInit = sword (*)(void** env, ub4 mode, size_t extra, void** usrmem);
using FnHandleAlloc = sword (*)(const void* parent, void** handle, ub4 type, size_t extra, void** usrmem);
using FnServerAttach = sword (*)(void* server, void* error, const unsigned char* link, sb4 length, ub4 mode);
using FnAttrSet = sword (*)(void* target, ub4 targetType, void* value, ub4 size, ub4 attr, void* error);
using FnSessionBegin = sword (*)(void* service, void* error, void* session, ub4 credentials, ub4 mode);
using FnSessionEnd = sword (*)(void* service, void* error, void* session, ub4 mode);
using FnServerDetach = sword (*)(void* server, void* error, ub4 mode);
using FnHandleFree = sword (*)(void* handle, ub4 type);
using FnErrorGet = sword (*)(void* handle, ub4 record, unsigned char* sqlState, sb4* code, unsigned char* buffer,
                             ub4 size, ub4 type);

constexpr ub4 kThreaded = 1;
constexpr ub4 kHtypeEnv = 1, kHtypeError = 2, kHtypeSvcCtx = 3, kHtypeServer = 8, kHtypeSession = 9;
constexpr ub4 kAttrServer = 6, kAttrSession = 7, kAttrUserName = 22, kAttrPassword = 23;
constexpr ub4 kCredRdbms = 1;

// Nothing checks the cast, so Fn must be the signature that belongs to the slot passed in.
template <typename Fn>
Fn As(void* p) {
    return reinterpret_cast<Fn>(p);
}

}  // namespace

TOracleDB::TOracleDB() {
    // An empty variable counts as unset and leaves the default name in force.
    const char* custom = std::getenv("NORVANE_OCI_LIBRARY");
    // RTLD_NOW makes unresolved function symbols fail the load here instead of at a later call;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
    // afterwards.
    lib_ = ::dlopen(custom && *custom ? custom : "libclntsh.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib_) throw Exception("Cannot load OCI dll !");
    // A name the library lacks leaves a null slot and is no error yet; Entry raises only when a
    // caller needs that slot.
    for (int i = 0; i < kEntryPoints; ++i) entries_[static_cast<size_t>(i)] = ::dlsym(lib_, kNames[i]);
}

TOracleDB::~TOracleDB() {
    // An exception leaving a destructor would end the program, hence the catch-all. The library is
    // closed last because Disconnect still calls into it.
    try {
        if (env_) Disconnect();
    } catch (...) {
    }
    if (lib_) ::dlclose(lib_);
}

void* TOracleDB::Entry(int index) const {
    void* p = entries_[static_cast<size_t>(index)];
    if (!p) throw EOracleError(std::string("Oracle error : OCI entry point ") + kNames[index] + " not found");
    return p;
}

int TOracleDB::Check(int status) {
    switch (status) {
        case 99: throw EOracleError("Oracle error : OCI need data");
        case 100: throw EOracleError("Oracle error : OCI no data");
        case -3123: throw EOracleError("Oracle error : OCI still execute");
        case -2: throw EOracleError("Oracle error : OCI invalid handle");
        case -1: {
            sb4 code = 0;
            unsigned char text[512] = {};
            // error_ is still null when a step before its allocation fails; the text then reads
            // "Oracle error #0: " with nothing after it. The slot is tested directly, since
            // raising through Entry here would replace the failure being reported.
            if (error_ && entries_[kErrorGet])
                As<FnErrorGet>(entries_[kErrorGet])(error_, 1, nullptr, &code, text, sizeof text, kHtypeError);
            text[sizeof text - 1] = 0;
            throw EOracleError("Oracle error #" + std::to_string(code) + ": " +
                               reinterpret_cast<const char*>(text));
        }
        default: return status;
    }
}

void TOracleDB::Connect() {
    // A second connect on the same object starts from a clean state.
    if (env_) Disconnect();
    Check(As<FnInitialize>(Entry(kInitialize))(kThreaded, nullptr, nullptr, nullptr, nullptr));
    Check(As<FnEnvInit>(Entry(kEnvInit))(&env_, 0, 0, nullptr));
    const auto alloc = As<FnHandleAlloc>(Entry(kHandleAlloc));
    // The handles below are allocated under env_, so the environment must exist first. Each one
    // lands in its member at once, where Disconnect finds it if a later step raises.
    Check(alloc(env_, &server_, kHtypeServer, 0, nullptr));
    Check(alloc(env_, &error_, kHtypeError, 0, nullptr));
    Check(alloc(env_, &service_, kHtypeSvcCtx, 0, nullptr));
    Check(As<FnServerAttach>(Entry(kServerAttach))(server_, error_,
                                                   reinterpret_cast<const unsigned char*>(Server.data()),
                                                   static_cast<sb4>(Server.size()), 0));
    // Set directly after the attach, so that a failure in any later step still leads to a detach.
    attached_ = true;
    const auto set = As<FnAttrSet>(Entry(kAttrSet));
    // The service context must know its server before a session can begin on it. The value passed
    // is the handle itself, so its size is given as 0.
    Check(set(service_, kHtypeSvcCtx, server_, 0, kAttrServer, error_));
    Check(alloc(env_, &session_, kHtypeSession, 0, nullptr));
    // Name and password go as pointer and length, without relying on a terminator.
    Check(set(session_, kHtypeSession, UserName.data(), static_cast<ub4>(UserName.size()), kAttrUserName, error_));
    Check(set(session_, kHtypeSession, Password.data(), static_cast<ub4>(Password.size()), kAttrPassword, error_));
    Check(As<FnSessionBegin>(Entry(kSessionBegin))(service_, error_, session_, kCredRdbms, 0));
    sessionBegun_ = true;
    Check(set(service_, kHtypeSvcCtx, session_, 0, kAttrSession, error_));
    Connected = true;
}

void TOracleDB::Disconnect() {
    // Only what was made is undone: a failed connect leaves some handles never allocated.
    auto* end = As<FnSessionEnd>(entries_[kSessionEnd]);
    // Slots are read directly here and not through Entry, so a missing entry point skips its step
    // instead of raising during cleanup.
    auto* detach = As<FnServerDetach>(entries_[kServerDetach]);
    auto* free = As<FnHandleFree>(entries_[kHandleFree]);
    // The session ends before the server it runs on is detached, and both calls use error_, so no
    // handle may be freed before them.
    if (sessionBegun_ && end) end(service_, error_, session_, 0);
    if (attached_ && detach) detach(server_, error_, 0);
    if (free) {
        if (server_) free(server_, kHtypeServer);
        if (service_) free(service_, kHtypeSvcCtx);
        if (session_) free(session_, kHtypeSession);
        if (error_) free(error_, kHtypeError);
        // The environment is the parent of the other handles and therefore goes last.
        if (env_) free(env_, kHtypeEnv);
    }
    // With the members null and the flags false, a repeated call frees nothing and Connect can
    // start afresh.
    server_ = service_ = session_ = error_ = env_ = nullptr;
    sessionBegun_ = attached_ = false;
    Connected = false;
}

}  // namespace nv

/*
 * Turns errno values and resolver failures into WinSock numbers, and those numbers into English
 * texts, by linear scans of one constant table. The two translations meet in
 * WinSockCodeFromResolver(), which passes EAI_SYSTEM on to the errno lookup; the code from either
 * one is what WinSockErrorText() takes. SocketErrorText() stands apart: it skips the table and
 * wants the errno value itself, not a WinSock code. No state is kept, so the calls need no order
 * among themselves.
 */
#include "engine/net/socket_error_texts.h"

#include "core/base/system_helpers.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace nv {

namespace {

struct WinSockError {
    int code;
    int err;  // the matching errno, or 0 when Linux has none
    const char* text;
};

// The scans stop at the first match, so a code or a nonzero errno has to stand in one row only.
// Rows with errno 0 can be found by code alone.
constexpr WinSockError kErrors[] = {
    {10004, EINTR, "Interrupted system call"},
    {10009, EBADF, "Bad file number"},
    {10013, EACCES, "Permission denied"},
    {10014, EFAULT, "Bad address"},
    {10022, EINVAL, "Invalid argument"},
    {10024, EMFILE, "Too many open files"},
    {10035, EWOULDBLOCK, "Operation would block"},
    {10036, EINPROGRESS, "Operation now in progress"},
    {10037, EALREADY, "Operation already in progress"},
    {10038, ENOTSOCK, "Socket operation on nonsocket"},
    {10039, EDESTADDRREQ, "Destination address required"},
    {10040, EMSGSIZE, "Message too long"},
    {10041, EPROTOTYPE, "Protocol wrong type for socket"},
    {10042, ENOPROTOOPT, "Protocol not available"},
    {10043, EPROTONOSUPPORT, "Protocol not supported"},
    {10044, ESOCKTNOSUPPORT, "Socket not supported"},
    {10045, EOPNOTSUPP, "Operation not supported on socket"},
    {10046, EPFNOSUPPORT, "Protocol family not supported"},
    {10047, EAFNOSUPPORT, "Address family not supported"},
    {10048, EADDRINUSE, "Address already in use"},
    {10049, EADDRNOTAVAIL, "Can't assign requested address"},
    {10050, ENETDOWN, "Network is down"},
    {10051, ENETUNREACH, "Network is unreachable"},
    {10052, ENETRESET, "Network dropped connection on reset"},
    {10053, ECONNABORTED, "Software caused connection abort"},
    {10054, ECONNRESET, "Connection reset by peer"},
    {10055, ENOBUFS, "No buffer space available"},
    {10056, EISCONN, "Socket is already connected"},
    {10057, ENOTCONN, "Socket is not connected"},
    {10058, ESHUTDOWN, "Can't send after socket shutdown"},
    {10059, ETOOMANYREFS, "Too many references:can't splice"},
    {10060, ETIMEDOUT, "Connection timed out"},
    {10061, ECONNREFUSED, "Connection refused"},
    {10062, ELOOP, "Too many levels of symbolic links"},
    {10063, ENAMETOOLONG, "File name is too long"},
    {10064, EHOSTDOWN, "Host is down"},
    {10065, EHOSTUNREACH, "No route to host"},
    {10066, ENOTEMPTY, "Directory is not empty"},
    {10067, 0, "Too many processes"},
    {10068, EUSERS, "Too many users"},
    {10069, EDQUOT, "Disk quota exceeded"},
    {10070, ESTALE, "Stale NFS file handle"},
    {10071, EREMOTE, "Too many levels of remote in path"},
    {10091, 0, "Network subsystem is unusable"},
    {10092, 0, "Winsock DLL cannot support this application"},
    {10093, 0, "Winsock not initialized"},
    {11001, 0, "Host not found"},
    {11002, 0, "Non authoritative - host not found"},
    {11003, 0, "Non recoverable error"},
    {11004, 0, "Valid name, no data record of requested type"},
};

}  // namespace

int WinSockCodeFromErrno(int err) {
    // Has to come before the scan: rows without an errno hold 0, so an err of 0 would match the
    // 10067 row and turn success into a failure.
    if (err == 0) return 0;
    // POSIX lets the two values differ. Where they do, EAGAIN would miss the table, which lists
    // EWOULDBLOCK; this way both give 10035.
    if (err == EAGAIN) err = EWOULDBLOCK;
    for (const auto& e : kErrors)
        if (e.err == err) return e.code;
    // EPIPE, for one, has no row and comes back unchanged; WinSockErrorText() then answers "Not a
    // Winsock error" for it.
    return err;
}

int WinSockCodeFromResolver(int eaiError) {
    switch (eaiError) {
        case 0: return 0;
        case EAI_NONAME: return 11001;
        case EAI_AGAIN: return 11002;
        case EAI_NODATA: return 11004;
        // The cause is in errno here, so the caller must not make another call that could change
        // it in between. ETIMEDOUT, for example, gives 10060.
        case EAI_SYSTEM: return WinSockCodeFromErrno(errno);
        // Takes in EAI_FAIL and the other failures without a case of their own.
        default: return 11003;
    }
}

std::string WinSockErrorText(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return e.text;
    return "Not a Winsock error";
}

std::string SocketErrorText(int err) { return SystemErrorText(err); }

}  // namespace nv

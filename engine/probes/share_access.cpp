#include "engine/probes/share_access.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libsmbclient.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "core/base/strings.h"

namespace nv {

namespace {

struct Credentials {
    std::string User, Password;
};

std::mutex& CredentialsMutex() {
    static std::mutex m;
    return m;
}
// Keyed by the lower-case server name without its port, as ShareServer gives it, so all shares and
// ports of a server use one login. Use it only with CredentialsMutex held.
std::map<std::string, Credentials>& CredentialsMap() {
    static std::map<std::string, Credentials> m;
    return m;
}

// The library as packaged here has no thread support of its own (no smbc_thread_posix), and parts of its
// state are process-wide: every call into it is made under this one lock. A call never waits on another
// lock while holding it.
std::recursive_mutex& LibraryMutex() {
    // Recursive because a session method holds it while Make and Free lock it again. The login
    // callback takes CredentialsMutex inside it, so a thread that holds CredentialsMutex must not
    // call into the library.
    static std::recursive_mutex m;
    return m;
}

// The library and the seventy-odd libraries under it are loaded on the first share request, not at
// start-up: a monitor without share tests never pays their memory (several MiB resident).
struct SmbLibrary {
    bool Loaded = false;
    // decltype takes only the type from the header and does not reference the function, so the
    // program links and starts without the library.
    decltype(&::smbc_new_context) NewContext = nullptr;
    decltype(&::smbc_free_context) FreeContext = nullptr;
    decltype(&::smbc_init_context) InitContext = nullptr;
    decltype(&::smbc_setDebug) SetDebug = nullptr;
    decltype(&::smbc_setFunctionAuthDataWithContext) SetAuth = nullptr;
    decltype(&::smbc_setTimeout) SetTimeout = nullptr;
    decltype(&::smbc_setOptionUseKerberos) SetUseKerberos = nullptr;
    decltype(&::smbc_setOptionFallbackAfterKerberos) SetFallbackAfterKerberos = nullptr;
    decltype(&::smbc_setOptionNoAutoAnonymousLogin) SetNoAutoAnonymousLogin = nullptr;
    decltype(&::smbc_setPort) SetPort = nullptr;
    // From here on the entries are getters: each returns the context's own function, hence double
    // calls such as Stat(ctx)(ctx, url, &st).
    decltype(&::smbc_getFunctionStat) Stat = nullptr;
    decltype(&::smbc_getFunctionStatVFS) StatVFS = nullptr;
    decltype(&::smbc_getFunctionOpen) Open = nullptr;
    decltype(&::smbc_getFunctionRead) Read = nullptr;
    decltype(&::smbc_getFunctionClose) Close = nullptr;
    decltype(&::smbc_getFunctionOpendir) Opendir = nullptr;
    decltype(&::smbc_getFunctionReaddir) Readdir = nullptr;
    decltype(&::smbc_getFunctionReaddirPlus2) ReaddirPlus2 = nullptr;
    decltype(&::smbc_getFunctionClosedir) Closedir = nullptr;
};

template <typename F>
bool Bind(void* lib, const char* name, F& entry) {
    entry = reinterpret_cast<F>(::dlsym(lib, name));
    return entry != nullptr;
}

// The library, loaded once; Loaded false (and errno ELIBACC at each request) when it is not installed.
const SmbLibrary& Smb() {
    static const SmbLibrary lib = [] {
        SmbLibrary l;
        // RTLD_NOW resolves the symbols at once, so that an incomplete installation fails here and
        // not in the middle of a later call.
        void* h = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        // One missing entry ends the chain and leaves Loaded false, so code that sees Loaded true
        // can use each pointer unchecked. The outcome is kept: a library installed later is found
        // only after a restart.
        l.Loaded = Bind(h, "smbc_new_context", l.NewContext) && Bind(h, "smbc_free_context", l.FreeContext) &&
                   Bind(h, "smbc_init_context", l.InitContext) && Bind(h, "smbc_setDebug", l.SetDebug) &&
                   Bind(h, "smbc_setFunctionAuthDataWithContext", l.SetAuth) &&
                   Bind(h, "smbc_setTimeout", l.SetTimeout) &&
                   Bind(h, "smbc_setOptionUseKerberos", l.SetUseKerberos) &&
                   Bind(h, "smbc_setOptionFallbackAfterKerberos", l.SetFallbackAfterKerberos) &&
                   Bind(h, "smbc_setOptionNoAutoAnonymousLogin", l.SetNoAutoAnonymousLogin) &&
                   Bind(h, "smbc_setPort", l.SetPort) && Bind(h, "smbc_getFunctionStat", l.Stat) &&
                   Bind(h, "smbc_getFunctionStatVFS", l.StatVFS) && Bind(h, "smbc_getFunctionOpen", l.Open) &&
                   Bind(h, "smbc_getFunctionRead", l.Read) && Bind(h, "smbc_getFunctionClose", l.Close) &&
                   Bind(h, "smbc_getFunctionOpendir", l.Opendir) &&
                   Bind(h, "smbc_getFunctionReaddir", l.Readdir) &&
                   Bind(h, "smbc_getFunctionReaddirPlus2", l.ReaddirPlus2) &&
                   Bind(h, "smbc_getFunctionClosedir", l.Closedir);
        return l;  // the library stays loaded for the life of the process
    }();
    return lib;
}

// "\\server:port\share\dir" -> server, port and "/share/dir".
bool SplitSharePath(const std::string& path, std::string& server, int& port, std::string& rest) {
    if (!IsSharePath(path)) return false;
    std::string p = path.substr(2);
    std::replace(p.begin(), p.end(), '\\', '/');
    const size_t slash = p.find('/');
    std::string host = slash == std::string::npos ? p : p.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : p.substr(slash);
    while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    if (rest == "/") rest.clear();
    port = 0;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos) {
        const std::string digits = host.substr(colon + 1);
        // At most five digits, so that stoi cannot overflow; the range check after it refuses 0
        // and, for example, 70000.
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
        port = std::stoi(digits);
        if (port <= 0 || port > 65535) return false;
        host = host.substr(0, colon);
    }
    server = host;
    return !server.empty();
}

// The library calls this while it connects, in a thread that already holds LibraryMutex. Without a
// stored login the buffers stay as the library passed them.
void AuthWithContext(SMBCCTX*, const char* server, const char*, char* workgroup, int workgroupLen, char* user,
                     int userLen, char* password, int passwordLen) {
    Credentials c;
    {
        std::lock_guard lock(CredentialsMutex());
        const auto it = CredentialsMap().find(LowerAscii(server ? server : ""));
        if (it == CredentialsMap().end()) return;  // anonymous
        c = it->second;
    }
    auto copy = [](char* out, int len, const std::string& value) {
        if (len <= 0) return;
        // Cuts a value that is too long and leaves room for the NUL: a buffer of 4 gets at most 3
        // bytes of text.
        const size_t n = std::min(value.size(), static_cast<size_t>(len - 1));
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
    };
    // "DOMAIN\user" names the account's workgroup too.
    const size_t bs = c.User.find('\\');
    // "LAB\scan" gives workgroup "LAB" and user "scan"; without a backslash the workgroup buffer
    // is left alone.
    if (bs != std::string::npos) {
        copy(workgroup, workgroupLen, c.User.substr(0, bs));
        copy(user, userLen, c.User.substr(bs + 1));
    } else {
        copy(user, userLen, c.User);
    }
    copy(password, passwordLen, c.Password);
}

}  // namespace

// Both leading slashes must be of the same kind and a server name must follow: "\\nas" and "//nas"
// pass, "\\" and "///nas" do not.
bool IsSharePath(const std::string& path) {
    return path.size() > 2 && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/')) &&
           path[2] != '\\' && path[2] != '/';
}

std::string ShareServer(const std::string& path) {
    std::string server, rest;
    int port = 0;
    return SplitSharePath(path, server, port, rest) ? LowerAscii(server) : std::string();
}

// Replaces an earlier login for the server, then tries the new one with a short-lived session. The
// result is ignored: the login stays stored even if the server cannot be reached.
void ConnectNetResource(const std::string& remote, const std::string& user, const std::string& password) {
    const std::string server = ShareServer(remote);
    if (server.empty()) return;
    {
        // Released before Stat below, because the login callback locks the same mutex in this
        // thread and would deadlock.
        std::lock_guard lock(CredentialsMutex());
        CredentialsMap()[server] = Credentials{user, password};
    }
    TShareSession session;
    struct stat st {};
    (void)session.Stat(remote, st);
}

void ForgetNetResources() {
    std::lock_guard lock(CredentialsMutex());
    CredentialsMap().clear();
}

// Owns one library context and at most one open file. The file belongs to the context, so a
// non-null file implies a non-null ctx.
struct TShareSession::Impl {
    SMBCCTX* ctx = nullptr;
    int port = -1;  // the port the context was set up for
    SMBCFILE* file = nullptr;

    ~Impl() { Free(); }
    void Free() {
        if (!ctx) return;
        std::lock_guard lock(LibraryMutex());
        // The file goes first, as closing it needs the context that is freed next.
        if (file) Smb().Close(ctx)(ctx, file);
        file = nullptr;
        Smb().FreeContext(ctx, 1);
        ctx = nullptr;
    }
    // Keeps the context as long as the port stays the same. Another port frees it, and with it a
    // file still open, so a session in the middle of reading should not be given a path with
    // another port.
    bool Make(int wantPort) {
        if (ctx && port == wantPort) return true;
        Free();
        std::lock_guard lock(LibraryMutex());
        const SmbLibrary& smb = Smb();
        if (!smb.Loaded) {
            errno = ELIBACC;
            return false;
        }
        ctx = smb.NewContext();
        if (!ctx) return false;
        smb.SetDebug(ctx, 0);
        smb.SetAuth(ctx, &AuthWithContext);
        smb.SetTimeout(ctx, kShareTimeoutMs);
        smb.SetUseKerberos(ctx, 0);
        smb.SetFallbackAfterKerberos(ctx, 1);
        // A wrong password must fail, not end up as a guest session.
        smb.SetNoAutoAnonymousLogin(ctx, 1);
        // Port 0 leaves the library's default in place.
        if (wantPort > 0) smb.SetPort(ctx, static_cast<uint16_t>(wantPort));
        if (!smb.InitContext(ctx)) {
            // Saved first, as freeing the context may change errno; EIO is used when the library
            // left no reason.
            const int e = errno;
            smb.FreeContext(ctx, 1);
            ctx = nullptr;
            errno = e ? e : EIO;
            return false;
        }
        port = wantPort;
        return true;
    }
};

TShareSession::TShareSession() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
TShareSession::~TShareSession() = default;

// The caller holds LibraryMutex until it is done with the context. The URL leaves out the port,
// which the context carries.
bool TShareSession::Prepare(const std::string& path, std::string& url) {
    std::string server, rest;
    int port = 0;
    if (!SplitSharePath(path, server, port, rest)) {
        errno = EINVAL;
        return false;
    }
    if (!impl_->Make(port)) return false;
    url = "smb://" + server + rest;
    return true;
}

bool TShareSession::Stat(const std::string& path, struct stat& st) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(path, url)) return false;
    return Smb().Stat(impl_->ctx)(impl_->ctx, url.c_str(), &st) == 0;
}

// entry runs with LibraryMutex held, so a slow one delays share requests in other threads. It must
// not use this session with a path of another port, which would free ctx during the loop.
bool TShareSession::List(const std::string& folder,
                         const std::function<void(const std::string&, const struct stat&)>& entry) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(folder, url)) return false;
    SMBCCTX* ctx = impl_->ctx;
    SMBCFILE* dir = Smb().Opendir(ctx)(ctx, url.c_str());
    if (!dir) return false;
    auto readdirplus2 = Smb().ReaddirPlus2(ctx);
    struct stat st {};
    // st is overwritten in each round, so a callback that keeps the values must copy them.
    while (const libsmb_file_info* info = readdirplus2(ctx, dir, &st)) {
        const std::string name = info->name ? info->name : "";
        if (name.empty() || name == "." || name == "..") continue;
        entry(name, st);
    }
    Smb().Closedir(ctx)(ctx, dir);
    return true;
}

// An empty path starts at the root of the network, while "\\nas" lists what that server offers.
// item runs under the lock, with the same limits as the callback of List.
bool TShareSession::ListNetwork(const std::string& path, const std::function<void(const TNetItem&)>& item) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (path.empty()) {
        if (!impl_->Make(0)) return false;
        url = "smb://";
    } else if (!Prepare(path, url)) {
        return false;
    }
    SMBCCTX* ctx = impl_->ctx;
    SMBCFILE* dir = Smb().Opendir(ctx)(ctx, url.c_str());
    if (!dir) return false;
    auto readdir = Smb().Readdir(ctx);
    while (const smbc_dirent* d = readdir(ctx, dir)) {
        TNetItem it;
        it.Name = d->name;
        if (it.Name.empty() || it.Name == "." || it.Name == "..") continue;
        if (d->comment) it.Comment = d->comment;
        switch (d->smbc_type) {
            case SMBC_WORKGROUP: it.Kind = TNetItemKind::Workgroup; break;
            case SMBC_SERVER: it.Kind = TNetItemKind::Server; break;
            case SMBC_FILE_SHARE: it.Kind = TNetItemKind::Share; break;
            case SMBC_DIR: it.Kind = TNetItemKind::Folder; break;
            case SMBC_FILE: it.Kind = TNetItemKind::File; break;
            default: it.Kind = TNetItemKind::Other; break;
        }
        // A trailing "$" marks a hidden share by Windows convention. back() relies on the empty
        // name having been skipped above.
        if (it.Kind == TNetItemKind::Share && it.Name.back() == '$') continue;
        item(it);
    }
    Smb().Closedir(ctx)(ctx, dir);
    return true;
}

bool TShareSession::FreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(path, url)) return false;
    struct statvfs st {};
    if (Smb().StatVFS(impl_->ctx)(impl_->ctx, url.data(), &st) != 0) return false;
    // The library puts the bytes per sector in f_bsize and the sectors per allocation unit in f_frsize
    // (the share's own figures); a fragment size in bytes would never be that small.
    uint64_t unit = st.f_bsize ? st.f_bsize : 1;
    // 512 bytes per sector and 8 sectors per unit give 512 * 8 = 4096; an f_frsize of 4096 is
    // taken as bytes and replaces the unit.
    if (st.f_frsize >= 512) unit = st.f_frsize;
    else if (st.f_frsize > 0) unit *= st.f_frsize;
    total = st.f_blocks * unit;
    totalFree = st.f_bfree * unit;
    callerFree = st.f_bavail * unit;
    return true;
}

bool TShareSession::Open(const std::string& path) {
    // A session holds one file at a time, so an earlier one is closed even if the new path then
    // fails.
    Close();
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(path, url)) return false;
    impl_->file = Smb().Open(impl_->ctx)(impl_->ctx, url.c_str(), O_RDONLY, 0);
    return impl_->file != nullptr;
}

// Needs a successful Open first. The test of file covers ctx too, since Free clears both together.
int64_t TShareSession::Read(void* buffer, size_t size) {
    if (!impl_->file) {
        errno = EBADF;
        return -1;
    }
    std::lock_guard lock(LibraryMutex());
    return Smb().Read(impl_->ctx)(impl_->ctx, impl_->file, buffer, size);
}

// Keeps the context, so the next request on the same port can reuse it. Without an open file the
// call changes nothing.
void TShareSession::Close() {
    std::lock_guard lock(LibraryMutex());
    if (impl_->ctx && impl_->file) Smb().Close(impl_->ctx)(impl_->ctx, impl_->file);
    impl_->file = nullptr;
}

}  // namespace nv

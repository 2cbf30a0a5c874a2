#include "engine/probes/share_access.h"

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
std::map<std::string, Credentials>& CredentialsMap() {
    static std::map<std::string, Credentials> m;
    return m;
}

// The library as packaged here has no thread support of its own (no smbc_thread_posix), and parts of its
// state are process-wide: every call into it is made under this one lock. A call never waits on another
// lock while holding it.
std::recursive_mutex& LibraryMutex() {
    static std::recursive_mutex m;
    return m;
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
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
        port = std::stoi(digits);
        if (port <= 0 || port > 65535) return false;
        host = host.substr(0, colon);
    }
    server = host;
    return !server.empty();
}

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
        const size_t n = std::min(value.size(), static_cast<size_t>(len - 1));
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
    };
    // "DOMAIN\user" names the account's workgroup too.
    const size_t bs = c.User.find('\\');
    if (bs != std::string::npos) {
        copy(workgroup, workgroupLen, c.User.substr(0, bs));
        copy(user, userLen, c.User.substr(bs + 1));
    } else {
        copy(user, userLen, c.User);
    }
    copy(password, passwordLen, c.Password);
}

}  // namespace

bool IsSharePath(const std::string& path) {
    return path.size() > 2 && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/')) &&
           path[2] != '\\' && path[2] != '/';
}

std::string ShareServer(const std::string& path) {
    std::string server, rest;
    int port = 0;
    return SplitSharePath(path, server, port, rest) ? LowerAscii(server) : std::string();
}

void ConnectNetResource(const std::string& remote, const std::string& user, const std::string& password) {
    const std::string server = ShareServer(remote);
    if (server.empty()) return;
    {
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

struct TShareSession::Impl {
    SMBCCTX* ctx = nullptr;
    int port = -1;  // the port the context was set up for
    SMBCFILE* file = nullptr;

    ~Impl() { Free(); }
    void Free() {
        if (!ctx) return;
        std::lock_guard lock(LibraryMutex());
        if (file) smbc_getFunctionClose(ctx)(ctx, file);
        file = nullptr;
        smbc_free_context(ctx, 1);
        ctx = nullptr;
    }
    bool Make(int wantPort) {
        if (ctx && port == wantPort) return true;
        Free();
        std::lock_guard lock(LibraryMutex());
        ctx = smbc_new_context();
        if (!ctx) return false;
        smbc_setDebug(ctx, 0);
        smbc_setFunctionAuthDataWithContext(ctx, &AuthWithContext);
        smbc_setTimeout(ctx, kShareTimeoutMs);
        smbc_setOptionUseKerberos(ctx, 0);
        smbc_setOptionFallbackAfterKerberos(ctx, 1);
        // A wrong password must fail, not end up as a guest session.
        smbc_setOptionNoAutoAnonymousLogin(ctx, 1);
        if (wantPort > 0) smbc_setPort(ctx, static_cast<uint16_t>(wantPort));
        if (!smbc_init_context(ctx)) {
            const int e = errno;
            smbc_free_context(ctx, 1);
            ctx = nullptr;
            errno = e ? e : EIO;
            return false;
        }
        port = wantPort;
        return true;
    }
};

TShareSession::TShareSession() : impl_(std::make_unique<Impl>()) {}
TShareSession::~TShareSession() = default;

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
    return smbc_getFunctionStat(impl_->ctx)(impl_->ctx, url.c_str(), &st) == 0;
}

bool TShareSession::List(const std::string& folder,
                         const std::function<void(const std::string&, const struct stat&)>& entry) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(folder, url)) return false;
    SMBCCTX* ctx = impl_->ctx;
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
    if (!dir) return false;
    auto readdirplus2 = smbc_getFunctionReaddirPlus2(ctx);
    struct stat st {};
    while (const libsmb_file_info* info = readdirplus2(ctx, dir, &st)) {
        const std::string name = info->name ? info->name : "";
        if (name.empty() || name == "." || name == "..") continue;
        entry(name, st);
    }
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return true;
}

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
    SMBCFILE* dir = smbc_getFunctionOpendir(ctx)(ctx, url.c_str());
    if (!dir) return false;
    auto readdir = smbc_getFunctionReaddir(ctx);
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
        if (it.Kind == TNetItemKind::Share && it.Name.back() == '$') continue;
        item(it);
    }
    smbc_getFunctionClosedir(ctx)(ctx, dir);
    return true;
}

bool TShareSession::FreeSpace(const std::string& path, uint64_t& total, uint64_t& totalFree, uint64_t& callerFree) {
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(path, url)) return false;
    struct statvfs st {};
    if (smbc_getFunctionStatVFS(impl_->ctx)(impl_->ctx, url.data(), &st) != 0) return false;
    // The library puts the bytes per sector in f_bsize and the sectors per allocation unit in f_frsize
    // (the share's own figures); a fragment size in bytes would never be that small.
    uint64_t unit = st.f_bsize ? st.f_bsize : 1;
    if (st.f_frsize >= 512) unit = st.f_frsize;
    else if (st.f_frsize > 0) unit *= st.f_frsize;
    total = st.f_blocks * unit;
    totalFree = st.f_bfree * unit;
    callerFree = st.f_bavail * unit;
    return true;
}

bool TShareSession::Open(const std::string& path) {
    Close();
    std::string url;
    std::lock_guard lock(LibraryMutex());
    if (!Prepare(path, url)) return false;
    impl_->file = smbc_getFunctionOpen(impl_->ctx)(impl_->ctx, url.c_str(), O_RDONLY, 0);
    return impl_->file != nullptr;
}

int64_t TShareSession::Read(void* buffer, size_t size) {
    if (!impl_->file) {
        errno = EBADF;
        return -1;
    }
    std::lock_guard lock(LibraryMutex());
    return smbc_getFunctionRead(impl_->ctx)(impl_->ctx, impl_->file, buffer, size);
}

void TShareSession::Close() {
    std::lock_guard lock(LibraryMutex());
    if (impl_->ctx && impl_->file) smbc_getFunctionClose(impl_->ctx)(impl_->ctx, impl_->file);
    impl_->file = nullptr;
}

}  // namespace nv

#include "engine/net/http_transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/base/strings.h"

namespace nv {

namespace {

constexpr size_t kMaxCombinedUrl = 2048;
constexpr const char* kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";

std::once_flag g_initOnce;

long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Seconds(long long ms) { return std::to_string((ms + 999) / 1000) + " s"; }

thread_local THttpSessionScope* t_session = nullptr;

// The one CA store of the process. Each transfer's TLS context takes a reference to it, so a store that is
// replaced stays alive until the last transfer using it is done.
std::mutex g_storeMutex;
X509_STORE* g_store = nullptr;
std::string g_caFile;

X509_STORE* LoadStore(const std::string& file) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    std::string path = file;
    if (path.empty()) {
        const char* env = std::getenv("SSL_CERT_FILE");
        path = env && *env ? env : kSystemCaFile;
    }
    // A missing file leaves an empty store: every certificate then has an unknown issuer.
    X509_STORE_load_file(store, path.c_str());
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST);
    return store;
}

X509_STORE* SharedStore() {
    std::lock_guard<std::mutex> lock(g_storeMutex);
    if (!g_store) g_store = LoadStore(g_caFile);
    if (g_store) X509_STORE_up_ref(g_store);
    return g_store;
}

int CtxFlagsIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The ignore flags travel with the TLS context as bits in its data pointer, not as a pointer to the
// request: a connection kept for the next fetch must not refer to a request that has ended.
constexpr uintptr_t kFlagsSet = 1, kIgnoreDates = 2, kIgnoreUnknownCA = 4;

bool IgnoredError(int error, uintptr_t flags) {
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return flags & kIgnoreDates;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return flags & kIgnoreUnknownCA;
    default:
        return false;
    }
}

// Lets through only the errors the request names; every other error keeps failing the handshake.
int VerifyCallback(int ok, X509_STORE_CTX* ctx) {
    if (ok) return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (!ssl) return 0;
    const auto flags = reinterpret_cast<uintptr_t>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CtxFlagsIndex()));
    if (!(flags & kFlagsSet) || !IgnoredError(X509_STORE_CTX_get_error(ctx), flags)) return 0;
    X509_STORE_CTX_set_error(ctx, X509_V_OK);
    return 1;
}

CURLcode SslContextHook(CURL*, void* sslCtx, void* userData) {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    X509_STORE* store = SharedStore();
    if (!store) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(ctx, store);  // takes over our reference
    SSL_CTX_set_ex_data(ctx, CtxFlagsIndex(), userData);
    SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), &VerifyCallback);
    return CURLE_OK;
}

struct TTransferState {
    const THttpTransferRequest* Request;
    THttpTransferResult* Result;
    const THttpSessionScope* Session;
    bool StoppedAfterHeader = false;
    bool TooLarge = false;        // past BodyLimit or kHttpHeaderLimit
    bool HeaderTooLarge = false;  // past kHttpHeaderLimit
    size_t BodyLimit = kHttpBodyLimit;  // this transfer's: the page limit or what the check has left
    // Every byte that came after the headers (body, chunk framing and extensions, trailers), and the
    // header text (headers, trailers, FTP replies), each against its limit.
    size_t Received = 0;
    size_t HeaderBytes = 0;
    bool CheckBytes = false;            // BodyLimit is the check's
    long ResponseCode = 0;              // of the response whose header is coming in (HTTP only)
    // The silence limit: once connected, the transfer ends when no byte has come for SilenceMs (0: none).
    // A request without a time-out of its own has kDefaultSilenceMs; one whose own limits each wait, that.
    long long SilenceMs = 0;
    long long LastByteMs = 0;  // 0 until connected
    curl_off_t Uploaded = 0;
    bool Silent = false;  // the silence limit ended it
    // A request whose own time-out limits each wait: that time-out, and when the transfer began.
    long long StepMs = 0;
    long long StartMs = 0;
    bool InBody = false;   // the final response's header is in, or a body byte came
    bool OwnTimeUp = false;  // its own time had passed before the body, or at a body byte that came after it
};

// For a request whose own time-out limits each wait: whether that time has passed since the start.
bool StepTimePassed(const TTransferState* st) { return st->StepMs && SteadyMs() - st->StartMs > st->StepMs; }

// A byte of the response (or of the request going out) came: the silence starts again.
void Heard(TTransferState* st) {
    if (st->LastByteMs) st->LastByteMs = SteadyMs();
}

// Whether the transfer has been silent too long; the connect limit holds until it is connected.
bool SilentTooLong(TTransferState* st, curl_off_t uploaded) {
    if (!st->SilenceMs || !st->LastByteMs) return false;
    if (uploaded != st->Uploaded) {
        st->Uploaded = uploaded;
        Heard(st);
    }
    st->Silent = SteadyMs() - st->LastByteMs > st->SilenceMs;
    return st->Silent;
}

int OnConnected(void* user, char*, char*, int, int) {
    static_cast<TTransferState*>(user)->LastByteMs = SteadyMs();
    return CURL_PREREQFUNC_OK;
}

// Whether the body of the final response, whose header has just ended, is read.
bool BodyWanted(const TTransferState* st) {
    const auto& wanted = st->Request->BodyStatuses;
    return st->Request->ReadBody &&
           (wanted.empty() || std::find(wanted.begin(), wanted.end(), st->ResponseCode) != wanted.end());
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<TTransferState*>(user);
    Heard(st);
    const size_t n = size * count;
    // Trailer lines come here too, after the body: a server that sends them without end must not fill
    // the memory.
    st->HeaderBytes += n;
    if (st->HeaderBytes > kHttpHeaderLimit) st->TooLarge = st->HeaderTooLarge = true;
    if (st->TooLarge) return 0;  // libcurl ends the transfer with a write error
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after 100 Continue, for instance): only the last one's header counts.
        st->Result->HeaderLines.clear();
        st->Result->HeaderText.clear();
        const size_t code = line.find(' ');
        const size_t reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
        st->Result->Reason = reason == std::string::npos ? std::string() : line.substr(reason + 1);
        st->ResponseCode = code == std::string::npos ? 0 : std::strtol(line.c_str() + code + 1, nullptr, 10);
    } else if (line.empty() && st->ResponseCode >= 200 && !BodyWanted(st)) {
        // The final response's header is in and its body is not wanted (none is read, or its status
        // already decides): the transfer ends here, not at the body's first byte, which a server may send
        // much later or slowly.
        st->StoppedAfterHeader = true;
        return 0;
    } else if (line.empty() && st->ResponseCode >= 200) {
        st->InBody = true;
    }
    if (!line.empty()) {
        st->Result->HeaderLines.push_back(line);
        st->Result->HeaderText += line + "\r\n";
    }
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* st = static_cast<TTransferState*>(user);
    Heard(st);
    if (!st->Request->ReadBody) {
        st->StoppedAfterHeader = true;
        return 0;
    }
    if (st->TooLarge) return 0;
    st->InBody = true;
    // Past its own time the body is not read on: what it holds now no longer counts as an answer in time.
    if (StepTimePassed(st)) {
        st->OwnTimeUp = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    const size_t n = size * count;
    if (st->Result->Body.size() + n > st->BodyLimit) {
        st->TooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    st->Result->Body.append(data, n);
    return n;
}

// Sees every byte received before libcurl parses it: bytes that are neither body nor header (a chunk's
// extension, its framing) reach no other callback, so only here can they count. The transfer itself
// ends at the next write or progress call (libcurl ignores what this returns).
int OnDebug(CURL*, curl_infotype type, char*, size_t size, void* user) {
    auto* st = static_cast<TTransferState*>(user);
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) Heard(st);
    if (type == CURLINFO_DATA_IN) {
        st->Received += size;
        if (st->Received > st->BodyLimit) st->TooLarge = true;
    }
    return 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* st = static_cast<TTransferState*>(user);
    if (st->TooLarge) return 1;
    if (SilentTooLong(st, uploaded)) return 1;
    // Until the body comes, its own time-out is the limit of the whole wait.
    if (!st->InBody && StepTimePassed(st)) {
        st->OwnTimeUp = true;
        return 1;
    }
    return st->Session && st->Session->Cancelled() ? 1 : 0;  // non-zero aborts the transfer
}

int ErrorCodeOf(CURLcode c) {
    switch (c) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kHttpErrResolve;
    case CURLE_COULDNT_CONNECT:
        return kHttpErrConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return kHttpErrTimeout;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
        return kHttpErrTransfer;
    default:
        return kHttpErrOther;
    }
}

std::string HeaderOverText(size_t bytes) { return "Header too large: over " + std::to_string(bytes >> 10) + " KB"; }

// libcurl bounds header text itself and may meet its bounds before our count does, each then ending the
// transfer with an error that names no bound: one line of an HTTP response's header over
// CURL_MAX_HTTP_HEADER (its line buffer refuses it as out of memory, with no text: while the header comes,
// that buffer is what grows with the server's bytes), a trailer line over its buffer of 4 KB ("Out of
// memory in chunked-encoding"), and the header text or an FTP server's control replies over its total
// ("Too large response headers: <bytes> > <bound>"). The reason to tell for such an end, empty for any
// other error. headerComing: an HTTP response's header was still being read.
std::string LibcurlHeaderBound(CURLcode code, const char* errorText, bool headerComing) {
    if (code == CURLE_OUT_OF_MEMORY && headerComing &&
        (!*errorText || std::strcmp(errorText, curl_easy_strerror(code)) == 0))
        return "Header too large: a line over " + std::to_string(CURL_MAX_HTTP_HEADER >> 10) + " KB";
    if (code != CURLE_RECV_ERROR) return {};
    if (std::strcmp(errorText, "Out of memory in chunked-encoding") == 0)
        return "Header too large: a trailer line over 4 KB";
    constexpr const char kTotal[] = "Too large response headers: ";
    if (std::strncmp(errorText, kTotal, sizeof kTotal - 1) != 0) return {};
    const char* bound = std::strstr(errorText, "> ");
    const unsigned long long bytes = bound ? std::strtoull(bound + 2, nullptr, 10) : 0;
    return HeaderOverText(bytes >= 1024 ? static_cast<size_t>(bytes) : kHttpHeaderLimit);
}

std::string Without(const std::string& text, const char* bytes) {
    std::string out;
    for (const char c : text)
        if (!std::strchr(bytes, c)) out += c;
    return out;
}

bool WildcardMatch(const char* p, const char* s) {
    // Iterative '*' matching with one back-track point.
    const char* star = nullptr;
    const char* mark = nullptr;
    while (*s) {
        if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            mark = s;
        } else if (star) {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}

std::string UrlPart(const std::string& url, CURLUPart part) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(u, part, &value, 0) == CURLUE_OK && value) out = value;
        curl_free(value);
    }
    curl_url_cleanup(u);
    return LowerAscii(out);
}

}  // namespace

void InitHttpTransfer() {
    std::call_once(g_initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetHttpCaFile(const std::string& path) {
    X509_STORE* fresh = LoadStore(path);
    std::lock_guard<std::mutex> lock(g_storeMutex);
    g_caFile = path;
    if (g_store) X509_STORE_free(g_store);
    g_store = fresh;
}

THttpTransferResult HttpTransfer(const THttpTransferRequest& request) {
    InitHttpTransfer();
    THttpTransferResult result;
    const std::string url = request.SecureHttp ? SecureHttpUrl(request.Url) : request.Url;
    result.Scheme = UrlScheme(url);
    CURL* h = t_session ? static_cast<CURL*>(t_session->Handle()) : curl_easy_init();
    if (t_session && h) curl_easy_reset(h);  // options back to defaults; connections stay
    if (!h) {
        result.ErrorCode = kHttpErrOther;
        result.ErrorText = "Cannot create a transfer";
        return result;
    }
    TTransferState state{&request, &result, t_session};
    if (t_session && t_session->Cancelled()) {
        result.ErrorCode = kHttpErrCancelled;
        result.ErrorText = "Cancelled";
        return result;
    }
    // The limits of this transfer: its own time-out or the defaults, each cut to what its check has left.
    THttpSessionScope* check = t_session;
    while (check && !check->bounded_) check = check->outer_;
    const bool own = request.TimeoutMs > 0;
    // A request that reads no body ends at the header: its own time-out limits that one wait as a whole.
    const bool perStep = own && request.TimeoutPerStep && request.ReadBody;
    // A time-out that limits each wait leaves the whole request the longest those waits can add up to.
    long long wholeMs = perStep ? PerStepTransferMs(request.TimeoutMs) : own ? request.TimeoutMs : kDefaultHttpTimeoutMs;
    bool checkTime = false;
    state.BodyLimit = kHttpBodyLimit;
    if (check) {
        const long long left = check->MsLeft();
        if (left < 1 || !check->met_.empty()) {
            // The check is over its bound already: nothing more is fetched.
            result.ErrorCode = check->met_.empty() ? kHttpErrTimeout : check->metCode_;
            result.ErrorText = check->Met(result.ErrorCode);
            return result;
        }
        if (left < wholeMs) {
            wholeMs = left;
            checkTime = true;
        }
        if (check->bytesLeft_ < state.BodyLimit) {
            state.BodyLimit = check->bytesLeft_;
            state.CheckBytes = true;
        }
    }
    // A request with a time-out of its own waits that long to connect and for data; one without keeps
    // the default connect limit (and the silence limit below).
    const long long connectMs = std::min<long long>(wholeMs, own ? request.TimeoutMs : kDefaultConnectMs);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const std::string& line : request.HeaderLines) {
        const std::string clean = Without(line, "\r\n");
        if (!clean.empty()) headers = curl_slist_append(headers, clean.c_str());
    }

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.AllowGopher ? "http,https,ftp,gopher" : "http,https,ftp");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, Without(request.UserAgent, "\r\n").c_str());

    if (request.Method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.Method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.PostData.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.PostData.data());
    }
    if (request.BasicAuth) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, request.User.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.Password.c_str());
    }

    switch (request.ProxyMode) {
    case TProxyMode::Environment:
        break;  // libcurl reads the proxy variables itself
    case TProxyMode::Direct:
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
    case TProxyMode::Named:
        curl_easy_setopt(h, CURLOPT_PROXY, request.Proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        if (request.ProxyAuth) {
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, request.ProxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, request.ProxyPassword.c_str());
        }
        break;
    }

    // Without a time-out a dead server, or one that sends a byte now and then, must still not hold the
    // thread for ever.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(wholeMs));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (!own) state.SilenceMs = kDefaultSilenceMs;
    if (perStep) state.SilenceMs = state.StepMs = request.TimeoutMs;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &state);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // the debug callback is called only so; it prints nothing
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &state);

    // The shared store replaces libcurl's own loading of the CA files for every transfer.
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.IgnoreCertName ? 0L : 2L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &SslContextHook);
    const uintptr_t flags = kFlagsSet | (request.IgnoreCertDates ? kIgnoreDates : 0) |
                            (request.IgnoreUnknownCA ? kIgnoreUnknownCA : 0);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, reinterpret_cast<void*>(flags));

    state.StartMs = SteadyMs();
    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 0 && state.StoppedAfterHeader) status = state.ResponseCode;
    long connectStatus = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    result.StatusCode = status;
    result.InBody = state.InBody;
    if (check) check->Spent(std::max(state.Received, result.Body.size()));
    // A request whose own time-out limits each wait ends stalled when its body stopped coming for that
    // long (a failed read), else timed out when its own time passed before the body or while the body
    // still came. libcurl's limits (to connect, and the whole) are the request's own unless the check's
    // bound came first.
    curl_off_t connectedUs = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedUs);
    const bool ownCurlLimit = code == CURLE_OPERATION_TIMEDOUT &&
                              (!checkTime || (connectedUs <= 0 && connectMs == request.TimeoutMs));
    const bool stalled =
        perStep && state.InBody && ((code == CURLE_ABORTED_BY_CALLBACK && state.Silent) || ownCurlLimit);
    const bool ownTimeUp = perStep && !stalled &&
                           (((code == CURLE_WRITE_ERROR || code == CURLE_ABORTED_BY_CALLBACK) &&
                             (state.OwnTimeUp || state.Silent)) ||
                            ownCurlLimit);
    // Header text past a bound, whether our count or libcurl's own noticed it first.
    const bool http = result.Scheme == "http" || result.Scheme == "https";
    const std::string headerOver =
        state.HeaderTooLarge ? HeaderOverText(kHttpHeaderLimit)
        : state.TooLarge     ? std::string()
                             : LibcurlHeaderBound(code, errorBuffer, http && !state.InBody && !state.StoppedAfterHeader);
    if (state.TooLarge || !headerOver.empty()) {
        // Whatever else ended it, a response past a limit is no page: what came of it is dropped.
        result.ErrorCode = kHttpErrTooLarge;
        if (!headerOver.empty())
            result.ErrorText = headerOver;
        else if (state.CheckBytes)
            result.ErrorText = check->Met(kHttpErrTooLarge);
        else
            result.ErrorText = "Page too large: over " + std::to_string(kHttpBodyLimit >> 20) + " MB";
        result.Body.clear();
        result.Body.shrink_to_fit();
        result.HeaderLines.clear();
        result.HeaderLines.shrink_to_fit();
        result.HeaderText.clear();
        result.HeaderText.shrink_to_fit();
    } else if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && state.StoppedAfterHeader)) {
        result.Ok = true;
    } else if (stalled) {
        result.ErrorCode = kHttpErrTransfer;
        result.ErrorText = "No data for " + Seconds(request.TimeoutMs);
    } else if (ownTimeUp) {
        result.ErrorCode = kHttpErrTimeout;
        result.ErrorText = "Not complete within " + Seconds(request.TimeoutMs);
        result.OwnLimit = true;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        // Which limit it was: the connection's or the whole request's (a silent server's is ours, below).
        result.ErrorCode = kHttpErrTimeout;
        if (connectedUs <= 0 && connectMs < wholeMs) {
            // The default connect limit, shorter than the whole request's (a shorter own one is the whole).
            result.ErrorText = "No connection within " + Seconds(connectMs);
        } else if (checkTime) {
            result.ErrorText = check->Met(kHttpErrTimeout);
        } else {
            result.ErrorText = "Not complete within " + Seconds(wholeMs);
            result.OwnLimit = own;
        }
    } else if (code == CURLE_ABORTED_BY_CALLBACK && state.Silent) {
        // Only a request without a time-out of its own has this limit.
        result.ErrorCode = kHttpErrTimeout;
        result.ErrorText = "No data for " + Seconds(kDefaultSilenceMs);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.ErrorCode = kHttpErrCancelled;
        result.ErrorText = "Cancelled";
    } else if (connectStatus >= 400) {
        // The proxy refused the tunnel: its answer is the response.
        result.Ok = true;
        result.StatusCode = connectStatus;
    } else {
        result.ErrorCode = ErrorCodeOf(code);
        result.ErrorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    // The handle must not point at this call's buffers once it returns.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    if (!t_session) curl_easy_cleanup(h);
    return result;
}

THttpSessionScope::THttpSessionScope(std::function<bool()> cancelled)
    : outer_(t_session), cancelled_(std::move(cancelled)) {
    if (!cancelled_ && outer_) cancelled_ = outer_->cancelled_;
    t_session = this;
}

THttpSessionScope::THttpSessionScope(int totalMs, size_t totalBytes) : THttpSessionScope() {
    bounded_ = true;
    totalMs_ = totalMs;
    deadlineMs_ = SteadyMs() + totalMs;
    totalBytes_ = bytesLeft_ = totalBytes;
}

long long THttpSessionScope::MsLeft() const { return deadlineMs_ - SteadyMs(); }

std::string THttpSessionScope::Met(int code) {
    if (met_.empty()) {
        metCode_ = code;
        met_ = code == kHttpErrTooLarge ? "Over " + std::to_string(totalBytes_ >> 20) + " MB with frames and images"
                                        : "Not complete within " + Seconds(totalMs_);
    }
    return met_;
}

bool THttpSessionScope::CheckOver() {
    THttpSessionScope* scope = t_session;
    if (!scope) return false;
    if (scope->Cancelled()) return true;
    while (scope && !scope->bounded_) scope = scope->outer_;
    if (!scope) return false;
    if (scope->met_.empty() && scope->MsLeft() < 1) scope->Met(kHttpErrTimeout);
    return !scope->met_.empty();
}

THttpSessionScope::~THttpSessionScope() {
    t_session = outer_;
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

void* THttpSessionScope::Handle() {
    if (!handle_) {
        InitHttpTransfer();
        handle_ = curl_easy_init();
    }
    return handle_;
}

std::string HeaderValue(const std::vector<std::string>& lines, const std::string& name) {
    const std::string want = LowerAscii(name) + ":";
    for (const std::string& line : lines) {
        if (LowerAscii(line.substr(0, want.size())) == want) return Trim(line.substr(want.size()));
    }
    return {};
}

std::string CombineUrl(const std::string& base, const std::string& link) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, link.c_str(), flags) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &value, 0) == CURLUE_OK && value) out = value;
        curl_free(value);
    }
    curl_url_cleanup(u);
    if (out.size() > kMaxCombinedUrl) out.clear();
    return out;
}

std::string UrlScheme(const std::string& url) { return UrlPart(url, CURLUPART_SCHEME); }

std::string UrlHost(const std::string& url) { return UrlPart(url, CURLUPART_HOST); }

std::string SecureHttpUrl(const std::string& url) {
    if (UrlScheme(url) != "http") return url;
    CURLU* u = curl_url();
    if (!u) return url;
    std::string out = url;
    char* port = nullptr;
    char* whole = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port &&
        curl_url_set(u, CURLUPART_PORT, port, 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_SCHEME, "https", 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &whole, 0) == CURLUE_OK && whole)
        out = whole;
    curl_free(port);
    curl_free(whole);
    curl_url_cleanup(u);
    return out;
}

bool HostBypassesProxy(const std::string& host, const std::vector<std::string>& bypassLines) {
    const std::string h = LowerAscii(host);
    for (const std::string& line : bypassLines) {
        size_t start = 0;
        while (start <= line.size()) {
            size_t end = line.find(';', start);
            if (end == std::string::npos) end = line.size();
            const std::string entry = LowerAscii(Trim(line.substr(start, end - start)));
            start = end + 1;
            if (entry.empty()) continue;
            if (entry == "<local>") {
                if (!h.empty() && h.find('.') == std::string::npos) return true;
            } else if (WildcardMatch(entry.c_str(), h.c_str())) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace nv

#pragma once
// One request over libcurl for the page checks: one URL, no automatic redirects (the callers follow them
// themselves, so their header and cookie rules run per request), the status line's code and reason, the
// header text up to kHttpHeaderLimit and the body up to kHttpBodyLimit. Every transfer has an overall time
// limit, and one made inside a session that can be cancelled ends within about a second of the cancel. A
// check's session may also bound what all its transfers take together (time, and the bytes that came after
// their headers). Certificates are checked against one CA store loaded once for the process; each ignore
// flag lets exactly its one certificate error pass.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace nv {

enum class TProxyMode {
    Environment,  // the proxy environment variables (http_proxy, https_proxy, no_proxy ...)
    Direct,       // no proxy whatever the environment says
    Named,        // Proxy ("host:port"), with ProxyUser and ProxyPassword when ProxyAuth
};

struct THttpTransferRequest {
    std::string Url;
    std::string Method = "GET";  // "GET", "HEAD" or "POST"
    bool HasPostData = false;
    std::string PostData;
    std::vector<std::string> HeaderLines;  // extra "Name: value" lines, one header each
    std::string UserAgent;
    // Basic authorization for the URL's host (the URL's own user info is used by libcurl as well).
    bool BasicAuth = false;
    std::string User;
    std::string Password;
    TProxyMode ProxyMode = TProxyMode::Direct;
    std::string Proxy;
    bool ProxyAuth = false;
    std::string ProxyUser;
    std::string ProxyPassword;
    // The whole request's own limit. 0 or below: none of its own, the default time-outs hold (below).
    int TimeoutMs = 0;
    // With TimeoutMs above 0: it limits each wait instead of the whole request. Connecting, and the final
    // response's header from the start, take up to TimeoutMs (else a time-out, OwnLimit). In the body a
    // wait of TimeoutMs for the next byte is a failed read (kHttpErrTransfer, "No data for ..."), while a
    // body still coming once TimeoutMs has passed since the start ends at its next byte (a time-out,
    // OwnLimit). So one transfer takes at most PerStepTransferMs(TimeoutMs). A request that reads no body
    // ends at the header, so TimeoutMs stays its whole limit.
    bool TimeoutPerStep = false;
    bool ReadBody = true;    // false: the transfer ends once the final response's header is in
    // With ReadBody: the statuses of the final HTTP response whose body is read; empty: every status. A
    // response with another status ends at its header, as one without a body to read does.
    std::vector<long> BodyStatuses;
    bool AllowGopher = false;
    bool IgnoreCertName = false;
    bool IgnoreCertDates = false;
    bool IgnoreUnknownCA = false;
    // Secure transaction semantics: an http URL goes over TLS to its own port (80 when it names none).
    bool SecureHttp = false;
};

// The most bytes one transfer takes in after its header: the body and whatever else comes with it (chunk
// framing and extensions, trailers). A server that never stops sending must not fill the memory, nor keep
// the check reading bytes it drops.
constexpr size_t kHttpBodyLimit = size_t(16) << 20;
// The most header text one transfer takes: the lines of its responses' headers and trailers together.
constexpr size_t kHttpHeaderLimit = size_t(300) << 10;
// The default time-outs of a request without a limit of its own: to connect, and without data (no byte
// received for that long once connected, however slowly bytes came before). A request with its own limit
// waits that long to connect and for data.
constexpr int kDefaultConnectMs = 60000;
constexpr int kDefaultSilenceMs = 60000;
// A request without a limit of its own, and a page check (the page with its frames and images) whose test
// sets no longer time-out, end after this much in all: a server that sends a byte now and then must not
// hold a thread for ever.
constexpr int kDefaultHttpTimeoutMs = 120000;
// The most bytes one page check takes in after its transfers' headers (as kHttpBodyLimit counts them), its
// page with all its frames and images.
constexpr size_t kHttpCheckByteLimit = size_t(256) << 20;
// The time bound of a page check (its page with its frames and images) for a test whose own time-out is
// ownTimeoutMs (0: none): the default, or the test's own where that is longer.
constexpr int PageCheckBoundMs(int ownTimeoutMs) { return std::max(ownTimeoutMs, kDefaultHttpTimeoutMs); }
// The longest a transfer whose own time-out of ownMs (above 0) limits each wait may take: a read that
// began just before ownMs had passed may wait that long again, and the silence is noticed within about
// a second (libcurl reports progress that often while nothing comes).
constexpr long long PerStepTransferMs(int ownMs) { return 2LL * ownMs + 1000; }
// PageCheckBoundMs for a check whose fetches limit each wait by the test's own time-out (0: none): at
// least as long as one such fetch may take, so the check's bound does not cut a read the time-out
// would still end as failed.
constexpr int PerStepPageCheckBoundMs(int ownTimeoutMs) {
    return ownTimeoutMs > 0 ? static_cast<int>(std::min<long long>(
                                  std::max<long long>(PerStepTransferMs(ownTimeoutMs), kDefaultHttpTimeoutMs),
                                  std::numeric_limits<int>::max()))
                            : kDefaultHttpTimeoutMs;
}

// Error codes of a failed transfer, as the page checks know them.
constexpr int kHttpErrResolve = 1003;
constexpr int kHttpErrConnect = 1004;
constexpr int kHttpErrTransfer = 1005;  // send, receive or TLS
constexpr int kHttpErrTimeout = 1006;   // ErrorText says which limit ("No data for 60 s")
// The response went past kHttpBodyLimit, kHttpHeaderLimit (or libcurl's own bounds on header text: one
// line, one trailer line, its control replies) or the check's bytes; ended there.
constexpr int kHttpErrTooLarge = 1007;
constexpr int kHttpErrCancelled = 1008;  // the session's cancel ended it
constexpr int kHttpErrOther = -1;

struct THttpTransferResult {
    bool Ok = false;         // a response came (whatever its status)
    int ErrorCode = 0;       // one of kHttpErr* when not Ok
    std::string ErrorText;   // libcurl's message when not Ok; for kHttpErrTimeout and kHttpErrTooLarge our reason
    // kHttpErrTimeout: the request's own TimeoutMs ended it (not a default time-out or the check's bound).
    bool OwnLimit = false;
    long StatusCode = 0;     // HTTP status, FTP reply code
    // The final HTTP response's header was in, or (any scheme) a byte of the body came.
    bool InBody = false;
    std::string Reason;      // the status line's reason phrase
    std::string HeaderText;  // the final response's header lines, CR LF after each
    std::vector<std::string> HeaderLines;
    std::string Body;
    std::string Scheme;      // "http", "https", "ftp", "gopher" (lower case)
};

// Once at program start (and harmless again later): libcurl's global state.
void InitHttpTransfer();
// The CA certificates (PEM file) every later check trusts; empty: $SSL_CERT_FILE, else the system's
// bundle. Replaces the store at once for later transfers.
void SetHttpCaFile(const std::string& path);

THttpTransferResult HttpTransfer(const THttpTransferRequest& request);

// While one lives on a thread, that thread's transfers share one libcurl handle: the fetches of one check
// (a page, its frames and images, its redirects) reuse the server's connection instead of opening one
// each. Checks open their own, so nothing is shared between checks or threads. cancelled (polled about
// once a second while a transfer runs, and before each starts) ends the transfers of the scope with an
// error; a scope without one takes the enclosing scope's, so a test thread's scope reaches the transfers
// of the check it calls.
class THttpSessionScope {
public:
    explicit THttpSessionScope(std::function<bool()> cancelled = {});
    // A page check's scope: its transfers together end totalMs from now and take in at most totalBytes
    // after their headers. The transfer that meets either ends there (kHttpErrTimeout, kHttpErrTooLarge)
    // and so does every later one; LimitMet() then says which.
    THttpSessionScope(int totalMs, size_t totalBytes);
    ~THttpSessionScope();
    THttpSessionScope(const THttpSessionScope&) = delete;
    THttpSessionScope& operator=(const THttpSessionScope&) = delete;
    void* Handle();
    // Whether the transfers of this scope are to end now.
    bool Cancelled() const { return cancelled_ && cancelled_(); }
    // For work a check does between its transfers (reading a large page): whether the check running on
    // this thread is to end now, by its cancel or its bound (a time that has passed is then recorded as
    // met, as a transfer would, so LimitMet() tells it). False on a thread without a scope.
    static bool CheckOver();
    // The reason a transfer of this check met the check's bound ("Not complete within 120 s", "Over 256 MB
    // with frames and images"), empty while none has; LimitMetCode() is its error code.
    const std::string& LimitMet() const { return met_; }
    int LimitMetCode() const { return metCode_; }

private:
    friend THttpTransferResult HttpTransfer(const THttpTransferRequest& request);
    // The check's time left in ms (below 1 once passed).
    long long MsLeft() const;
    void Spent(size_t bytes) { bytesLeft_ -= std::min(bytes, bytesLeft_); }
    // Records that the check's bound ended a transfer; returns the reason text.
    std::string Met(int code);

    THttpSessionScope* outer_;
    std::function<bool()> cancelled_;
    void* handle_ = nullptr;
    bool bounded_ = false;
    long long deadlineMs_ = 0;  // on the steady clock
    int totalMs_ = 0;
    size_t totalBytes_ = 0;
    size_t bytesLeft_ = 0;
    std::string met_;
    int metCode_ = 0;
};

// The value of a header ("Location", case-insensitive) from header lines, empty when absent.
std::string HeaderValue(const std::vector<std::string>& lines, const std::string& name);
// base combined with a link (absolute, relative, "//host/x", "?q"); empty when it cannot be combined.
std::string CombineUrl(const std::string& base, const std::string& link);
// "http", "https" ... of a URL in lower case, empty when it has none.
std::string UrlScheme(const std::string& url);
// Host of a URL in lower case, empty when it has none.
std::string UrlHost(const std::string& url);
// An http URL as an https one to the same port (the http default, 80, when it names none); any other
// URL as it is.
std::string SecureHttpUrl(const std::string& url);
// Whether the host matches the proxy-bypass list: entries separated by ';' (or by the list's lines),
// '*' and '?' wildcards, case-insensitive; "<local>" stands for every host name without a dot.
bool HostBypassesProxy(const std::string& host, const std::vector<std::string>& bypassLines);

}  // namespace nv

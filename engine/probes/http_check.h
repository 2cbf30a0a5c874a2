#pragma once
// The HTTP test's page check: HEAD, GET or POST with extra header lines, basic authorization, a proxy
// profile and cookies carried across the redirects the client follows itself; then the header and body
// searched, frames and images walked, a CRC compared and the time limit checked.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/lists/proxy_list.h"

namespace nv {

struct THTTPRec;

// The most redirects one request follows; one more gives status 8.
constexpr int kMaxRedirects = 20;

// The HTTP client of the check, one per request.
class TYQHttp {
public:
    std::string URL;
    std::string Agent;
    int Timeout = 0;              // ms, 0: none
    std::string ExtraHeaders;     // lines separated by CR LF; each line is one header
    bool FollowRedirects = false;
    bool ForwardCookies = false;
    bool BasicAuth = false;
    std::string Username;
    std::string Password;
    bool UseProxy = false;
    std::string ProxyAddress;
    std::string ProxyPort;
    bool ProxyAuth = false;
    std::string ProxyUsername;
    std::string ProxyPassword;
    bool NoCache = true;

    // After a request: the final response.
    long StatusCode = 0;
    std::string ReasonPhrase;
    std::string RcvdHeader;  // header lines, CR LF after each
    std::string Cookies;     // every cookie set on the way, "name=value" joined by ";"
    std::string Location;    // the URL of the final response

    // An empty text removes the post stream; any other becomes the post stream's content.
    void SetPostData(const std::string& text);
    // The whole body of the last response.
    std::string GetBody() const { return body_; }
    // Runs the request (0 HEAD, 1 GET, 2 POST) and every redirect it follows. Throws EHttpClientError.
    void Request(int kind);

private:
    void OnBeforeHeaderSend(std::vector<std::string>& lines);
    void OnCookie(const std::string& setCookie);

    std::unique_ptr<std::string> post_;
    std::string body_;
    std::string cookieHeader_;
};

// A failure of the HTTP client: its message and error code (1003 not resolved, 1004 connect failed,
// 1005 connection broken, 1006 time-out, -1 other).
class EHttpClientError : public std::runtime_error {
public:
    EHttpClientError(int code, const std::string& message) : std::runtime_error(message), Code(code) {}
    int Code;
};

// One request of rec; proxy is the test's proxy profile (null: direct). Status 1, 2, 3, 4 or 8.
uint8_t FetchUrl(const THTTPRec& rec, const TProxyRec* proxy, std::string& headers, std::string& body,
                 std::string& error, int& statusCode, int& errorCode);

// The fetch routine HttpCheckPage uses: rec, out header text, out body, out error text, out status code,
// out error code, the caller's data.
using THttpFetch = std::function<uint8_t(const THTTPRec&, std::string&, std::string&, std::string&, int&, int&,
                                         void*)>;
// FetchUrl as a fetch routine; data is the proxy profile (TProxyRec*) or null.
uint8_t FetchUrlRoutine(const THTTPRec& rec, std::string& headers, std::string& body, std::string& error,
                        int& statusCode, int& errorCode, void* data);

// The whole check. rec.CRC is rewritten with ResetCRC. errorCode receives the first fetch's error code,
// or, when the frames and images went over the check's bound of time or bytes, kHttpErrTimeout or
// kHttpErrTooLarge with the reason in error. Status 1, 2, 3, 4, 8 or 10.
uint8_t HttpCheckPage(THTTPRec& rec, const THttpFetch& fetch, void* data, std::vector<std::string>* lines,
                      std::string& error, int* errorCode = nullptr);
// The frame and image walk of the HTTP test; true when every fetched frame and image answered.
bool ScanPageLinks(const THTTPRec& rec, std::string page, std::set<std::string>& visited, const THttpFetch& fetch,
                   void* data, uint32_t& crc);

}  // namespace nv

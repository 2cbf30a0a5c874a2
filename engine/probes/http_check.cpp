/*
 * Fetches a web page and judges it by the settings of a test record. HttpCheckPage calls the fetch
 * function it is given, then tests header, contents, linked pages, checksum and time in that
 * order, lowering a status of 1 (good) to 10 or 8. FetchUrl does a fetch with TYQHttp and turns
 * the answer or an exception into such a status. TYQHttp::Request makes one transfer per redirect
 * step, calling OnBeforeHeaderSend before each and OnCookie for each cookie received; its settings
 * must be in place before the call, and its results are read after it.
 */
#include "engine/probes/http_check.h"

#include <algorithm>

#include "core/base/crc.h"
#include "core/base/strings.h"
#include "core/model/test_records.h"
#include "core/text/expressions.h"
#include "engine/checks/elapsed.h"
#include "engine/net/http_transfer.h"
#include "engine/probes/file_name_macros.h"
#include "engine/probes/url_check.h"

namespace nv {

namespace {

// Cuts at each CR or LF and drops empty lines, so CR LF counts as one break: "A\r\n\r\nB" gives
// "A" and "B". This also keeps an empty line out of the request headers, where it would end them
// early.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Other 3xx answers, such as 304, are not followed and stand as the result.
bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header or content test: a text found (mode 0), not found (1), or a text-match expression (2).
bool TextTestHolds(const std::string& text, const std::string& expression, int mode, bool matchCase, bool wholeWord) {
    if (mode == 0 || mode == 1) {
        // The position counts from 1; 0 or less means not found.
        const int p = SearchTextPos(text, expression, matchCase, wholeWord);
        return mode == 0 ? p > 0 : p <= 0;
    }
    if (mode == 2) return MatchTextExpression(text, expression, matchCase, wholeWord);
    // A mode outside 0 to 2 tests nothing and passes.
    return true;
}

}  // namespace

void TYQHttp::SetPostData(const std::string& text) {
    // Empty text leaves no post data at all; a POST still goes out then, with an empty body,
    // because Request goes by the method.
    if (text.empty()) {
        post_.reset();
        return;
    }
    if (!post_) post_ = std::make_unique<std::string>();
    *post_ = text;
}

void TYQHttp::OnBeforeHeaderSend(std::vector<std::string>& lines) {
    // Runs before each transfer, so a step that throws does not leave the body of the previous
    // redirect behind.
    body_.clear();
    for (const std::string& line : SplitLines(ExtraHeaders)) lines.push_back(line);
}

void TYQHttp::OnCookie(const std::string& setCookie) {
    // Only the name and value are kept: "id=7; Path=/" gives "id=7". Without a ";" the whole text
    // is taken.
    const std::string pair = Trim(setCookie.substr(0, setCookie.find(';')));
    if (pair.empty()) return;
    if (!Cookies.empty()) Cookies += ";";
    Cookies += pair;
}

void TYQHttp::Request(int kind) {
    std::string method = kind == 0 ? "HEAD" : kind == 2 ? "POST" : "GET";
    std::string url = URL;
    const std::string firstHost = UrlHost(URL);
    // The loop has no end condition of its own; it ends by a return or a throw in the body. The
    // request is built anew each round, since address, method and cookies can change.
    for (int redirects = 0;; ++redirects) {
        THttpTransferRequest r;
        r.Url = url;
        r.Method = method;
        r.HasPostData = method == "POST";
        if (r.HasPostData && post_) r.PostData = *post_;
        r.UserAgent = Agent;
        r.TimeoutMs = Timeout;
        if (NoCache) r.HeaderLines = {"Pragma: no-cache", "Cache-Control: no-cache"};
        // Request fills cookieHeader_ only when it follows a redirect with ForwardCookies set, so
        // cookies from one answer go out with the next request.
        if (!cookieHeader_.empty()) r.HeaderLines.push_back("Cookie: " + cookieHeader_);
        OnBeforeHeaderSend(r.HeaderLines);
        // The credentials are for the server the test names; a redirect elsewhere does not get them.
        r.BasicAuth = BasicAuth && UrlHost(url) == firstHost;
        r.User = Username;
        r.Password = Password;
        if (UseProxy) {
            r.ProxyMode = TProxyMode::Named;
            r.Proxy = ProxyAddress + ":" + ProxyPort;
            r.ProxyAuth = ProxyAuth;
            r.ProxyUser = ProxyUsername;
            r.ProxyPassword = ProxyPassword;
        } else {
            r.ProxyMode = TProxyMode::Direct;
        }
        THttpTransferResult got = HttpTransfer(r);
        // Only a transfer that brought no usable answer throws. A 404 is an answer: it passes
        // through here and is judged by FetchUrl.
        if (!got.Ok) throw EHttpClientError(got.ErrorCode, got.ErrorText);
        StatusCode = got.StatusCode;
        ReasonPhrase = got.Reason;
        RcvdHeader = got.HeaderText;
        body_ = std::move(got.Body);
        // The address that was fetched, so after redirects it names the last page and not the one
        // in URL.
        Location = url;
        for (const std::string& line : got.HeaderLines) {
            // "set-cookie:" has 11 characters. A shorter line just fails the comparison, so the
            // second substr is reached only when there are at least 11.
            if (LowerAscii(line.substr(0, 11)) == "set-cookie:") OnCookie(line.substr(11));
        }
        if (!FollowRedirects || !IsRedirect(StatusCode)) return;
        // Location may be relative, so it is resolved against the current address. If that gives
        // nothing, the redirect answer itself is the result, which FetchUrl reports as 8.
        const std::string next = CombineUrl(url, HeaderValue(got.HeaderLines, "Location"));
        if (next.empty()) return;
        // The count starts at 0, so a limit of n allows n redirects, or n + 1 transfers. The 999
        // set below lies outside 200 to 299 and so also ends as 8 in FetchUrl.
        if (redirects >= kMaxRedirects) {
            // Endless redirects end as a bad answer.
            StatusCode = 999;
            ReasonPhrase = "Too many redirects";
            return;
        }
        // 303 turns any method into GET, while 301 and 302 do so only for POST. 307 and 308 keep
        // the method, so a POST sends its data again.
        if (StatusCode == 303 || ((StatusCode == 301 || StatusCode == 302) && method == "POST")) method = "GET";
        url = next;
        if (ForwardCookies) cookieHeader_ = Cookies;
    }
}

uint8_t FetchUrl(const THTTPRec& rec, const TProxyRec* proxy, std::string& headers, std::string& body,
                 std::string& error, int& statusCode, int& errorCode) {
    // Cleared up front for each outcome; headers and body are written only after an answer, so on
    // an exception they keep what the caller passed in.
    statusCode = 0;
    errorCode = 0;
    error.clear();
    uint8_t result = 3;
    try {
        TYQHttp http;
        http.URL = rec.URL;
        http.SetPostData(rec.PostData);
        http.Agent = rec.Agent;
        http.Timeout = rec.Timeout;
        http.ExtraHeaders = rec.OtherHeaders;
        http.FollowRedirects = rec.Redirect;
        http.ForwardCookies = rec.AllowCookies;
        if (rec.AuthMethod == 1) {
            http.BasicAuth = true;
            http.Username = rec.Username;
            http.Password = rec.Password;
        }
        if (proxy) {
            http.UseProxy = true;
            http.ProxyAddress = proxy->Address;
            http.ProxyPort = std::to_string(proxy->Port);
            if (proxy->AuthMode == pamBasic) {
                http.ProxyAuth = true;
                http.ProxyUsername = proxy->UserName;
                http.ProxyPassword = proxy->Password;
            }
        }
        http.NoCache = true;
        http.Request(rec.Request);
        headers = http.RcvdHeader;
        body = http.GetBody();
        result = 1;
        statusCode = static_cast<int>(http.StatusCode);
        // Headers and body are already handed out at this point, so the caller gets them for an
        // error answer too. A 404 gives result 8 with errorCode 404 and the reason as text.
        if (http.StatusCode < 200 || http.StatusCode > 299) {
            result = 8;
            error = http.ReasonPhrase;
            errorCode = statusCode;
        }
    } catch (const EHttpClientError& e) {
        error = e.what();
        errorCode = e.Code;
        // The two named codes come before the ranges, so they keep their own result whatever range
        // their numbers fall in. After them 1000 and up gives 2, 400 to 999 gives 8, and the rest
        // gives 3.
        if (e.Code == kHttpErrResolve) result = 4;
        else if (e.Code == kHttpErrTooLarge) result = 8;  // the server answered, with more than a page
        else if (e.Code >= 1000) result = 2;
        else if (e.Code >= 400 && e.Code <= 999) result = 8;
        else result = 3;
    } catch (const std::exception& e) {
        result = 3;
        error = e.what();
        errorCode = -1;
    }
    return result;
}

// Fits FetchUrl to the THttpFetch form. data must point to a TProxyRec or be null, which means no
// proxy; the cast cannot check this.
uint8_t FetchUrlRoutine(const THTTPRec& rec, std::string& headers, std::string& body, std::string& error,
                        int& statusCode, int& errorCode, void* data) {
    return FetchUrl(rec, static_cast<const TProxyRec*>(data), headers, body, error, statusCode, errorCode);
}

bool ScanPageLinks(const THTTPRec& rec, std::string page, std::set<std::string>& visited, const THttpFetch& fetch,
                   void* data, uint32_t& crc) {
    // Every link is fetched with GET by a copy of the record that names it.
    return WalkPageLinks(rec.URL, std::move(page), visited, rec.UseFrames, rec.UseImages, crc,
                         [&](const std::string& link, std::string& body) {
                             THTTPRec linked = rec;
                             linked.URL = link;
                             // Without this, a record that posts would send its data again for
                             // each frame and image.
                             linked.Request = 1;
                             std::string headers, error;
                             int statusCode = 0, errorCode = 0;
                             return fetch(linked, headers, body, error, statusCode, errorCode, data) == 1;
                         });
}

uint8_t HttpCheckPage(THTTPRec& rec, const THttpFetch& fetch, void* data, std::vector<std::string>* lines,
                      std::string& error, int* errorCode) {
    // Started before the first fetch, so the time test at the end also covers the linked pages.
    const TElapsed elapsed;
    // The page with its frames and images has one bound of time and of bytes.
    const THttpSessionScope session(PageCheckBoundMs(rec.Timeout), kHttpCheckByteLimit);
    std::string headers, body;
    int statusCode = 0, code = 0;
    uint8_t status = fetch(rec, headers, body, error, statusCode, code, data);
    if (errorCode) *errorCode = code;
    // The tests below need a good page; any other result goes back unchanged, with the error text
    // the fetch set.
    if (status != 1) return status;
    if (lines) *lines = SplitLines(headers);
    if (rec.CheckHeader && !TextTestHolds(headers, rec.HExpression, rec.HeaderMode, rec.HMatchCase, rec.HWholeWord))
        status = 10;
    // The contents text may carry date macros ("%yyyy%", "%mm%", ...) for pages that show today's date.
    const std::string content = rec.TranslateMacros ? FileNameMacros(rec.CExpression, 1, Now()) : rec.CExpression;
    if (status == 1 && rec.CheckContents &&
        !TextTestHolds(body, content, rec.ContentsMode, rec.CMatchCase, rec.CWholeWord))
        status = 10;
    uint32_t crc = 0;
    // Links are walked even after a failed header or contents test, so a broken link can still
    // supply the error text.
    if (status == 1 || status == 10) {
        if (rec.UseFrames || rec.UseImages) {
            CrcInit(crc);
            std::set<std::string> visited;
            // body is given away here, so a test that reads it has to stand above this line.
            if (!ScanPageLinks(rec, std::move(body), visited, fetch, data, crc)) {
                status = 10;
                if (session.LimitMet().empty()) {
                    error = "Page " + rec.URL + " contains invalid link";
                } else {
                    // The walk went over the check's bound: that is what to tell.
                    error = session.LimitMet();
                    if (errorCode) *errorCode = session.LimitMetCode();
                }
            }
        } else {
            crc = CrcOfString(body);
        }
    }
    if (status == 1 && rec.CheckCRC) {
        // crc is widened as unsigned, so 0xFFFFFFFF compares as 4294967295 and not as -1.
        if (rec.CRC != static_cast<int64_t>(crc)) status = 10;
        // Stored after the comparison: a changed page gives 10 once and passes next time if it
        // stays the same. When an earlier test failed, the stored sum is left alone.
        if (rec.ResetCRC) rec.CRC = static_cast<int64_t>(crc);
    }
    // Only a page that passed the other tests can become too slow. The limit itself still passes:
    // with a CheckTime of 5000, 5001 is the first to fail.
    if (status == 1 && rec.UseCheckTime && elapsed.Ms() > rec.CheckTime) status = 8;
    return status;
}

}  // namespace nv

#include "engine/probes/url_check.h"

#include <algorithm>
#include <vector>

#include "core/base/crc.h"
#include "core/base/strings.h"
#include "core/model/test_records.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "core/text/expressions.h"
#include "engine/checks/elapsed.h"
#include "engine/net/http_transfer.h"
#include "platform/netstate.h"

namespace nv {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return LowerAscii(text.substr(0, prefix.size())) == prefix;
}

// The page's bytes in the walk's CRC register.
void AddToCrc(const std::string& page, uint32_t& crc) { CrcUpdateBuffer(page.data(), page.size(), crc); }

}  // namespace

bool LinkFetchable(const std::string& url) {
    const std::string scheme = UrlScheme(url);
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

uint8_t InetCheckUrl(const std::string& url, bool accept302, bool readBody, bool ignoreCA, int timeoutMs,
                     std::string& body, std::string* why) {
    body.clear();
    if (why) why->clear();
    const auto settings = Settings();
    const TNorvanSettings& n = settings->Norvan;
    if (n.CheckInternetConnection && !InternetConnectionPresent()) return 4;

    THttpTransferRequest r;
    switch (n.AccessMethod) {
    case 0:
    case 3:
        r.ProxyMode = TProxyMode::Environment;
        break;
    case 1:
        r.ProxyMode = TProxyMode::Direct;
        break;
    case 2: {
        const auto bypass = ProxyBypassList();
        if (bypass && HostBypassesProxy(UrlHost(url), *bypass)) {
            r.ProxyMode = TProxyMode::Direct;
            break;
        }
        r.ProxyMode = TProxyMode::Named;
        r.Proxy = n.ProxyServer + ":" + std::to_string(n.ProxyPort);
        // The proxy's credentials go to the proxy only, never to the page's server.
        r.ProxyAuth = n.ProxyAut;
        r.ProxyUser = n.ProxyUser;
        r.ProxyPassword = n.ProxyPswd;
        break;
    }
    default:
        return 4;
    }
    r.Url = url;
    r.UserAgent = settings->Misc.DefAgentName;
    // The test's own time-out limits connecting and each wait for data, not the whole request: a body
    // that stops coming for that long is a failed read.
    r.TimeoutMs = timeoutMs;
    r.TimeoutPerStep = true;
    r.ReadBody = readBody;
    // The final response's status decides: a page the test does not want is Bad at its header, whatever
    // its body would hold and however slowly it came.
    r.BodyStatuses = {200};
    if (accept302) r.BodyStatuses.push_back(302);
    r.AllowGopher = true;
    r.IgnoreCertName = settings->Misc.IGNORE_CERT_CN_INVALID;
    r.IgnoreCertDates = settings->Misc.IGNORE_CERT_DATE_INVALID;
    r.IgnoreUnknownCA = ignoreCA;
    r.SecureHttp = settings->Misc.URL_FLAG_SECURE;
    r.HeaderLines = {"Pragma: no-cache", "Cache-Control: no-cache"};

    const TElapsed elapsed;
    THttpTransferResult got = HttpTransfer(r);
    const bool ftpLike = StartsWithNoCase(url, "ftp:") || StartsWithNoCase(url, "gopher:");
    if (!got.Ok) {
        if (got.ErrorCode == kHttpErrTooLarge) {
            if (why) *why = got.ErrorText;
            return 8;
        }
        // A time-out the test did not set itself says which one it was.
        if (got.ErrorCode == kHttpErrTimeout && !got.OwnLimit && why) *why = got.ErrorText;
        // A response that broke off or stalled in its body is a bad page; everything before it is no answer.
        // An FTP or gopher page has no header: its body begins with its first byte.
        const bool answered = ftpLike ? got.InBody : got.StatusCode > 0;
        if (answered && readBody && got.ErrorCode != kHttpErrTimeout && got.ErrorCode != kHttpErrCancelled)
            return 8;
        return 2;
    }
    if (timeoutMs > 0 && elapsed.Ms() > timeoutMs) return 2;
    uint8_t status = 8;
    if (ftpLike) status = 1;
    else if (got.StatusCode == 200) status = 1;
    else if (got.StatusCode == 302 && accept302) status = 1;
    if (readBody && status == 1) body = std::move(got.Body);
    return status;
}

bool WalkPageLinks(const std::string& url, std::string page, std::set<std::string>& visited, bool frames,
                   bool images, uint32_t& crc, const TLinkFetch& fetch) {
    if (visited.count(url)) return true;
    if (page.empty()) {
        // Links the walk must not follow (file:, data: ...) and links beyond its limit are not fetched.
        if (!LinkFetchable(url) || visited.size() > kMaxPageLinks) return true;
        if (!fetch(url, page)) return false;
    }
    // A walked page's links, frames first; Nested: a frame, whose own links are walked in turn.
    struct TLink {
        std::string Url;
        bool Nested;
    };
    struct TLevel {
        std::vector<TLink> Links;
        size_t Next = 0;
    };
    std::vector<TLevel> levels;
    size_t pending = 0;  // links taken and not yet reached, on every level
    // Takes what the walk needs of a fetched page and lets the page go. Only links the walk may still
    // fetch are kept (fetchable, not seen, within the limit with those already waiting), so what waits
    // stays within kMaxPageLinks addresses whatever the pages hold. False when the check's stop or its
    // bound of time came while the page was read: the walk ends there.
    const auto take = [&](const std::string& at, std::string& body, bool walkFrames, bool walkImages) {
        visited.insert(at);
        AddToCrc(body, crc);
        std::vector<TLink> links;
        bool stopped = false;
        if (walkFrames || walkImages) {
            StripHtmlComments(body);
            if (FindNoCase(body, 0, "<html>") != std::string::npos) {
                const size_t room = kMaxPageLinks + 1 - std::min(kMaxPageLinks + 1, visited.size() + pending);
                std::set<std::string> seen;
                const struct {
                    const char* Tag;
                    bool Walk;
                    bool Nested;
                } kinds[] = {{"<frame ", walkFrames, true}, {"<img ", walkImages, false}};
                for (const auto& kind : kinds) {
                    if (!kind.Walk || links.size() >= room) continue;
                    TPageLinkScanner scan(body, kind.Tag, at, &THttpSessionScope::CheckOver);
                    while (links.size() < room) {
                        std::string link = scan.Next();
                        if (link.empty()) break;
                        if (!LinkFetchable(link) || visited.count(link) || !seen.insert(link).second) continue;
                        links.push_back({std::move(link), kind.Nested});
                    }
                    if (scan.Stopped()) {
                        stopped = true;
                        break;
                    }
                }
            }
        }
        std::string().swap(body);
        if (stopped) return false;
        if (links.empty()) return true;
        pending += links.size();
        levels.push_back({std::move(links)});
        return true;
    };
    if (!take(url, page, frames, images)) return false;
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.Next == level.Links.size()) {
            levels.pop_back();
            continue;
        }
        const TLink link = std::move(level.Links[level.Next++]);
        --pending;
        if (visited.count(link.Url) || visited.size() > kMaxPageLinks) continue;
        std::string body;
        if (!fetch(link.Url, body)) return false;
        if (!take(link.Url, body, link.Nested && frames, link.Nested && images)) return false;
    }
    return true;
}

bool CheckPageLinks(const std::string& url, std::string page, std::set<std::string>* visited, bool ignoreCA,
                    int timeoutMs, uint32_t& crc, bool images, bool frames, bool accept302) {
    std::set<std::string> own;
    return WalkPageLinks(url, std::move(page), visited ? *visited : own, frames, images, crc,
                         [&](const std::string& link, std::string& body) {
                             return InetCheckUrl(link, accept302, true, ignoreCA, timeoutMs, body) == 1;
                         });
}

uint8_t UrlCheck(const TURLRec& rec, std::string* why) {
    if (why) why->clear();
    // A flag without a time-out (0) is no time-out of its own.
    const int timeoutMs = rec.UseTimeout && rec.Timeout > 0 ? rec.Timeout : 0;
    // The page with its frames and images has one bound of time and of bytes.
    const THttpSessionScope session(PerStepPageCheckBoundMs(timeoutMs), kHttpCheckByteLimit);
    const bool readBody = rec.CheckCRC || rec.CheckContents || rec.UseFrames || rec.UseImages;
    std::string body, fetchWhy;
    uint8_t status = InetCheckUrl(rec.URL, rec.is302ok, readBody, rec.IgnoreUnknCA, timeoutMs, body, &fetchWhy);
    // A time-out has no reason to tell: No answer is the whole verdict.
    if (why && status == 8) *why = fetchWhy;
    if (status == 1 && rec.CheckContents) {
        bool ok = true;
        if (rec.ContentsMode == 0 || rec.ContentsMode == 1) {
            const int p = SearchTextPos(body, rec.Expression, rec.CaseSensitive, rec.WholeWordsOnly);
            ok = rec.ContentsMode == 0 ? p >= 1 : p < 1;
        } else if (rec.ContentsMode == 2) {
            ok = MatchTextExpression(body, rec.Expression, rec.CaseSensitive, rec.WholeWordsOnly);
        }
        if (!ok) status = 10;
    }
    uint32_t crc = 0;
    if (status == 1 && rec.CheckCRC) crc = CrcOfString(body);
    if ((status == 1 || status == 10) && (rec.UseFrames || rec.UseImages)) {
        CrcInit(crc);
        std::set<std::string> visited;
        if (!CheckPageLinks(rec.URL, std::move(body), &visited, rec.IgnoreUnknCA, timeoutMs, crc, rec.UseImages,
                            rec.UseFrames, rec.is302ok)) {
            status = 10;
            if (why && session.LimitMetCode() == kHttpErrTooLarge) *why = session.LimitMet();
        }
    }
    if (status == 1 && rec.CheckCRC && static_cast<uint64_t>(rec.CRC) != crc) status = 10;
    return status;
}

}  // namespace nv

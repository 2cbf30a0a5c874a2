#include "engine/probes/url_check.h"

#include <algorithm>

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

// The value after "src" in a tag's attribute text: quoted or the first word; false when there is none.
bool SrcValue(const std::string& attributes, std::string& value) {
    const size_t src = LowerAscii(attributes).find("src");
    if (src == std::string::npos) return false;
    size_t i = src + 3;
    while (i < attributes.size() && (attributes[i] == ' ' || attributes[i] == '=')) ++i;
    if (i >= attributes.size()) return false;
    const char quote = attributes[i];
    if (quote == '"' || quote == '\'') {
        const size_t end = attributes.find(quote, i + 1);
        if (end == std::string::npos) return false;
        value = attributes.substr(i + 1, end - i - 1);
        return true;
    }
    value = GetWord(attributes.substr(i), 1);
    return true;
}

// The page's bytes in the walk's CRC register.
void AddToCrc(const std::string& page, uint32_t& crc) { CrcUpdateBuffer(page.data(), page.size(), crc); }

}  // namespace

void StripHtmlComments(std::string& text) {
    // One pass: each comment block is skipped; the first "<!--" without a "-->" after it ends the removal.
    std::string kept;
    kept.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t open = text.find("<!--", from);
        const size_t close = open == std::string::npos ? open : text.find("-->", open + 4);
        if (close == std::string::npos) break;
        kept.append(text, from, open - from);
        from = close + 3;
    }
    kept.append(text, from, std::string::npos);
    std::string out;
    out.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        if (c == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\t' || c == '\r' || c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    text.swap(out);
}

std::string ResolveLinkAt(const std::string& tag, const std::string& text, size_t& pos, const std::string& baseURL) {
    const std::string lowerTag = LowerAscii(tag);
    const auto sameLetter = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b; };
    for (;;) {
        const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), lowerTag.begin(),
                                    lowerTag.end(), sameLetter);
        if (at == text.end()) {
            pos = text.size();
            return {};
        }
        pos = static_cast<size_t>(at - text.begin()) + lowerTag.size();
        const size_t close = text.find('>', pos);
        if (close == std::string::npos) return {};
        std::string value;
        if (!SrcValue(text.substr(pos, close - pos), value)) continue;
        std::string link = CombineUrl(baseURL, value);
        if (!link.empty()) return link;
    }
}

std::string ResolveLink(const std::string& tag, std::string& text, const std::string& baseURL) {
    size_t pos = 0;
    std::string link = ResolveLinkAt(tag, text, pos, baseURL);
    text.erase(0, pos);
    return link;
}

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
    r.TimeoutMs = timeoutMs > 0 ? timeoutMs : kUrlDefaultTimeoutMs;
    r.ReadBody = readBody;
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
        // A response that broke off in its body is a bad page; everything before it is no answer.
        if (!ftpLike && got.StatusCode > 0 && readBody && got.ErrorCode != kHttpErrTimeout &&
            got.ErrorCode != kHttpErrCancelled)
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

bool CheckPageLinks(const std::string& url, std::string page, std::set<std::string>* visited, bool ignoreCA,
                    int timeoutMs, uint32_t& crc, bool images, bool frames, bool accept302) {
    std::set<std::string> own;
    if (!visited) visited = &own;
    if (visited->count(url)) return true;
    if (page.empty()) {
        // Links the walk must not follow (file:, data: ...) and links beyond its limit are not fetched.
        if (!LinkFetchable(url) || visited->size() > kMaxPageLinks) return true;
        if (InetCheckUrl(url, accept302, true, ignoreCA, timeoutMs, page) != 1) return false;
    }
    visited->insert(url);
    AddToCrc(page, crc);
    if (images || frames) StripHtmlComments(page);
    if (LowerAscii(page).find("<html>") == std::string::npos) return true;
    bool result = true;
    if (frames) {
        size_t pos = 0;
        for (std::string link = ResolveLinkAt("<frame ", page, pos, url); result && !link.empty();
             link = ResolveLinkAt("<frame ", page, pos, url)) {
            result = CheckPageLinks(link, {}, visited, ignoreCA, timeoutMs, crc, images, frames, accept302);
        }
    }
    if (images) {
        size_t pos = 0;
        for (std::string link = ResolveLinkAt("<img ", page, pos, url); result && !link.empty();
             link = ResolveLinkAt("<img ", page, pos, url)) {
            result = CheckPageLinks(link, {}, visited, ignoreCA, timeoutMs, crc, false, false, accept302);
        }
    }
    return result;
}

uint8_t UrlCheck(const TURLRec& rec, std::string* why) {
    const THttpSessionScope session;
    const int timeoutMs = rec.UseTimeout ? rec.Timeout : 0;
    const bool readBody = rec.CheckCRC || rec.CheckContents || rec.UseFrames || rec.UseImages;
    std::string body;
    uint8_t status = InetCheckUrl(rec.URL, rec.is302ok, readBody, rec.IgnoreUnknCA, timeoutMs, body, why);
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
        if (!CheckPageLinks(rec.URL, body, &visited, rec.IgnoreUnknCA, timeoutMs, crc, rec.UseImages, rec.UseFrames,
                            rec.is302ok))
            status = 10;
    }
    if (status == 1 && rec.CheckCRC && static_cast<uint64_t>(rec.CRC) != crc) status = 10;
    return status;
}

}  // namespace nv

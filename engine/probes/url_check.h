#pragma once
// The URL test's page check: one URL fetched with the program's own proxy and certificate settings, its
// status judged, its body searched, its frames and images walked and a CRC of everything fetched compared.
// The HTML helpers (comments removed, links resolved) serve the HTTP test's walk too.
#include <cstdint>
#include <set>
#include <string>

namespace nv {

struct TURLRec;

// The most links one walk fetches; the rest of a bigger page is not fetched.
constexpr size_t kMaxPageLinks = 1000;

// The URL test's time-out when it sets none: a stored time-out of 0 means this much too.
constexpr int kUrlDefaultTimeoutMs = 15000;

// Status 1 "Host is alive", 2 "No answer", 4 "Unknown host" (no connection or bad access method) or 8
// "Bad". timeoutMs 0: the time-out's own check is skipped, and the transfer still ends after
// kUrlDefaultTimeoutMs. body receives the page when readBody is set and the page answered. why (when
// given) receives the reason of a failure that has one to tell: a page over the size limit (status 8).
uint8_t InetCheckUrl(const std::string& url, bool accept302, bool readBody, bool ignoreCA, int timeoutMs,
                     std::string& body, std::string* why = nullptr);
// why as for InetCheckUrl, for the test's own page.
uint8_t UrlCheck(const TURLRec& rec, std::string* why = nullptr);
// Walks the frames and images of a page (fetched when page is empty), adding every fetched byte to crc.
// visited may be null. True when every fetched frame and image answered.
bool CheckPageLinks(const std::string& url, std::string page, std::set<std::string>* visited, bool ignoreCA,
                    int timeoutMs, uint32_t& crc, bool images, bool frames, bool accept302);

// Removes "<!--" ... "-->" blocks, then turns tabs and line ends into blanks.
void StripHtmlComments(std::string& text);
// The next link of tag ("<frame " or "<img ") in text as an absolute URL, or empty when there is none;
// text loses everything up to that tag's name, so the next call finds the next link.
std::string ResolveLink(const std::string& tag, std::string& text, const std::string& baseURL);
// The same from a position instead of cutting the text: pos moves past the tag found (to the end when
// there is none), so a walk over a large page stays linear.
std::string ResolveLinkAt(const std::string& tag, const std::string& text, size_t& pos, const std::string& baseURL);
// Whether a walk may fetch a link: http, https and ftp only.
bool LinkFetchable(const std::string& url);

}  // namespace nv

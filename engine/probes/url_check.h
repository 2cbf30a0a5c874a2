#pragma once
// The URL test's page check: one URL fetched with the program's own proxy and certificate settings, its
// status judged, its body searched, its frames and images walked and a CRC of everything fetched compared.
// The walk of frames and images serves the HTTP test too.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "engine/probes/html_links.h"

namespace nv {

struct TURLRec;

// The most links one walk fetches; the rest of a bigger page is not fetched.
constexpr size_t kMaxPageLinks = 1000;

// Status 1 "Host is alive", 2 "No answer", 4 "Unknown host" (no connection or bad access method) or 8
// "Bad". timeoutMs above 0 limits connecting and each wait for data: a response not in within it, or a
// body still coming once it has passed, is No answer; a body that stops coming for that long is a failed
// read, Bad. timeoutMs 0: none of its own; the default time-outs of the transfer hold (kDefaultConnectMs to
// connect, kDefaultSilenceMs without data, kDefaultHttpTimeoutMs in all). body receives the page when
// readBody is set and the page answered. why (when given) receives the reason of a failure that has one
// to tell: a page over the size limit (status 8), a default time-out or the check's bound (status 2);
// the test's own time-out passing has none.
uint8_t InetCheckUrl(const std::string& url, bool accept302, bool readBody, bool ignoreCA, int timeoutMs,
                     std::string& body, std::string* why = nullptr);
// why (when given) receives the reason the test's reply tells: its page over the size limit (status 8),
// its frames and images over the check's bound of bytes (status 10). A time-out, its own, a default or
// the check's bound, has none: it ends No answer, or Bad contents for a walk.
uint8_t UrlCheck(const TURLRec& rec, std::string* why = nullptr);
// Walks the frames and images of a page (fetched when page is empty), adding every fetched byte to crc.
// visited may be null. True when every fetched frame and image answered.
bool CheckPageLinks(const std::string& url, std::string page, std::set<std::string>* visited, bool ignoreCA,
                    int timeoutMs, uint32_t& crc, bool images, bool frames, bool accept302);

// The walk both page checks make. fetch(url, page) fetches one link: false when it did not answer. From
// url (page fetched when empty): every byte into crc; with frames or images, the comments removed and,
// when the page holds "<html>", its frame links walked the same way one after another, then its image
// links fetched. Each page is let go once its links are taken, so the walk holds one page at a time;
// a link already visited is not fetched again, and past kMaxPageLinks fetched none is. Stops at the first
// link that did not answer (false), and when the stop or the bound of time of the check running on this
// thread (THttpSessionScope) comes while a page is read (false).
using TLinkFetch = std::function<bool(const std::string& url, std::string& page)>;
bool WalkPageLinks(const std::string& url, std::string page, std::set<std::string>& visited, bool frames,
                   bool images, uint32_t& crc, const TLinkFetch& fetch);

// Whether a walk may fetch a link: http, https and ftp only.
bool LinkFetchable(const std::string& url);

}  // namespace nv

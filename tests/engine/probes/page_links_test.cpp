// The HTML helpers of the page checks and the URL rules under them: comment removal, link resolution
// against the page's address, the proxy-bypass patterns and which links a walk may fetch.
#include <gtest/gtest.h>
#include <malloc.h>

#include <map>
#include <set>

#include "engine/net/http_transfer.h"
#include "engine/probes/url_check.h"

using namespace nv;

TEST(StripHtmlComments, RemovesBlocksAndFoldsLineEnds) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<!-- x -->b", "ab"},
        {"<!--1--><!--2-->x<!--3-->", "x"},
        {"a<!-- <img src=x.gif> -->b<img src=y.gif>", "ab<img src=y.gif>"},
        {"a<!-- open only", "a<!-- open only"},         // no end: the rest stays
        {"a-->b<!--c", "a-->b<!--c"},                    // an end before the start does not count
        {"<!-- a --> <!-- b", " <!-- b"},                // stops at the first start without an end
        {"l1\r\nl2\nl3\rl4\tl5", "l1 l2 l3 l4 l5"},     // CR LF is one blank
        {"<!---->x", "x"},
        {"<!-->x-->y", "y"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        StripHtmlComments(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(ResolveLink, TableOfTagsAgainstTheBase) {
    const std::string base = "http://127.0.0.1:8080/dir/page.html";
    struct Case {
        const char* tag;
        const char* page;
        std::vector<std::string> links;
    } cases[] = {
        {"<img ", "<img src=pic.gif>", {"http://127.0.0.1:8080/dir/pic.gif"}},
        {"<img ", "<IMG SRC=\"/abs.png\" alt=x>", {"http://127.0.0.1:8080/abs.png"}},
        {"<img ", "<img alt='a b' src = 'sp ace.gif'>", {"http://127.0.0.1:8080/dir/sp%20ace.gif"}},
        {"<img ", "<img src=../up.gif><img src=http://other/x.gif>",
         {"http://127.0.0.1:8080/up.gif", "http://other/x.gif"}},
        {"<img ", "<img alt=nothing><img src=b.gif>", {"http://127.0.0.1:8080/dir/b.gif"}},  // no src: next tag
        {"<img ", "<img src=\"unterminated>", {}},
        {"<img ", "<img src=a.gif", {}},                                  // no '>': no link
        {"<img ", "<img src=>", {}},                                      // nothing after src
        {"<frame ", "<frameset><frame src=f1.html><frame src='f2.html'></frameset>",
         {"http://127.0.0.1:8080/dir/f1.html", "http://127.0.0.1:8080/dir/f2.html"}},
        {"<frame ", "<iframe src=x.html>", {}},
        {"<img ", "<img src=//cdn.example/x.gif>", {"http://cdn.example/x.gif"}},
    };
    for (const auto& c : cases) {
        std::string rest = c.page;
        std::vector<std::string> got;
        for (std::string link = ResolveLink(c.tag, rest, base); !link.empty(); link = ResolveLink(c.tag, rest, base))
            got.push_back(link);
        EXPECT_EQ(got, c.links) << c.page;
    }
}

TEST(ProxyBypass, PatternsOfTheList) {
    const std::vector<std::string> list = {"*.internal.example; 10.0.0.?", "<local>", "Exact.Host"};
    struct Case {
        const char* host;
        bool bypass;
    } cases[] = {
        {"a.internal.example", true}, {"internal.example", false}, {"10.0.0.7", true}, {"10.0.0.17", false},
        {"intranet", true},           {"exact.host", true},         {"exact.host.org", false},
        {"www.example.org", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HostBypassesProxy(c.host, list), c.bypass) << c.host;
    EXPECT_FALSE(HostBypassesProxy("intranet", {}));
}

TEST(PageLinks, OnlyWebAndFtpLinksAreFetched) {
    EXPECT_TRUE(LinkFetchable("http://a/x"));
    EXPECT_TRUE(LinkFetchable("HTTPS://a/x"));
    EXPECT_TRUE(LinkFetchable("ftp://a/x"));
    EXPECT_FALSE(LinkFetchable("file:///etc/passwd"));
    EXPECT_FALSE(LinkFetchable("gopher://a/x"));
    EXPECT_FALSE(LinkFetchable("data:image/gif;base64,AAAA"));
    EXPECT_EQ(CombineUrl("http://a/b/c.html", "file:///etc/passwd"), "file:///etc/passwd");
    EXPECT_EQ(CombineUrl("http://a/b/c.html", "?q=1"), "http://a/b/c.html?q=1");
    EXPECT_EQ(CombineUrl("http://a/b/c.html", std::string(3000, 'x')), "");  // longer than a URL may be
}

// A walk over a page whose links may not be fetched ends without any transfer and answers true.
TEST(PageLinks, WalkSkipsForbiddenLinksWithoutFetching) {
    uint32_t crc = 0xFFFFFFFFu;
    const std::string page =
        "<html><img src=file:///etc/passwd><frame src=\"data:text/html,x\"><img src=gopher://x/y></html>";
    std::set<std::string> visited;
    EXPECT_TRUE(CheckPageLinks("http://127.0.0.1:1/p.html", page, &visited, false, 1000, crc, true, true, false));
    EXPECT_EQ(visited.size(), 1u);
}

namespace {

// A site in memory for the walk: each address's page, and the addresses in the order they were fetched.
struct MemorySite {
    std::map<std::string, std::string> pages;
    std::vector<std::string> fetched;
    TLinkFetch Fetch() {
        return [this](const std::string& url, std::string& page) {
            fetched.push_back(url);
            const auto it = pages.find(url);
            if (it == pages.end()) return false;
            page = it->second;
            return true;
        };
    }
};

// The heap in use now: the main arena and the blocks mapped on their own (large pages).
size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

// The order of the walk: a frame's own frames and images before the next frame, a page's images after
// all its frames; a page met twice is fetched once; an image's page is not walked; the first link that
// does not answer ends the walk.
TEST(PageWalk, FramesDepthFirstThenImagesEachOnce) {
    const std::string h = "http://site/";
    struct Case {
        const char* what;
        std::map<std::string, std::string> pages;
        bool frames, images;
        bool result;
        std::vector<std::string> fetched;
    } cases[] = {
        {"nested frames and images",
         {{h + "a", "<html><frame src=c><img src=i2></html>"},
          {h + "b", "<html><img src=i1><img src=i3></html>"},
          {h + "c", "<html><img src=i4></html>"},
          {h + "i1", "GIF"}, {h + "i2", "GIF"}, {h + "i3", "GIF"}, {h + "i4", "<html><img src=never></html>"}},
         true, true, true,
         {h + "a", h + "c", h + "i4", h + "i2", h + "b", h + "i1", h + "i3"}},
        {"frames only", {{h + "a", "<html><frame src=c><img src=i2></html>"}, {h + "b", "x"}, {h + "c", "y"}},
         true, false, true, {h + "a", h + "c", h + "b"}},
        {"a frame that does not answer ends the walk",
         {{h + "a", "<html><frame src=missing><img src=i2></html>"}, {h + "b", "x"}, {h + "i2", "GIF"}},
         true, true, false, {h + "a", h + "missing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySite site;
        site.pages = c.pages;
        std::set<std::string> visited;
        uint32_t crc = 0;
        const std::string index = "<html><frame src=a><frame src=b><frame src=index><img src=i1></html>";
        EXPECT_EQ(WalkPageLinks(h + "index", index, visited, c.frames, c.images, crc, site.Fetch()), c.result);
        EXPECT_EQ(site.fetched, c.fetched);
    }
}

// A chain of large frame pages: the walk holds one page at a time, not every page of the chain above the
// one it fetches. 30 pages of 2 MB would hold 60 MB and more with each page kept.
TEST(PageWalk, AChainOfLargeFramesIsWalkedOnePageAtATime) {
    constexpr int kPages = 30;
    constexpr size_t kPageBytes = size_t(2) << 20;
    const size_t before = HeapInUse();
    size_t largest = 0;
    int fetches = 0;
    const auto page = [&](int n) {
        std::string p = "<html><frame src=/chain/" + std::to_string(n + 1) + ">";
        p.resize(kPageBytes, 'x');
        return p;
    };
    std::set<std::string> visited;
    uint32_t crc = 0;
    const bool ok = WalkPageLinks("http://site/chain/0", page(0), visited, true, true, crc,
                                  [&](const std::string& url, std::string& body) {
                                      largest = std::max(largest, HeapInUse());
                                      const int n = std::stoi(url.substr(url.rfind('/') + 1));
                                      if (n >= kPages) return false;
                                      ++fetches;
                                      body = page(n);
                                      return true;
                                  });
    EXPECT_FALSE(ok);  // the chain's last link does not answer
    EXPECT_EQ(fetches, kPages - 1);
    const size_t grew = largest > before ? largest - before : 0;
    RecordProperty("largest_heap_growth_mb", static_cast<int>(grew >> 20));
    EXPECT_LT(grew, 4 * kPageBytes) << "the walk held the pages above the one it fetched";
}

// However many links the pages hold, the walk fetches at most its limit and keeps at most that many
// addresses waiting: a page of 1000 frames, each with 1000 images of its own.
TEST(PageWalk, FetchesAndWaitingLinksStayWithinTheLimit) {
    std::string index = "<html>";
    for (int i = 0; i < 1000; ++i) index += "<frame src=f" + std::to_string(i) + "/>";
    std::string framePage = "<html>";
    for (int j = 0; j < 1000; ++j) framePage += "<img src=img" + std::to_string(j) + ">";
    std::set<std::string> fetched;
    int fetches = 0;
    std::set<std::string> visited;
    uint32_t crc = 0;
    EXPECT_TRUE(WalkPageLinks("http://site/index", index, visited, true, true, crc,
                              [&](const std::string& url, std::string& body) {
                                  ++fetches;
                                  fetched.insert(url);
                                  // Each frame page sits in a folder of its own, so its images are its own.
                                  // The frames fill the limit: none of their images is fetched.
                                  body = url.find("/img") == std::string::npos ? framePage : "GIF";
                                  return true;
                              }));
    EXPECT_EQ(fetches, static_cast<int>(kMaxPageLinks));
    EXPECT_EQ(fetched.size(), kMaxPageLinks);
    EXPECT_EQ(visited.size(), kMaxPageLinks + 1);
}

// The HTML helpers of the page checks and the URL rules under them: comment removal, link resolution
// against the page's address, the proxy-bypass patterns and which links a walk may fetch.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/net/http_transfer.h"
#include "engine/probes/url_check.h"
#include "tests/support/comment_strip_oracle.h"
#include "tests/support/link_scan_oracle.h"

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
        // A removal that joins the text around it into a new "<!--" removes that one too, with its "-->".
        {"<<!-- a -->!-- <img src=y.gif> --><img src=x.gif>", "<img src=x.gif>"},
        {"<!<!-- a -->-- b -->c", "c"},
        {"<!-<!-- a -->- b -->c", "c"},
        {"<<<!--1-->!--2-->!--3-->d", "d"},                     // joins one after another
        {"a<<!--1-->!--b", "a<!--b"},                          // the joined one has no end: it stays
        {"<<!--1-->!-->x-->y", "y"},                           // its end is looked for after it
        {"<<!--1--><!--2-->!--3-->z", "z"},
        {"<!--1-->!--2-->", "!--2-->"},                        // nothing kept before it: no join
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        StripHtmlComments(text);
        EXPECT_EQ(text, c.out) << c.in;
        EXPECT_EQ(nvtest::OracleStripComments(c.in), c.out) << c.in;
    }
}

// Random texts over the characters the rule reacts to, '<', '!', '-', '>' and 'a': the one pass over the
// page gives what the rule done word for word (the oracle) gives. Half of them are drawn letter by letter,
// half from pieces of the comment marks, which reach the joins far more often.
TEST(StripHtmlComments, SameAsTheRuleDoneWordForWord) {
    const char* pieces[] = {"<", "!", "-", ">", "a", "<!", "<!-", "<!--", "!-", "!--", "--", "-->", "->", "a"};
    std::mt19937 random(20260118);
    std::uniform_int_distribution<size_t> letter(0, 4);  // the first five pieces: one letter each
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    int joins = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += pieces[n % 2 ? piece(random) : letter(random)];
        std::string got = text;
        StripHtmlComments(got);
        const std::string want = nvtest::OracleStripComments(text);
        ASSERT_EQ(got, want) << "text: " << text;
        // The texts reach the join: the former single pass (each block skipped, never looking back) differs.
        std::string single;
        size_t from = 0;
        for (;;) {
            const size_t open = text.find("<!--", from);
            const size_t close = open == std::string::npos ? open : text.find("-->", open + 4);
            if (close == std::string::npos) break;
            single += text.substr(from, open - from);
            from = close + 3;
        }
        joins += single + text.substr(from) != want;
    }
    EXPECT_GT(joins, 100);
}

TEST(PageLinkScanner, TableOfTagsAgainstTheBase) {
    const std::string base = "http://127.0.0.1:8080/dir/page.html";
    const std::string many = [] {
        std::string p;
        for (int i = 0; i < 50; ++i) p += "<frame ";
        return p;
    }();
    struct Case {
        const char* tag;
        std::string page;
        std::vector<std::string> links;
    } cases[] = {
        {"<img ", "<img src=pic.gif>", {"http://127.0.0.1:8080/dir/pic.gif"}},
        {"<img ", "<IMG SRC=\"/abs.png\" alt=x>", {"http://127.0.0.1:8080/abs.png"}},
        {"<img ", "<img alt='a b' src = 'sp ace.gif'>", {"http://127.0.0.1:8080/dir/sp%20ace.gif"}},
        {"<img ", "<img src=../up.gif><img src=http://other/x.gif>",
         {"http://127.0.0.1:8080/up.gif", "http://other/x.gif"}},
        {"<img ", "<img alt=nothing><img src=b.gif>", {"http://127.0.0.1:8080/dir/b.gif"}},  // no src: next tag
        {"<img ", "<img src=\"unterminated>", {}},
        {"<img ", "<img src=\"a>\" src=b>", {}},                         // the quote must close before ">"
        {"<img ", "<img src=a.gif", {}},                                  // no '>': no link
        {"<img ", "<img src=>", {}},                                      // nothing after src
        {"<img ", "<img src=a.gif><img src=b.gif", {"http://127.0.0.1:8080/dir/a.gif"}},  // the last has no '>'
        {"<img ", "<img src=a\tb.gif c>", {"http://127.0.0.1:8080/dir/a"}},  // a tab ends the word
        {"<frame ", "<frameset><frame src=f1.html><frame src='f2.html'></frameset>",
         {"http://127.0.0.1:8080/dir/f1.html", "http://127.0.0.1:8080/dir/f2.html"}},
        {"<frame ", "<iframe src=x.html>", {}},
        {"<img ", "<img src=//cdn.example/x.gif>", {"http://cdn.example/x.gif"}},
        // Many tags before one "src" and one ">": one link, however many tags share it.
        {"<frame ", many + "src=one.html>" + many + "src=two.html>",
         {"http://127.0.0.1:8080/dir/one.html", "http://127.0.0.1:8080/dir/two.html"}},
        // Each of these tags has its own "src"; the value is the next tag's name, the same link each time.
        {"<frame ", "<html><frame src <frame src <frame src >", {"http://127.0.0.1:8080/dir/<frame"}},
        // The same link apart is given each time; the walk keeps the first.
        {"<img ", "<img src=a><img src=b><img src=a>",
         {"http://127.0.0.1:8080/dir/a", "http://127.0.0.1:8080/dir/b", "http://127.0.0.1:8080/dir/a"}},
        // A "src" past the ">" is another tag's, and a tag without one gives none.
        {"<img ", "<img alt=x><p src=no.gif><img src=yes.gif>", {"http://127.0.0.1:8080/dir/yes.gif"}},
    };
    for (const auto& c : cases) {
        TPageLinkScanner scan(c.page, c.tag, base);
        std::vector<std::string> got;
        for (std::string link = scan.Next(); !link.empty(); link = scan.Next()) got.push_back(link);
        EXPECT_EQ(got, c.links) << c.page;
        EXPECT_EQ(got, nvtest::WithoutRepeats(nvtest::OracleLinks(c.page, c.tag, base))) << c.page;
        EXPECT_FALSE(scan.Stopped());
    }
}

// Random pages made of the pieces the scan reacts to: the one-pass scanner gives the links the former
// scan (the oracle, which takes the square of the page) gave, in the same order, only without a link
// repeated right after itself, which the walk skips anyway.
TEST(PageLinkScanner, SameLinksInTheSameOrderAsTheFormerScan) {
    const char* pieces[] = {"<frame ", "<FRAME ", "<img ", "<iMg ", "<frameset>", "src", "SRC", "Src", "=", " ",
                            "  ", "\t", "\"", "'", ">", "<", "a.gif", "b", "../up/", "//other.host/x",
                            "http://h/p", "mailto:x", "?q=1", "#f", "<html>", "sr", "c", "<!--", "-->", "\n",
                            "\r\n", "%41", "\xc3\xa9", "<frame src ", "<img src="};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 120);
    const std::string base = "http://127.0.0.1:8080/dir/page.html";
    size_t linksSeen = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string page;
        for (int i = length(random); i > 0; --i) page += pieces[piece(random)];
        if (n % 2) StripHtmlComments(page);
        for (const char* tag : {"<frame ", "<img "}) {
            TPageLinkScanner scan(page, tag, base);
            std::vector<std::string> got;
            for (std::string link = scan.Next(); !link.empty(); link = scan.Next()) got.push_back(link);
            const std::vector<std::string> want = nvtest::WithoutRepeats(nvtest::OracleLinks(page, tag, base));
            ASSERT_EQ(got, want) << "page: " << page << " tag: " << tag;
            linksSeen += got.size();
        }
    }
    // The pages are not all empty of links: the comparison saw many.
    EXPECT_GT(linksSeen, 3000u);
}

// A walk reads a page's links under the check running on its thread: the check's stop, or its bound of
// time passing, ends the scan of a page of tags where it is, before any link is fetched, and the bound
// says so as a transfer would.
TEST(PageWalk, TheChecksStopOrBoundEndsTheScanOfAPage) {
    // Each tag's value is the next tag's name: one link for the whole page.
    std::string page = "<html>";
    for (int i = 0; i < 100000; ++i) page += "<frame src ";
    page += ">";
    int fetches = 0;
    const TLinkFetch fetch = [&](const std::string&, std::string& body) {
        ++fetches;
        body = "x";
        return true;
    };
    {
        int asked = 0;
        const THttpSessionScope session([&] { return ++asked > 3; });  // a stop while the page is read
        std::set<std::string> visited;
        uint32_t crc = 0;
        EXPECT_FALSE(WalkPageLinks("http://site/index", page, visited, true, true, crc, fetch));
        EXPECT_EQ(fetches, 0);
        EXPECT_EQ(asked, 4);
    }
    {
        const THttpSessionScope check(1, kHttpCheckByteLimit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::set<std::string> visited;
        uint32_t crc = 0;
        EXPECT_FALSE(WalkPageLinks("http://site/index", page, visited, true, true, crc, fetch));
        EXPECT_EQ(fetches, 0);
        EXPECT_EQ(check.LimitMet(), "Not complete within 1 s");
        EXPECT_EQ(check.LimitMetCode(), kHttpErrTimeout);
    }
    // Without a check the same page is read to its end and its one link fetched.
    std::set<std::string> visited;
    uint32_t crc = 0;
    EXPECT_TRUE(WalkPageLinks("http://site/index", page, visited, true, true, crc, fetch));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(visited.count("http://site/<frame"), 1u);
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

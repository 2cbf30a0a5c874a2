// The HTML helpers of the page checks and the URL rules under them: comment removal, link resolution
// against the page's address, the proxy-bypass patterns and which links a walk may fetch.
#include <gtest/gtest.h>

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

// The URL test (method 2) and the HTTP test (method 36) against real servers on loopback: nginx over http
// and https with certificates made at test time, tinyproxy with basic authorization, pyftpdlib for ftp.
// Verdicts stand beside check_curl and check_http on the same pages; what the requests looked like is
// read from nginx's access log; CRCs come from python3's zlib.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/lists/global_lists.h"
#include "core/lists/proxy_list.h"
#include "core/model/test_classes.h"
#include "core/settings/settings.h"
#include "core/settings/settings_helpers.h"
#include "engine/net/http_transfer.h"
#include "engine/probes/http_check.h"
#include "engine/probes/url_check.h"
#include "tests/support/child_process.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/private_loopback.h"
#include "tests/support/run_tool.h"
#include "tests/support/web_servers.h"

using namespace nv;
using namespace nvtest;

namespace {

const std::string kPage = "<html><body>Hello Norvane world</body></html>\n";
const std::string kFrames =
    "<html><frameset><frame src=left.html><frame src=\"frames.html\"><frame src='left.html'></frameset></html>";
const std::string kLeft =
    "<HTML>\r\n<body><img\tsrc=pic.gif>\r\n<!-- <img src=hidden.gif> -->\n<img src=\"pic.gif\"></body></html>";
const std::string kPic = std::string("GIF89a\x01\x00\x01\x00\x00\xff\x00,", 14) + std::string(300, '\x07');

// The site every test uses: one http server and four https servers with their certificates.
class Site {
public:
    Site() {
        http = web.NewPort();
        good = web.NewPort();
        expired = web.NewPort();
        wrongName = web.NewPort();
        selfSigned = web.NewPort();
        web.WriteFile("page.html", kPage);
        web.WriteFile("frames.html", kFrames);
        web.WriteFile("left.html", kLeft);
        web.WriteFile("pic.gif", kPic);
        web.WriteFile("hidden.gif", kPic);
        web.WriteFile("broken.html", "<html><img src=missing.gif></html>");
        web.WriteFile("nohtml.txt", "<img src=missing.gif>");
        web.WriteFile("secret/page.html", kPage);
        web.WriteFile("big.html", "<html>" + std::string(3000000, 'b') + "END</html>");
        RunTool("htpasswd -cb " + web.Prefix() + "/htpasswd user 'pass word' 2>/dev/null");
        RunTool("chmod 644 " + web.Prefix() + "/htpasswd");
        const auto& c = Certificates();
        std::string servers = "server { listen 127.0.0.1:" + std::to_string(http) + ";\n" + Locations() + "}\n";
        const auto tls = [&](int port, const std::string& cert) {
            servers += "server { listen 127.0.0.1:" + std::to_string(port) + " ssl; ssl_certificate " + cert +
                       "; ssl_certificate_key " + c.Key + ";\n" + Locations() + "}\n";
        };
        tls(good, c.Good);
        tls(expired, c.Expired);
        tls(wrongName, c.WrongName);
        tls(selfSigned, c.SelfSigned);
        web.Start(servers);
        SetHttpCaFile(c.CaFile);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http) + path; }
    std::string Tls(int port, const std::string& path) const {
        return "https://localhost:" + std::to_string(port) + path;
    }

    NginxServer web;
    int http = 0, good = 0, expired = 0, wrongName = 0, selfSigned = 0;

private:
    std::string Locations() const {
        return "  location = /redirect { return 302 /page.html; }\n"
               "  location = /loop { return 302 /loop; }\n"
               "  location = /cookie { add_header Set-Cookie 'sid=abc; Path=/'; return 302 /page.html?after-cookie; }\n"
               "  location = /cookie2 { add_header Set-Cookie 'two=2'; return 302 /cookie; }\n"
               "  location = /away { return 302 http://localhost:$server_port/page.html?away; }\n"
               "  location = /tofile { return 302 file:///etc/passwd; }\n"
               "  location = /post { return 200 'posted'; }\n"
               "  location /many/ { return 200 'i'; }\n"
               "  location = /hdr { add_header X-Answer 'fortytwo'; return 200 'header page'; }\n"
               "  location /secret/ { auth_basic 'norvane'; auth_basic_user_file " +
               web.Prefix() + "/htpasswd; }\n";
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

void UseSettings(const std::function<void(TSettings&)>& change) {
    TSettings s;
    // A CI machine may have no default route: only the test that checks it asks for a connection.
    s.Norvan.CheckInternetConnection = false;
    s.Norvan.AccessMethod = 1;
    change(s);
    PublishSettings(s);
}

TURLRec UrlRec(const std::string& url) {
    TURLRec r;
    r.URL = url;
    return r;
}

THTTPRec HttpRec(const std::string& url) {
    THTTPRec r;
    r.URL = url;
    r.Request = 1;
    r.ProxyId = -1;
    r.Agent = "NorvaneTest/1.0";
    r.Timeout = 10000;
    return r;
}

uint8_t RunHttp(THTTPRec rec, std::string* error = nullptr, int* code = nullptr, const TProxyRec* proxy = nullptr) {
    std::string e;
    int c = 0;
    const uint8_t status = HttpCheckPage(rec, &FetchUrlRoutine, const_cast<TProxyRec*>(proxy), nullptr, e, &c);
    if (error) *error = e;
    if (code) *code = c;
    return status;
}

int Plugin(const std::string& name, std::vector<std::string> args) {
    const std::string path = PluginPath(name);
    if (path.empty()) return -1;
    args.insert(args.begin(), path);
    return RunProgram(args).ExitCode;
}

// The register form our CRCs are kept in: zlib's CRC-32 with the final inversion undone.
int64_t PythonCrc(const std::string& bytes) {
    return std::stoll(RunPython("import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()) ^ 0xFFFFFFFF)", {},
                                bytes));
}

class PageChecks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed";
        UseSettings([](TSettings&) {});
    }
    Site& site = TheSite();
};

}  // namespace

// Our verdicts beside check_curl's and check_http's on the same pages. Where the design differs from the
// plugins the row says so: a 302 is bad for us unless is302ok; an unresolvable host is "no answer" for the
// URL test (4 for the HTTP test, below).
TEST_F(PageChecks, UrlVerdictsBesidePlugins) {
    struct Case {
        const char* what;
        std::string path;
        std::function<void(TURLRec&)> set;
        std::vector<std::string> args;  // for both plugins, after host and port
        uint8_t status;
        int pluginExit;
    } cases[] = {
        {"page answers", "/page.html", {}, {"-u", "/page.html", "-e", "200"}, 1, 0},
        {"missing page", "/nope.html", {}, {"-u", "/nope.html", "-e", "200"}, 8, 2},
        {"302 is bad without is302ok", "/redirect", {}, {"-u", "/redirect", "-e", "200"}, 8, 2},
        {"302 with is302ok", "/redirect", [](TURLRec& r) { r.is302ok = true; },
         {"-u", "/redirect", "-e", "200,302"}, 1, 0},
        {"text present", "/page.html",
         [](TURLRec& r) { r.CheckContents = true; r.Expression = "Norvane"; r.CaseSensitive = true; },
         {"-u", "/page.html", "-s", "Norvane"}, 1, 0},
        {"text absent", "/page.html",
         [](TURLRec& r) { r.CheckContents = true; r.Expression = "Missing"; },
         {"-u", "/page.html", "-s", "Missing"}, 10, 2},
        {"must not contain, present", "/page.html",
         [](TURLRec& r) { r.CheckContents = true; r.ContentsMode = 1; r.Expression = "Hello"; },
         {"-u", "/page.html", "-r", "Hello", "--invert-regex"}, 10, 2},
        {"must not contain, absent", "/page.html",
         [](TURLRec& r) { r.CheckContents = true; r.ContentsMode = 1; r.Expression = "Goodbye"; },
         {"-u", "/page.html", "-r", "Goodbye", "--invert-regex"}, 1, 0},
        {"text-match expression", "/page.html",
         [](TURLRec& r) { r.CheckContents = true; r.ContentsMode = 2; r.Expression = "'Hello' and 'world'"; },
         {"-u", "/page.html", "-r", "Hello.*world"}, 1, 0},
        {"401 without credentials", "/secret/page.html", {}, {"-u", "/secret/page.html", "-e", "200"}, 8, 2},
        {"text beyond 3 MB is read to the end", "/big.html",
         [](TURLRec& r) { r.CheckContents = true; r.Expression = "END"; },
         {"-u", "/big.html", "-s", "END"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TURLRec rec = UrlRec(site.Url(c.path));
        if (c.set) c.set(rec);
        EXPECT_EQ(UrlCheck(rec), c.status);
        for (const char* plugin : {"check_curl", "check_http"}) {
            std::vector<std::string> args = {"-I", "127.0.0.1", "-p", std::to_string(site.http)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const int exit = Plugin(plugin, args);
            if (exit >= 0) {
                EXPECT_EQ(exit, c.pluginExit) << plugin;
            }
        }
    }
    // Nothing listens: no answer for us, critical for the plugins.
    const int closed = ClosedTcpPort();
    EXPECT_EQ(UrlCheck(UrlRec("http://127.0.0.1:" + std::to_string(closed) + "/")), 2);
    const int exit = Plugin("check_curl", {"-I", "127.0.0.1", "-p", std::to_string(closed)});
    if (exit >= 0) {
        EXPECT_EQ(exit, 2);
    }
    // A name that does not resolve: no answer for the URL test.
    EXPECT_EQ(UrlCheck(UrlRec("http://no-such-host.invalid/")), 2);
}

TEST_F(PageChecks, HttpVerdictsBesidePlugins) {
    struct Case {
        const char* what;
        std::string path;
        std::function<void(THTTPRec&)> set;
        std::vector<std::string> args;
        uint8_t status;
        int pluginExit;
    } cases[] = {
        {"GET", "/page.html", {}, {"-u", "/page.html"}, 1, 0},
        {"HEAD", "/page.html", [](THTTPRec& r) { r.Request = 0; }, {"-u", "/page.html", "-j", "HEAD"}, 1, 0},
        {"POST", "/post", [](THTTPRec& r) { r.Request = 2; r.PostData = "a=1&b=2"; },
         {"-u", "/post", "-P", "a=1&b=2"}, 1, 0},
        {"404", "/nope.html", {}, {"-u", "/nope.html", "-e", "200"}, 8, 2},
        {"401 without credentials", "/secret/page.html", {}, {"-u", "/secret/page.html", "-e", "200"}, 8, 2},
        {"401 with credentials", "/secret/page.html",
         [](THTTPRec& r) { r.AuthMethod = 1; r.Username = "user"; r.Password = "pass word"; },
         {"-u", "/secret/page.html", "-a", "user:pass word"}, 1, 0},
        {"redirect not followed", "/redirect", {}, {"-u", "/redirect", "-e", "200"}, 8, 2},
        {"redirect followed", "/redirect", [](THTTPRec& r) { r.Redirect = true; },
         {"-u", "/redirect", "-f", "follow", "-s", "Norvane"}, 1, 0},
        {"header check", "/hdr",
         [](THTTPRec& r) { r.CheckHeader = true; r.HExpression = "fortytwo"; },
         {"-u", "/hdr", "-d", "X-Answer: fortytwo"}, 1, 0},
        {"header check fails", "/hdr",
         [](THTTPRec& r) { r.CheckHeader = true; r.HExpression = "fortythree"; },
         {"-u", "/hdr", "-d", "X-Answer: fortythree"}, 10, 2},
        {"content must not contain", "/page.html",
         [](THTTPRec& r) { r.CheckContents = true; r.ContentsMode = 1; r.CExpression = "Hello"; },
         {"-u", "/page.html", "-r", "Hello", "--invert-regex"}, 10, 2},
        {"extra header", "/page.html", [](THTTPRec& r) { r.OtherHeaders = "X-Norvane: verdict"; },
         {"-u", "/page.html", "-k", "X-Norvane: verdict"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THTTPRec rec = HttpRec(site.Url(c.path));
        if (c.set) c.set(rec);
        EXPECT_EQ(RunHttp(rec), c.status);
        for (const char* plugin : {"check_curl", "check_http"}) {
            std::vector<std::string> args = {"-I", "127.0.0.1", "-p", std::to_string(site.http)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const int exit = Plugin(plugin, args);
            if (exit >= 0) {
                EXPECT_EQ(exit, c.pluginExit) << plugin;
            }
        }
    }
}

// The edge cases of the two checks as one table (HTTP failures, errors and their texts).
TEST_F(PageChecks, HttpErrorsAndTexts) {
    struct Case {
        const char* what;
        std::string url;
        std::function<void(THTTPRec&)> set;
        uint8_t status;
        int code;
        std::string error;
    } cases[] = {
        {"404 gives its reason phrase", site.Url("/nope.html"), {}, 8, 404, "Not Found"},
        {"name not resolved", "http://no-such-host.invalid/", {}, 4, kHttpErrResolve, ""},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(ClosedTcpPort()) + "/", {}, 2, kHttpErrConnect, ""},
        {"endless redirects end as bad", site.Url("/loop"), [](THTTPRec& r) { r.Redirect = true; }, 8, 999,
         "Too many redirects"},
        {"no redirect to a file", site.Url("/tofile"), [](THTTPRec& r) { r.Redirect = true; }, 3, kHttpErrOther, ""},
        {"bad link in the walk", site.Url("/broken.html"), [](THTTPRec& r) { r.UseImages = true; }, 10, 0,
         "Page " + site.Url("/broken.html") + " contains invalid link"},
        {"no <html>: no walk", site.Url("/nohtml.txt"), [](THTTPRec& r) { r.UseImages = true; }, 1, 0, ""},
        {"frames and images answer", site.Url("/frames.html"),
         [](THTTPRec& r) { r.UseImages = true; r.UseFrames = true; }, 1, 0, ""},
        {"time limit exceeded", site.Url("/page.html"), [](THTTPRec& r) { r.UseCheckTime = true; r.CheckTime = -1; },
         8, 0, ""},
        {"bad certificate: the HTTP test is strict", site.Tls(site.selfSigned, "/page.html"), {}, 2,
         kHttpErrTransfer, ""},
        {"good certificate", site.Tls(site.good, "/page.html"), {}, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THTTPRec rec = HttpRec(c.url);
        if (c.set) c.set(rec);
        std::string error;
        int code = 0;
        EXPECT_EQ(RunHttp(rec, &error, &code), c.status);
        EXPECT_EQ(code, c.code);
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(PageChecks, UrlWalkCases) {
    struct Case {
        const char* what;
        std::string path;
        bool frames, images;
        uint8_t status;
    } cases[] = {
        {"frames and their images", "/frames.html", true, true, 1},
        {"a missing image", "/broken.html", false, true, 10},
        {"no <html>: nothing walked", "/nohtml.txt", true, true, 1},
        {"images only: frames not fetched", "/frames.html", false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TURLRec rec = UrlRec(site.Url(c.path));
        rec.UseFrames = c.frames;
        rec.UseImages = c.images;
        EXPECT_EQ(UrlCheck(rec), c.status);
    }
}

// A page with more links than a walk fetches: the first 1000 are fetched, the rest are not.
TEST_F(PageChecks, WalkStopsFetchingAfterItsLimit) {
    std::string page = "<html>";
    for (int i = 0; i < 1100; ++i) page += "<img src=many/" + std::to_string(i) + ".gif>";
    site.web.WriteFile("many.html", page + "</html>");
    THTTPRec rec = HttpRec(site.Url("/many.html"));
    rec.UseImages = true;
    EXPECT_EQ(RunHttp(rec), 1);
    EXPECT_EQ(site.web.CountLog({"GET ", " /many/"}, static_cast<int>(kMaxPageLinks)), static_cast<int>(kMaxPageLinks));
    EXPECT_EQ(site.web.CountLog({" /many/1099.gif "}, 0), 0);
}

// Each certificate rule lets exactly its one error pass; the test CA is trusted through the one store.
TEST_F(PageChecks, CertificateFlagsEachIgnoreTheirError) {
    struct Flags {
        const char* name;
        bool cn, date, ca;
    } flags[] = {{"none", false, false, false},
                 {"IGNORE_CERT_CN_INVALID", true, false, false},
                 {"IGNORE_CERT_DATE_INVALID", false, true, false},
                 {"IgnoreUnknCA", false, false, true}};
    struct Cert {
        const char* name;
        int port;
        std::array<uint8_t, 4> status;  // by flags above
    } certs[] = {
        {"good", site.good, {1, 1, 1, 1}},
        {"expired", site.expired, {2, 2, 1, 2}},
        {"wrong name", site.wrongName, {2, 1, 2, 2}},
        {"self-signed", site.selfSigned, {2, 2, 2, 1}},
    };
    for (const auto& cert : certs) {
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(cert.name) + " / " + flags[i].name);
            UseSettings([&](TSettings& s) {
                s.Misc.IGNORE_CERT_CN_INVALID = flags[i].cn;
                s.Misc.IGNORE_CERT_DATE_INVALID = flags[i].date;
            });
            TURLRec rec = UrlRec(site.Tls(cert.port, "/page.html"));
            rec.IgnoreUnknCA = flags[i].ca;
            EXPECT_EQ(UrlCheck(rec), cert.status[i]);
        }
        // check_curl with verification against the same CA judges the certificate the same way.
        const int exit = Plugin("check_curl", {"-H", "localhost", "-I", "127.0.0.1", "-p", std::to_string(cert.port),
                                               "-S", "--verify-cert", "--ca-cert", Certificates().CaFile, "-u",
                                               "/page.html"});
        if (exit >= 0) {
            EXPECT_EQ(exit == 0, cert.status[0] == 1) << cert.name;
        }
    }
}

// [Misc] URL_FLAG_SECURE: an http URL is fetched over TLS at its own port; https and ftp URLs stay as
// they are.
TEST_F(PageChecks, SecureFlagFetchesHttpUrlsOverTls) {
    const std::string onTlsPort = "http://localhost:" + std::to_string(site.good) + "/page.html";
    const struct {
        const char* name;
        std::string url;
        bool secure;
        uint8_t status;
    } rows[] = {
        {"plain request to the TLS server: its 400", onTlsPort, false, 8},
        {"secure request to the TLS server", onTlsPort, true, 1},
        {"plain request to the plain server", site.Url("/page.html"), false, 1},
        {"secure request to the plain server: no TLS there", site.Url("/page.html"), true, 2},
        {"an https URL with the flag", site.Tls(site.good, "/page.html"), true, 1},
    };
    for (const auto& r : rows) {
        UseSettings([&](TSettings& s) { s.Misc.URL_FLAG_SECURE = r.secure; });
        TURLRec rec = UrlRec(r.url);
        rec.CheckContents = true;
        rec.Expression = "Norvane world";
        EXPECT_EQ(UrlCheck(rec), r.status) << r.name;
    }
    const struct {
        const char* url;
        const char* secure;
    } urls[] = {
        {"http://localhost/a?b=1", "https://localhost:80/a?b=1"},
        {"HTTP://user:pw@host:8080/", "https://user:pw@host:8080/"},
        {"https://host/x", "https://host/x"},
        {"ftp://host/x", "ftp://host/x"},
    };
    for (const auto& u : urls) EXPECT_EQ(SecureHttpUrl(u.url), u.secure) << u.url;
}

// What the requests looked like on the wire, from nginx's access log.
TEST_F(PageChecks, RequestsAsTheServerSawThem) {
    const std::string port = std::to_string(site.http);
    THTTPRec rec = HttpRec(site.Url("/page.html?headers"));
    rec.Agent = "Agent\r\nX-Injected: 1";
    rec.OtherHeaders = "X-Norvane: one\rX-Second: two\r\n\r\n";
    EXPECT_EQ(RunHttp(rec), 1);
    EXPECT_EQ(site.web.CountLog({"GET " + port + " /page.html?headers ", "ua=AgentX-Injected: 1 ", "x=one ",
                                 "pragma=no-cache"}, 1), 1);

    rec = HttpRec(site.Url("/post?m"));
    rec.Request = 2;
    rec.PostData = "k=v";
    EXPECT_EQ(RunHttp(rec), 1);
    EXPECT_EQ(site.web.CountLog({"POST " + port + " /post?m ", "ctype=application/x-www-form-urlencoded"}, 1), 1);

    // Cookies set on the way are sent on after each redirect.
    rec = HttpRec(site.Url("/cookie2"));
    rec.Redirect = true;
    rec.AllowCookies = true;
    EXPECT_EQ(RunHttp(rec), 1);
    EXPECT_EQ(site.web.CountLog({"/cookie ", "cookie=two=2 "}, 1), 1);
    EXPECT_EQ(site.web.CountLog({"/page.html?after-cookie ", "cookie=two=2;sid=abc "}, 1), 1);

    // The credentials go to the named host only.
    rec = HttpRec(site.Url("/away"));
    rec.Redirect = true;
    rec.AuthMethod = 1;
    rec.Username = "user";
    rec.Password = "pass word";
    EXPECT_EQ(RunHttp(rec), 1);
    EXPECT_EQ(site.web.CountLog({"/away ", "host=127.0.0.1 ", "auth=Basic "}, 1), 1);
    EXPECT_EQ(site.web.CountLog({"/page.html?away ", "host=localhost ", "auth=- "}, 1), 1);

    // Each frame and image once, the commented-out image never.
    for (const std::string folder : {"/walk-url/", "/walk-http/"}) {
        SCOPED_TRACE(folder);
        site.web.WriteFile(folder.substr(1) + "frames.html", kFrames);
        site.web.WriteFile(folder.substr(1) + "left.html", kLeft);
        site.web.WriteFile(folder.substr(1) + "pic.gif", kPic);
        if (folder == "/walk-url/") {
            TURLRec u = UrlRec(site.Url(folder + "frames.html"));
            u.UseFrames = u.UseImages = true;
            EXPECT_EQ(UrlCheck(u), 1);
        } else {
            THTTPRec h = HttpRec(site.Url(folder + "frames.html"));
            h.UseFrames = h.UseImages = true;
            EXPECT_EQ(RunHttp(h), 1);
        }
        for (const char* file : {"frames.html ", "left.html ", "pic.gif "})
            EXPECT_EQ(site.web.CountLog({folder + file}, 1), 1) << file;
        EXPECT_EQ(site.web.CountLog({folder + "hidden.gif"}, 0), 0);
    }
}

// The CRC of a walk is that of every byte fetched, in order: the page, its frame, the frame's image.
TEST_F(PageChecks, CrcsMatchZlibOverTheBytesServed) {
    const int64_t pageCrc = PythonCrc(kPage);
    const int64_t walkCrc = PythonCrc(kFrames + kLeft + kPic);

    TURLRec u = UrlRec(site.Url("/page.html"));
    u.CheckCRC = true;
    u.CRC = pageCrc;
    EXPECT_EQ(UrlCheck(u), 1);
    u.CRC = pageCrc ^ 1;
    EXPECT_EQ(UrlCheck(u), 10);
    u = UrlRec(site.Url("/frames.html"));
    u.CheckCRC = u.UseFrames = u.UseImages = true;
    u.CRC = walkCrc;
    EXPECT_EQ(UrlCheck(u), 1);

    THTTPRec h = HttpRec(site.Url("/frames.html"));
    h.CheckCRC = h.UseFrames = h.UseImages = true;
    h.CRC = walkCrc;
    EXPECT_EQ(RunHttp(h), 1);
    h = HttpRec(site.Url("/page.html"));
    h.CheckCRC = true;
    h.CRC = pageCrc;
    EXPECT_EQ(RunHttp(h), 1);
}

// ResetCRC through the test thread: a changed page is reported once and the listed test keeps its CRC.
TEST_F(PageChecks, ResetCrcKeepsTheLatestPage) {
    site.web.WriteFile("changing.html", "first version");
    THTTPTest test;
    test.TestId = 1;
    test.AgentId = -1;
    test.Rec = HttpRec(site.Url("/changing.html"));
    test.Rec.CheckCRC = true;
    test.Rec.ResetCRC = true;
    test.Rec.CRC = 0;
    FrameResult r = RunThroughFrame(test);
    EXPECT_EQ(r.Status, 10);
    EXPECT_EQ(test.Rec.CRC, PythonCrc("first version"));
    r = RunThroughFrame(test);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Reply.find(" ms"), std::string::npos);
    site.web.WriteFile("changing.html", "second version");
    EXPECT_EQ(RunThroughFrame(test).Status, 10);
    EXPECT_EQ(test.Rec.CRC, PythonCrc("second version"));
    EXPECT_EQ(RunThroughFrame(test).Status, 1);
    // Without ResetCRC the stored CRC stays.
    test.Rec.ResetCRC = false;
    site.web.WriteFile("changing.html", "third version");
    EXPECT_EQ(RunThroughFrame(test).Status, 10);
    EXPECT_EQ(test.Rec.CRC, PythonCrc("second version"));
}

// Both tests through the real thread frame: replies, and the agent branch that is not built.
TEST_F(PageChecks, ThroughTheTestFrame) {
    TURLTest url;
    url.TestId = 1;
    url.AgentId = -1;
    url.Rec = UrlRec(site.Url("/page.html"));
    FrameResult r = RunThroughFrame(url);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Reply.find(" ms"), std::string::npos);
    // The time-out flag with 0 (as an earlier import left a time-out out of range) is no time-out of its
    // own, not one that every run passes.
    url.Rec.UseTimeout = true;
    url.Rec.Timeout = 0;
    r = RunThroughFrame(url);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Reply.find(" ms"), std::string::npos);
    url.Rec.UseTimeout = false;
    url.Rec.URL = site.Url("/nope.html");
    r = RunThroughFrame(url);
    EXPECT_EQ(r.Status, 8);
    EXPECT_EQ(r.Reply, "");

    THTTPTest http;
    http.TestId = 2;
    http.AgentId = -1;
    http.Rec = HttpRec("http://127.0.0.1:" + std::to_string(ClosedTcpPort()) + "/");
    r = RunThroughFrame(http);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "Error #1004");
    http.Rec = HttpRec(site.Url("/nope.html"));
    r = RunThroughFrame(http);
    EXPECT_EQ(r.Status, 8);
    EXPECT_NE(r.Reply.find(" ms"), std::string::npos);

    // With an agent set: nothing goes to the agent, the answer is "not implemented".
    std::atomic<int> connections{0};
    FakeTcpServer agent([&](int) { ++connections; });
    std::map<int32_t, TAgentRecord> agents;
    agents[5] = TAgentRecord{"127.0.0.1", agent.Port(), 2000, "secret"};
    url.AgentId = 5;
    http.AgentId = 5;
    for (TCustomTest* t : std::initializer_list<TCustomTest*>{&url, &http}) {
        r = RunThroughFrame(*t, agents);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Reply, "not implemented");
    }
    EXPECT_EQ(connections, 0);
}

// A page served slower than the time-out: no answer, empty reply (URL); "Error #1006" (HTTP).
TEST_F(PageChecks, SlowServerEndsAtTheTimeOut) {
    FakeTcpServer slow([](int fd) {
        ReadLine(fd, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(slow.Port()) + "/";
    TURLTest t;
    t.TestId = 1;
    t.AgentId = -1;
    t.Rec = UrlRec(url);
    t.Rec.UseTimeout = true;
    t.Rec.Timeout = 2000;
    FrameResult r = RunThroughFrame(t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");

    THTTPTest h;
    h.TestId = 2;
    h.AgentId = -1;
    h.Rec = HttpRec(url);
    h.Rec.Timeout = 1000;
    r = RunThroughFrame(h);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "Error #1006");

    // A body shorter than its Content-Length breaks off: a bad page, not a truncated good one.
    FakeTcpServer shortBody([](int fd) {
        ReadLine(fd, 3000);
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly this");
    });
    TURLRec u = UrlRec("http://127.0.0.1:" + std::to_string(shortBody.Port()) + "/");
    u.CheckContents = true;
    u.Expression = "only";
    EXPECT_EQ(UrlCheck(u), 8);
}

// A URL test that reads no body ends once the final response's header is in, not at the body's first
// byte: the server below sends its body only 20 s after the header, or as soon as the client has gone.
// An interim "100 Continue" header does not end it; the final response's code decides. So does one that
// reads a body when the status is not one it wants (a 404, a 302 without is302ok): Bad at the header. With
// a body to read and a status it wants the test waits for the body.
TEST_F(PageChecks, WithoutABodyToReadTheUrlCheckEndsAtTheHeader) {
    FakeTcpServer late([](int fd) {
        const std::string request = ReadLine(fd, 3000);
        while (!ReadLine(fd, 3000).empty()) {
        }
        const auto asked = [&](const char* path) { return request.find(path) != std::string::npos; };
        const char* status = asked(" /moved ")                                       ? "302 Found"
                             : asked(" /missing ") || asked(" /continue-missing ") ? "404 Not Found"
                                                                                    : "200 OK";
        const bool interim = asked(" /continue ") || asked(" /continue-missing ");
        SendAll(fd, std::string(interim ? "HTTP/1.1 100 Continue\r\n\r\n" : "") + "HTTP/1.1 " + status +
                        "\r\nContent-Length: 9\r\nConnection: close\r\n\r\n");
        // The body: 1 s after the header for /soon, else when the client closes, or after 20 s.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, asked(" /soon ") ? 1000 : 20000) > 0) {
            char c;
            if (::recv(fd, &c, 1, MSG_PEEK) <= 0) return;
        }
        SendAll(fd, "late body");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(late.Port());
    const struct {
        const char* path;
        bool accept302;
        bool readBody;
        uint8_t status;
    } rows[] = {
        {"/plain", false, false, 1},
        {"/continue", false, false, 1},
        {"/moved", true, false, 1},
        {"/moved", false, false, 8},
        {"/missing", false, false, 8},
        {"/missing", false, true, 8},
        {"/missing", true, true, 8},
        {"/moved", false, true, 8},
        {"/continue-missing", false, true, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + (row.readBody ? " with its body" : ""));
        const auto start = std::chrono::steady_clock::now();
        std::string body = "untouched";
        EXPECT_EQ(InetCheckUrl(base + row.path, row.accept302, row.readBody, false, 0, body), row.status);
        EXPECT_EQ(body, "");
        // Far below the body's 20 s on any machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    TURLRec rec = UrlRec(base + "/soon");
    rec.CheckContents = true;
    rec.Expression = "late body";
    EXPECT_EQ(UrlCheck(rec), 1);
    // The whole check with a content check, as the test runs it: the refused page's header decides.
    rec.URL = base + "/missing";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(UrlCheck(rec), 8);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string body;
    EXPECT_EQ(InetCheckUrl(base + "/soon", false, true, false, 0, body), 1);
    EXPECT_EQ(body, "late body");
}

TEST_F(PageChecks, ProxyWithBasicAuthorization) {
    if (!TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed";
    TinyProxy proxy("puser", "ppass");
    ASSERT_TRUE(proxy.Ready());
    // URL test: AccessMethod 2 with and without the proxy's credentials; a bypassed host goes direct.
    struct Case {
        const char* what;
        bool auth;
        std::vector<std::string> bypass;
        uint8_t status;
        bool viaProxy;
    } cases[] = {
        {"credentials", true, {}, 1, true},
        {"no credentials: 407", false, {}, 8, true},
        {"bypassed host", false, {"localhost;127.0.0.*"}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = "/page.html?proxy" + std::to_string(&c - cases);
        UseSettings([&](TSettings& s) {
            s.Norvan.AccessMethod = 2;
            s.Norvan.ProxyServer = "127.0.0.1";
            s.Norvan.ProxyPort = proxy.Port();
            s.Norvan.ProxyAut = c.auth;
            s.Norvan.ProxyUser = "puser";
            s.Norvan.ProxyPswd = "ppass";
        });
        SetProxyBypassList(c.bypass);
        EXPECT_EQ(UrlCheck(UrlRec(site.Url(tag))), c.status);
        EXPECT_EQ(site.web.CountLog({tag + " "}, c.status == 1 ? 1 : 0), c.status == 1 ? 1 : 0);
        if (c.status == 1) {
            EXPECT_EQ(proxy.Log().find(tag) != std::string::npos, c.viaProxy);
        }
    }
    SetProxyBypassList({});
    UseSettings([](TSettings&) {});

    // HTTP test: its own proxy profile, whatever the program's setting says.
    TProxyRec profile;
    profile.Address = "127.0.0.1";
    profile.Port = proxy.Port();
    profile.AuthMode = pamBasic;
    profile.UserName = "puser";
    profile.Password = "ppass";
    THTTPRec rec = HttpRec(site.Url("/page.html?httpproxy"));
    EXPECT_EQ(RunHttp(rec, nullptr, nullptr, &profile), 1);
    // The proxy's password went to the proxy only.
    EXPECT_EQ(site.web.CountLog({"/page.html?httpproxy ", "auth=- "}, 1), 1);
    profile.AuthMode = pamNone;
    std::string error;
    int code = 0;
    EXPECT_EQ(RunHttp(rec, &error, &code, &profile), 8);
    EXPECT_EQ(code, 407);
    // Through the proxy to the https server (a tunnel).
    profile.AuthMode = pamBasic;
    EXPECT_EQ(RunHttp(HttpRec(site.Tls(site.good, "/page.html")), nullptr, nullptr, &profile), 1);

    // The thread copies the profile named by ProxyId from the list.
    CreateGlobalLists();
    profile.Name = "loopback proxy";
    ASSERT_GE(ProxiesList->Add(profile, false), 0);
    THTTPTest t;
    t.TestId = 3;
    t.AgentId = -1;
    t.Rec = HttpRec(site.Url("/page.html?listed-proxy"));
    t.Rec.ProxyId = ProxiesList->Item(0)->ID;
    EXPECT_EQ(RunThroughFrame(t).Status, 1);
    EXPECT_NE(proxy.Log().find("listed-proxy"), std::string::npos);
    DestroyGlobalLists();
}

TEST_F(PageChecks, FtpPages) {
    if (!FtpServer::Available()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    FtpServer ftp;
    ASSERT_TRUE(ftp.Ready());
    ftp.WriteFile("notes.txt", "ftp served text\n");
    const std::string base = "ftp://127.0.0.1:" + std::to_string(ftp.Port());
    TURLRec rec = UrlRec(base + "/notes.txt");
    EXPECT_EQ(UrlCheck(rec), 1);
    rec.CheckContents = true;
    rec.Expression = "served";
    EXPECT_EQ(UrlCheck(rec), 1);
    rec.CheckCRC = true;
    rec.CRC = PythonCrc("ftp served text\n");
    EXPECT_EQ(UrlCheck(rec), 1);
    rec.Expression = "absent";
    EXPECT_EQ(UrlCheck(rec), 10);
}

// A namespace with only its loopback has no way out: with the connection check on, the URL test says 4.
TEST(PageChecksNetwork, NoConnectionGivesUnknownHost) {
    std::string body;
    UseSettings([](TSettings& s) { s.Norvan.CheckInternetConnection = true; });
    {
        PrivateLoopback net;
        if (!net.Ok()) GTEST_SKIP() << "cannot create a network namespace here";
        EXPECT_EQ(InetCheckUrl("http://127.0.0.1:1/", false, false, false, 1000, body), 4);
    }
    UseSettings([](TSettings& s) { s.Norvan.CheckInternetConnection = false; });
    {
        PrivateLoopback net;
        EXPECT_EQ(InetCheckUrl("http://127.0.0.1:1/", false, false, false, 1000, body), 2);
    }
    // A bad access method.
    UseSettings([](TSettings& s) { s.Norvan.AccessMethod = 7; });
    EXPECT_EQ(InetCheckUrl("http://127.0.0.1:1/", false, false, false, 1000, body), 4);
}

namespace {

// Pages by path: "/exact" is as large as a page may be, "/over" one byte more (both with their length),
// "/endless" never ends; "/trickle" sends a byte every 50 ms until the client goes; "/walk" has the
// trickle as its frame. Each is HTML.
void ServeSizedPages(int fd) {
    const std::string request = ReadLine(fd, 3000);
    // The whole request is read first: unread bytes at our close would reset the connection.
    while (!ReadLine(fd, 3000).empty()) {
    }
    const auto sized = [&](size_t size) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n");
        std::string body = "<html>" + std::string(size - 6, 'x');
        SendAll(fd, body);
    };
    if (request.find(" /exact ") != std::string::npos) return sized(kHttpBodyLimit);
    if (request.find(" /over ") != std::string::npos) return sized(kHttpBodyLimit + 1);
    if (request.find(" /walk ") != std::string::npos) {
        const std::string page = "<html><frame src=/trickle></html>";
        return SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                               "\r\nConnection: close\r\n\r\n" + page);
    }
    SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n<html>");
    const bool trickle = request.find(" /trickle ") != std::string::npos;
    const std::string piece(trickle ? 1 : 65536, 'x');
    // Until the client hangs up (a minute at most, so that a client that never does still lets us end).
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1); std::chrono::steady_clock::now() < end;) {
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0) return;
        if (trickle) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

// A page past the size limit is no page: the URL and HTTP tests say Bad and why; a page of the limit
// itself is read whole.
TEST(PageSizeLimit, PagesPastTheLimitAreBadAndSaySo) {
    UseSettings([](TSettings&) {});
    FakeTcpServer pages(&ServeSizedPages);
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    const std::string tooLarge = "Page too large: over 16 MB";
    const struct {
        const char* path;
        uint8_t status;
        const char* reply;  // nullptr: the time taken
    } rows[] = {
        {"/exact", 1, nullptr},
        {"/over", 8, tooLarge.c_str()},
        {"/endless", 8, tooLarge.c_str()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        TURLTest url;
        url.TestId = 1;
        url.AgentId = -1;
        url.Rec = UrlRec(base + row.path);
        url.Rec.CheckContents = true;
        url.Rec.Expression = "<html>";
        FrameResult r = RunThroughFrame(url);
        EXPECT_EQ(r.Status, row.status);
        if (row.reply) {
            EXPECT_EQ(r.Reply, row.reply);
        } else {
            EXPECT_NE(r.Reply.find(" ms"), std::string::npos) << r.Reply;
        }

        THTTPTest http;
        http.TestId = 2;
        http.AgentId = -1;
        http.Rec = HttpRec(base + row.path);
        http.Rec.CheckContents = true;
        http.Rec.CExpression = "<html>";
        r = RunThroughFrame(http);
        EXPECT_EQ(r.Status, row.status);
        if (row.reply) {
            EXPECT_EQ(r.Reply, row.reply);
        }
    }
    // The page of the limit reaches the contents check whole: its last byte is there.
    THTTPRec rec = HttpRec(base + "/exact");
    std::string error;
    int code = 0;
    EXPECT_EQ(RunHttp(rec, &error, &code), 1);
    EXPECT_EQ(code, 0);
    rec = HttpRec(base + "/over");
    EXPECT_EQ(RunHttp(rec, &error, &code), 8);
    EXPECT_EQ(code, kHttpErrTooLarge);
    EXPECT_EQ(error, tooLarge);
    {
        // A check's bound of bytes cuts a page that the page limit lets through, and so it says.
        const THttpSessionScope check(60000, size_t(1) << 20);
        std::string body, why;
        EXPECT_EQ(InetCheckUrl(base + "/exact", false, true, false, 0, body, &why), 8);
        EXPECT_EQ(why, "Over 1 MB with frames and images");
        EXPECT_EQ(check.LimitMetCode(), kHttpErrTooLarge);
    }
}

// A test thread's stop reaches the transfer of the check it runs: a page that trickles on for ever ends
// within about a second of the cancel, well before any time-out. A check's bound of time ends such a
// transfer too, and a walk whose frame trickles, each saying so.
TEST(PageSizeLimit, ACancelOrTheChecksBoundEndsAnEndlessTransfer) {
    UseSettings([](TSettings&) {});
    FakeTcpServer pages(&ServeSizedPages);
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    TURLRec rec = UrlRec(base + "/trickle");
    rec.CheckContents = true;
    rec.Expression = "<html>";
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancel = true;
    });
    auto start = std::chrono::steady_clock::now();
    uint8_t status = 0;
    {
        const THttpSessionScope session([&] { return cancel.load(); });
        status = UrlCheck(rec);  // its own scope inside takes the cancel of this one
    }
    canceller.join();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, 2);
    EXPECT_LT(took, std::chrono::milliseconds(3000));

    for (const bool walk : {false, true}) {
        SCOPED_TRACE(walk ? "a walk to the trickle" : "the trickle itself");
        const THttpSessionScope check(2000, kHttpCheckByteLimit);
        start = std::chrono::steady_clock::now();
        std::string body, why;
        if (walk) {
            uint32_t crc = 0;
            EXPECT_FALSE(CheckPageLinks(base + "/walk", {}, nullptr, false, 0, crc, true, true, false));
        } else {
            EXPECT_EQ(InetCheckUrl(base + "/trickle", false, true, false, 0, body, &why), 2);
            EXPECT_EQ(why, "Not complete within 2 s");
        }
        took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(1900));
        EXPECT_LT(took, std::chrono::milliseconds(6000));
        EXPECT_EQ(check.LimitMet(), "Not complete within 2 s");
        EXPECT_EQ(check.LimitMetCode(), kHttpErrTimeout);
        // Once over, the check fetches nothing more.
        EXPECT_EQ(InetCheckUrl(base + "/exact", false, true, false, 0, body, &why), 2);
        EXPECT_EQ(why, "Not complete within 2 s");
    }
    // A time-out the test set itself gives no reason: the test knows its own time-out.
    std::string body, why = "untouched";
    EXPECT_EQ(InetCheckUrl(base + "/trickle", false, true, false, 1000, body, &why), 2);
    EXPECT_EQ(why, "");
}

namespace {

// A URL test (method 2) or an HTTP test (36) at url that looks for "a page" in the body, run on this
// computer; a URL test without readBody has no content check and reads only the header.
std::unique_ptr<TCustomTest> TestForAPage(int method, const std::string& url, bool readBody = true) {
    std::unique_ptr<TCustomTest> test;
    if (method == 2) {
        auto page = std::make_unique<TURLTest>();
        page->Rec = UrlRec(url);
        page->Rec.CheckContents = readBody;
        page->Rec.Expression = "a page";
        test = std::move(page);
    } else {
        auto http = std::make_unique<THTTPTest>();
        http->Rec = HttpRec(url);
        http->Rec.CheckContents = true;
        http->Rec.CExpression = "a page";
        test = std::move(http);
    }
    test->TestId = method;
    test->AgentId = -1;
    return test;
}

// Chunked pages (HTTP/1.1) with bytes beside the page: "/trailers" sends a short page and its last chunk,
// then "X-T: y" trailer lines without end; "/extension" a chunk of size 1 whose extension "x=eeee..." never
// ends; "/few-trailers" a short page with two trailer lines, whole. The floods stop by themselves after
// 10 s, or 128 MiB (trailers) and 1 GiB (extension), unless the client goes first; sent adds up what went
// out.
void ServeBesideThePage(int fd, std::atomic<long long>& sent) {
    const std::string request = ReadLine(fd, 3000);
    while (!ReadLine(fd, 3000).empty()) {
    }
    const auto asked = [&](const char* path) { return request.find(std::string(" ") + path + " ") != std::string::npos; };
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n"
                       "Connection: close\r\n\r\n";
    const std::string page = "<html>a page</html>";
    const std::string lastChunk = "13\r\n" + page + "\r\n0\r\n";
    if (asked("/few-trailers")) {
        SendAll(fd, head + lastChunk + "X-T: y\r\nX-U: z\r\n\r\n");
        return;
    }
    std::string piece;
    long long most = 0;
    if (asked("/trailers")) {
        head += lastChunk;
        for (int i = 0; i < 8192; ++i) piece += "X-T: y\r\n";
        most = 128LL << 20;
    } else {
        head += "1;x=";
        piece.assign(65536, 'e');
        most = 1LL << 30;
    }
    SendAll(fd, head);
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         sent < most && std::chrono::steady_clock::now() < end;) {
        const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

}  // namespace

// Bytes that come beside the page count against its bounds. Endless trailer lines end the URL and HTTP
// tests Bad at the bound of header text, saying so; an endless chunk extension, which is neither body nor
// header, at the page's 16 MB. Each ends within seconds, the server having got out little more than the
// bound, where the flood would otherwise run on until the server stops (trailers) or for the whole minute
// of the silence bound (extension). A page with a few trailer lines is read as before.
TEST(PageSizeLimit, BytesBesideThePageCountAgainstItsBounds) {
    UseSettings([](TSettings&) {});
    std::atomic<long long> sent{0};
    FakeTcpServer pages([&sent](int fd) { ServeBesideThePage(fd, sent); });
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    const struct {
        const char* path;
        uint8_t status;
        const char* reply;  // nullptr: the time taken
        long long mostSent;
    } rows[] = {
        {"/trailers", 8, "Header too large: over 300 KB", 16LL << 20},
        {"/extension", 8, "Page too large: over 16 MB", 32LL << 20},
        {"/few-trailers", 1, nullptr, 1LL << 20},
    };
    for (const auto& row : rows) {
        for (const int method : {2, 36}) {
            SCOPED_TRACE(std::string(row.path) + (method == 2 ? " URL test" : " HTTP test"));
            const std::unique_ptr<TCustomTest> test = TestForAPage(method, base + row.path);
            sent = 0;
            const auto start = std::chrono::steady_clock::now();
            const FrameResult r = RunThroughFrame(*test);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(r.Status, row.status);
            if (row.reply) {
                EXPECT_EQ(r.Reply, row.reply);
            } else {
                EXPECT_NE(r.Reply.find(" ms"), std::string::npos) << r.Reply;
            }
            // Generous for a loaded machine; the floods themselves stop only after 10 s.
            EXPECT_LT(ms, 8000);
            EXPECT_LT(sent.load(), row.mostSent);
            RecordProperty(std::string(row.path + 1) + (method == 2 ? "_url" : "_http") + "_sent_bytes",
                           std::to_string(sent.load()));
        }
    }
}

// Header lines either side of libcurl's own bounds, which it meets before the 300 KB count: a header line
// of 99 KB is read, one of 101 KB is refused; a trailer line of 3 KB is read, one of 5 KB refused; a status
// line without end is refused. A refused response ends the URL test (reading the page or only its header)
// and the HTTP test Bad with the bound in the reply, where the HTTP test was Unknown ("Error #-1") and the
// URL test Bad without a reason or No answer.
TEST(PageSizeLimit, HeaderLinesPastLibcurlsBoundsAreBadWithTheBound) {
    UseSettings([](TSettings&) {});
    const std::string page = "<html>a page</html>";
    nvtest::FakeTcpServer pages([&page](int fd) {
        const std::string request = ReadLine(fd, 3000);
        while (!ReadLine(fd, 3000).empty()) {
        }
        const auto asked = [&](const char* path) { return request.find(std::string(" ") + path + " ") != std::string::npos; };
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
        const std::string sized = "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
        const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n13\r\n" + page + "\r\n0\r\n";
        if (asked("/line-99k")) SendAll(fd, head + "X-Long: " + std::string(99 * 1024, 'a') + "\r\n" + sized);
        if (asked("/line-101k")) SendAll(fd, head + "X-Long: " + std::string(101 * 1024, 'a') + "\r\n" + sized);
        if (asked("/trailer-3k")) SendAll(fd, head + chunked + "X-T: " + std::string(3 * 1024, 't') + "\r\n\r\n");
        if (asked("/trailer-5k")) SendAll(fd, head + chunked + "X-T: " + std::string(5 * 1024, 't') + "\r\n\r\n");
        if (asked("/status-line")) SendAll(fd, "HTTP/1.1 200 " + std::string(1 << 20, 's'));
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    const std::string line = "Header too large: a line over 100 KB";
    const std::string trailer = "Header too large: a trailer line over 4 KB";
    const struct {
        const char* path;
        uint8_t status;
        std::string reply;  // empty: the time taken
    } rows[] = {
        {"/line-99k", 1, ""}, {"/line-101k", 8, line},  {"/trailer-3k", 1, ""},
        {"/trailer-5k", 8, trailer}, {"/status-line", 8, line},
    };
    for (const auto& row : rows) {
        for (const int kind : {0, 1, 2}) {  // URL test reading the page, URL test reading the header, HTTP test
            SCOPED_TRACE(std::string(row.path) + " " + std::to_string(kind));
            // A trailer comes after the page: a test that reads only the header never meets it.
            const bool beforePage = std::string(row.path).rfind("/trailer", 0) != 0;
            const std::unique_ptr<TCustomTest> test = TestForAPage(kind < 2 ? 2 : 36, base + row.path, kind == 0);
            const FrameResult r = RunThroughFrame(*test);
            if (row.reply.empty() || (kind == 1 && !beforePage)) {
                EXPECT_EQ(r.Status, 1);
                EXPECT_NE(r.Reply.find(" ms"), std::string::npos) << r.Reply;
            } else {
                EXPECT_EQ(r.Status, row.status);
                EXPECT_EQ(r.Reply, row.reply);
            }
        }
    }
}

namespace {

// Pages for a test's own time-out, by path. "/sized" sends its header (Content-Length 100) and the first
// 16 bytes, "/chunked" its header (chunked) and a first chunk of 16 bytes, "/header" its header
// (Content-Length 100) and no byte of the body: each then stays silent until the client goes. "/framed"
// is a whole page whose one frame is "/sized", "/imaged" one whose one image is "/chunked". "/silent"
// reads the request and never answers; "/trickle" sends its header and then a byte every 50 ms; "/pause"
// sends its header and part of its body, the rest 400 ms later; "/refused" is "404 Not Found" whose body
// of 100 bytes comes a byte every 100 ms. Every wait ends when the client goes, or after 30 s.
void ServeStallingPages(int fd) {
    const std::string request = ReadLine(fd, 3000);
    while (!ReadLine(fd, 3000).empty()) {
    }
    const auto asked = [&](const char* path) { return request.find(std::string(" ") + path + " ") != std::string::npos; };
    // Until the client closes its end (true), or ms have passed (false).
    const auto clientGone = [&](int ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_PEEK) <= 0;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
    const std::string part = "<html>first part";
    if (asked("/framed") || asked("/imaged")) {
        const std::string page =
            asked("/framed") ? "<html><frame src=/sized></html>" : "<html><img src=/chunked></html>";
        SendAll(fd, head + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
        return;
    }
    if (asked("/silent")) {
        clientGone(30000);
        return;
    }
    if (asked("/chunked")) {
        SendAll(fd, head + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + part + "\r\n");
    } else if (asked("/header")) {
        SendAll(fd, head + "Content-Length: 100\r\n\r\n");
    } else if (asked("/trickle")) {
        SendAll(fd, head + "\r\n<html>");
        for (int i = 0; i < 600 && !clientGone(50); ++i)
            if (::send(fd, "x", 1, MSG_NOSIGNAL) <= 0) return;
        return;
    } else if (asked("/refused")) {
        SendAll(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 100\r\n\r\n");
        for (int i = 0; i < 100 && !clientGone(100); ++i)
            if (::send(fd, "n", 1, MSG_NOSIGNAL) <= 0) return;
        return;
    } else if (asked("/pause")) {
        SendAll(fd, head + "Content-Length: 32\r\n\r\n" + part);
        if (!clientGone(400)) SendAll(fd, "<html>rest of it");
        return;
    } else {
        SendAll(fd, head + "Content-Length: 100\r\n\r\n" + part);
    }
    clientGone(30000);
}

}  // namespace

// A URL test with its own time-out that reads a body (a content check, CRC, frames or images) at a page
// whose body stops coming for that long fails its read: Bad with an empty reply, whether the page states
// its length or comes in chunks, and whether a byte of the body came or none; a walk whose frame or image
// stalls so is Bad contents. A server that never answers, and a body still trickling when the time-out has
// passed, end No answer; a page that pauses for less than the time-out is alive; without a body to read
// the test ends at the header, and so does one whose page is refused ("404 Not Found", its body trickling):
// Bad long before the time-out. The HTTP test's own time-out is its whole request's: the same stalled
// pages end No answer, "Error #1006".
TEST(PageOwnTimeout, AStalledBodyIsBadAndAnUnansweredRequestNoAnswer) {
    UseSettings([](TSettings&) {});
    FakeTcpServer pages(&ServeStallingPages);
    const std::string base = "http://127.0.0.1:" + std::to_string(pages.Port());
    constexpr int kOwnMs = 1000;
    enum Read { kNone, kContents, kCrc, kFrames, kImages };
    const struct {
        const char* path;
        Read read;
        uint8_t status;
        int fromMs, toMs;  // when the result came
    } rows[] = {
        {"/sized", kContents, 8, kOwnMs, 4000},
        {"/chunked", kContents, 8, kOwnMs, 4000},
        {"/header", kContents, 8, kOwnMs, 4000},
        {"/sized", kCrc, 8, kOwnMs, 4000},
        {"/chunked", kCrc, 8, kOwnMs, 4000},
        {"/sized", kFrames, 8, kOwnMs, 4000},
        {"/chunked", kImages, 8, kOwnMs, 4000},
        // The walk's verdict, Bad contents, came after the time-out: the test says No answer (below the check's).
        {"/framed", kFrames, 2, kOwnMs, 4000},
        {"/imaged", kImages, 2, kOwnMs, 4000},
        {"/silent", kContents, 2, kOwnMs, 4000},
        {"/trickle", kContents, 2, kOwnMs, 4000},
        {"/pause", kContents, 1, 350, kOwnMs},
        {"/sized", kNone, 1, 0, kOwnMs},
        {"/refused", kContents, 8, 0, kOwnMs},
        {"/refused", kFrames, 8, 0, kOwnMs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " read " + std::to_string(row.read));
        TURLTest url;
        url.TestId = 1;
        url.AgentId = -1;
        url.Rec = UrlRec(base + row.path);
        url.Rec.UseTimeout = true;
        url.Rec.Timeout = kOwnMs;
        url.Rec.CheckContents = row.read == kContents;
        url.Rec.Expression = "first part";
        url.Rec.CheckCRC = row.read == kCrc;
        url.Rec.UseFrames = row.read == kFrames;
        url.Rec.UseImages = row.read == kImages;
        const auto start = std::chrono::steady_clock::now();
        const FrameResult r = RunThroughFrame(url);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                            .count();
        EXPECT_EQ(r.Status, row.status);
        if (row.status == 1 || row.status == 10) {
            EXPECT_NE(r.Reply.find(" ms"), std::string::npos) << r.Reply;
        } else {
            EXPECT_EQ(r.Reply, "");
        }
        EXPECT_GE(ms, row.fromMs);
        EXPECT_LT(ms, row.toMs);
        const char* const reads[] = {"none", "contents", "crc", "frames", "images"};
        RecordProperty(std::string(row.path + 1) + "_" + reads[row.read] + "_ms", static_cast<int>(ms));
    }
    // The checks themselves, as the test's editor and the pager call them: the body read so far is not
    // handed out, and a walk whose frame or image stalled is Bad contents.
    std::string body = "untouched";
    EXPECT_EQ(InetCheckUrl(base + "/chunked", false, true, false, kOwnMs, body), 8);
    EXPECT_EQ(body, "");
    for (const char* path : {"/framed", "/imaged"}) {
        SCOPED_TRACE(path);
        TURLRec rec = UrlRec(base + path);
        rec.UseTimeout = true;
        rec.Timeout = kOwnMs;
        rec.UseFrames = rec.UseImages = true;
        EXPECT_EQ(UrlCheck(rec), 10);
    }

    for (const char* path : {"/sized", "/chunked"}) {
        SCOPED_TRACE(path);
        THTTPTest http;
        http.TestId = 2;
        http.AgentId = -1;
        http.Rec = HttpRec(base + path);
        http.Rec.Timeout = kOwnMs;
        http.Rec.CheckContents = true;
        http.Rec.CExpression = "first part";
        const FrameResult r = RunThroughFrame(http);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Reply, "Error #1006");
    }
}

// An FTP page is opened once its data comes, so a read of it that then stops for the test's own time-out
// fails as an HTTP body's does: Bad with an empty reply, with a content check or a CRC, within seconds of
// the time-out (the server sends 10 bytes of the file and then nothing for 30 s). Without a body to read
// the page is alive.
TEST(PageOwnTimeout, AStalledFtpReadIsBad) {
    if (!FtpServer::Available()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    UseSettings([](TSettings&) {});
    FtpServer ftp(std::string(NV_SOURCE_DIR) + "/tests/support/stalling_ftp_server.py");
    ASSERT_TRUE(ftp.Ready());
    ftp.WriteFile("notes.txt", "ftp text: " + std::string(90, 'f'));
    constexpr int kOwnMs = 1000;
    const struct {
        const char* what;
        bool contents, crc;
        uint8_t status;
        int fromMs, toMs;
    } rows[] = {
        {"content check", true, false, 8, kOwnMs, 5000},
        {"CRC", false, true, 8, kOwnMs, 5000},
        {"no body to read", false, false, 1, 0, kOwnMs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TURLTest url;
        url.TestId = 1;
        url.AgentId = -1;
        url.Rec = UrlRec("ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/notes.txt");
        url.Rec.UseTimeout = true;
        url.Rec.Timeout = kOwnMs;
        url.Rec.CheckContents = row.contents;
        url.Rec.Expression = "ftp text";
        url.Rec.CheckCRC = row.crc;
        const auto start = std::chrono::steady_clock::now();
        const FrameResult r = RunThroughFrame(url);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.Status, row.status);
        if (row.status == 1) {
            EXPECT_NE(r.Reply.find(" ms"), std::string::npos) << r.Reply;
        } else {
            EXPECT_EQ(r.Reply, "");
        }
        EXPECT_GE(ms, row.fromMs);
        EXPECT_LT(ms, row.toMs);
    }
}

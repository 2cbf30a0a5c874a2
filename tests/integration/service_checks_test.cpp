// The mail, directory, time and RADIUS checks through the real test-thread frame against real servers
// from Debian's packages on loopback (aiosmtpd, dovecot, slapd, chrony, freeradius), with the counts
// taken independently by Python's poplib and imaplib and the verdicts of monitoring-plugins' check_*
// programs on the same servers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>
#include <thread>

#include "core/base/atomic_file.h"
#include "core/base/datetime.h"
#include "core/base/ini_file.h"
#include "core/files/test_list_file.h"
#include "core/model/folders_list.h"
#include "core/model/test_classes.h"
#include "core/model/test_list.h"
#include "tests/integration/norvan_process.h"
#include "tests/integration/service_start_settings.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_agent.h"
#include "tests/support/frame_runner.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/service_servers.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

const std::string kPython = "/usr/bin/python3";
// The top-level name "invalid" is reserved and never resolves, so the lookup fails on any network.
const char* kUnknownHost = "no-such-host.invalid";

// An AgentId of -1 keeps the run on this computer; the test with an agent set, further down, gets
// "not implemented" instead.
template <class T>
std::unique_ptr<T> NewTest() {
    auto t = std::make_unique<T>();
    t->TestId = 1;
    t->AgentId = -1;
    return t;
}

// Accepts only digits followed by " ms". In "12 ms" the first character that is no digit is at 2,
// which is the length 5 minus 3. "1.5 ms" fails because its point is at 1, not 3, and a bare " ms"
// fails the length test.
bool EndsWithMs(const std::string& reply) {
    return reply.size() > 3 && reply.compare(reply.size() - 3, 3, " ms") == 0 &&
           reply.find_first_not_of("0123456789") == reply.size() - 3;
}

// Prints what Python's client sees: "count size" for POP3 STAT; "exists recent size recentSize" for IMAP
// EXAMINE and FETCH of RFC822.SIZE.
std::string PythonPop3Stat(int port, const std::string& user, const std::string& password) {
    // User and password go in as program arguments, so they need no escaping inside the script.
    // The output has no line end and can be compared directly with text such as "12 3145728".
    return RunProgram({kPython, "-c",
                       "import poplib, sys\np = poplib.POP3('127.0.0.1', int(sys.argv[1]))\np.user(sys.argv[2])\n"
                       "p.pass_(sys.argv[3])\nn, s = p.stat()\nprint(n, s, end='')\np.quit()\n",
                       std::to_string(port), user, password})
        .Output;
}

std::string PythonImapExamine(int port, const std::string& user, const std::string& password) {
    // Selecting read-only keeps the messages recent, so this can run before and after the checks
    // without changing what they count. An empty mailbox skips the fetch, since the range 1:0
    // names no messages. Sizes are summed twice: over the whole mailbox, and over the messages
    // flagged Recent.
    return RunProgram({kPython, "-c",
                       "import imaplib, re, sys\nm = imaplib.IMAP4('127.0.0.1', int(sys.argv[1]))\n"
                       "m.login(sys.argv[2], sys.argv[3])\nm.select('INBOX', readonly=True)\n"
                       "e = int(m.untagged_responses['EXISTS'][-1]); r = int(m.untagged_responses['RECENT'][-1])\n"
                       "t = rt = 0\n"
                       "if e:\n  for line in m.fetch('1:%d' % e, '(FLAGS RFC822.SIZE)')[1]:\n"
                       "    s = int(re.search(rb'RFC822.SIZE (\\d+)', line).group(1)); t += s\n"
                       "    rt += s if b'\\\\Recent' in line else 0\n"
                       "print(e, r, t, rt, end='')\nm.logout()\n",
                       std::to_string(port), user, password})
        .Output;
}

// Creates the mailbox (a name in UTF-8) with Python's client and appends count messages to it. The
// name goes on the wire in modified UTF-7 by an encoder of Python's own (RFC 3501 5.1.3); prints the
// names the server lists afterwards, decoded the same way back, "|" between them.
std::string PythonImapCreate(int port, const std::string& user, const std::string& password,
                             const std::string& mailbox, int count) {
    // The encoder gathers neighbouring characters outside printable ASCII into one run and writes
    // it as base64 of UTF-16, without padding and with "," for "/". U+00FC, for instance, is the
    // bytes 00 FC, base64 "APw=", and goes out as "&APw-"; a plain "&" becomes "&-". The decoder
    // puts the padding back from the length: three characters need one "=". The name is sent in
    // quotes because it may hold blanks.
    static const char* const kScript = R"PY(
import base64, imaplib, re, sys
def enc(s):
    out, run = '', ''
    def flush(run):
        if not run:
            return ''
        return '&' + base64.b64encode(run.encode('utf-16-be')).decode().rstrip('=').replace('/', ',') + '-'
    for ch in s:
        if 0x20 <= ord(ch) <= 0x7e:
            out += flush(run)
            run = ''
            out += '&-' if ch == '&' else ch
        else:
            run += ch
    return out + flush(run)
def dec(s):
    def one(m):
        if not m.group(1):
            return '&'
        b = m.group(1).replace(',', '/')
        return base64.b64decode(b + '=' * (-len(b) % 4)).decode('utf-16-be')
    return re.sub(r'&([^-]*)-', one, s)
m = imaplib.IMAP4('127.0.0.1', int(sys.argv[1]))
m.login(sys.argv[2], sys.argv[3])
name = '"' + enc(sys.argv[4]) + '"'
m.create(name)
for i in range(int(sys.argv[5])):
    m.append(name, None, None, b'Subject: %d\r\n\r\nbody\r\n' % i)
def last(line):
    q = re.search(rb'"([^"]*)"$', line)
    return (q.group(1) if q else line.rsplit(b' ', 1)[1]).decode()
names = sorted(dec(last(l)) for l in m.list()[1])
print('|'.join(names), end='')
m.logout()
)PY";
    return RunProgram({kPython, "-c", kScript, std::to_string(port), user, password, mailbox, std::to_string(count)})
        .Output;
}

// args[0] is the plugin's bare name and is replaced by its full path. The result is the exit code:
// 0 for good, 1 for a warning, 2 for critical. Callers first make sure that PluginPath finds the
// program.
int Plugin(const std::vector<std::string>& args) {
    std::vector<std::string> argv = args;
    argv[0] = PluginPath(args[0]);
    const ProgramResult r = RunProgram(argv);
    return r.ExitCode;
}

// Rounds to the nearest whole number rather than cutting off: 3145728 bytes give "3072 Kb", and
// the 16400 bytes of the "mixed" mailbox give "16 Kb".
std::string KbText(int64_t bytes) { return std::to_string(std::llround(bytes / 1024.0)) + " Kb"; }

}  // namespace

// Each case runs our check first and then check_smtp against the same port. The verdicts
// correspond without being the same numbers: an unknown address is bad for us (8) and a warning
// for the plugin (1).
TEST(SmtpTestThread, VerdictsBesideCheckSmtp) {
    if (!AiosmtpdServer::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/deps)";
    AiosmtpdServer smtp(true);
    ASSERT_TRUE(smtp.Ready());
    const int closed = ClosedTcpPort();
    struct Case {
        const char* what;
        int port;
        const char* address;  // empty: no VRFY
        uint8_t status;
        // Whether a response time is expected. It is also there for a refused address, because the
        // server did answer.
        bool timed;
        int plugin;  // check_smtp with -C "VRFY <address>" -R "^25[01]"; -1 not asked
    } cases[] = {
        {"greeting only", smtp.Port(), "", 1, true, 0},
        {"known address", smtp.Port(), "postmaster@example.org", 7, true, 0},
        {"unknown address", smtp.Port(), "nobody@example.org", 8, true, 1},
        {"nobody listening", closed, "", 2, false, 2},
        {"a line break in the address", smtp.Port(), "postmaster@example.org\r\nRSET", 3, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TSMTPTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = c.port;
        t->Rec.Timeout = 3;
        // An empty address switches the address query off, leaving the greeting as the whole check
        // and 1 as the good status instead of 7.
        t->Rec.VRFY = *c.address != '\0';
        // Sent as it stands, the address with a line break would put a second command, RSET, on
        // the connection. The check has to end with status 3 and name the field instead.
        t->Rec.Username = c.address;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        if (c.timed) EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        else if (c.status == 3) EXPECT_EQ(r.Reply, "Invalid character in Username");
        else EXPECT_EQ(r.Reply, "");
        // Without the plugin the comparison is left out, but the expectations on our own result
        // above still hold.
        if (c.plugin < 0 || PluginPath("check_smtp").empty()) continue;
        std::vector<std::string> argv = {"check_smtp", "-H", "127.0.0.1", "-p", std::to_string(c.port), "-t", "3"};
        // The pattern takes 250 and 251 as a known address. Another code makes the plugin warn,
        // which is the 1 expected for the unknown address.
        if (t->Rec.VRFY) argv.insert(argv.end(), {"-C", std::string("VRFY ") + c.address, "-R", "^25[01]"});
        EXPECT_EQ(Plugin(argv), c.plugin);
    }
}

// Gives each test its own dovecot with freshly filled mailboxes, so the tests don't depend on each
// other's order. "big" serves for limits on count and size, "mixed" for telling recent messages
// from seen ones, and "odd" stays empty and serves for the password.
class MailServer : public ::testing::Test {
protected:
    // A blank can end an argument early, and quotes and backslashes need escaping in an IMAP
    // quoted string. A login with this password succeeds only if the check sends all of them
    // correctly.
    static constexpr const char* kOddPassword = "a b\"c\\d";
    void SetUp() override {
        // Skipping in SetUp also keeps the test's body from running, so server_ is never used
        // while it is null.
        if (!DovecotServer::Available()) GTEST_SKIP() << "dovecot-imapd and dovecot-pop3d are needed (scripts/deps), and root";
        server_ = std::make_unique<DovecotServer>(std::vector<MailUser>{
            {"big", "pw"}, {"mixed", "pw"}, {"odd", kOddPassword}});
        ASSERT_TRUE(server_->Ready()) << server_->Log();
        // 12 messages of 3 MB in all.
        for (int i = 0; i < 12; ++i) server_->AddMessage("big", 262144);
        // Two messages the user's own client has seen, then three that arrived since.
        server_->AddMessage("mixed", 1500);
        server_->AddMessage("mixed", 2600);
        // The order counts: opening the mailbox here takes the Recent flag from the two messages
        // present. The three added afterwards keep it, which gives 5 messages with 3 recent.
        ASSERT_TRUE(server_->ReadWithClient("mixed", "pw"));
        for (const size_t size : {3000, 4100, 5200}) server_->AddMessage("mixed", size);
    }
    // Owned by the fixture, so the server lasts until the test's body is done and goes away with
    // it.
    std::unique_ptr<DovecotServer> server_;
};

// Limits are inclusive: 12 messages pass a limit of 12 and 3145728 bytes pass a limit of 3145728,
// while a limit one byte lower fails. With both checks on, too many messages alone are enough for
// a bad result, although the reply shows the size.
TEST_F(MailServer, Pop3CountsAndSizesBesidePoplib) {
    // Confirms the mailbox with a client of Python's before our check is judged by it; if the
    // server were filled differently, the table below would mean nothing.
    ASSERT_EQ(PythonPop3Stat(server_->Pop3Port(), "big", "pw"), "12 3145728");
    const int closed = ClosedTcpPort();
    struct Case {
        const char* what;
        const char* host;
        int port;
        const char* user;
        std::string password;
        bool countCheck, sizeCheck;
        // Has an effect only with countCheck on, as sizeLimit has only with sizeCheck; cases
        // without the check leave 0 here, which would otherwise fail 12 messages.
        int msgsLimit;
        int64_t sizeLimit;
        uint8_t status;
        std::string reply;  // "ms": the response time
    } cases[] = {
        {"both checks, too many messages", "127.0.0.1", server_->Pop3Port(), "big", "pw", true, true, 10, 1 << 30, 8, "3072 Kb"},
        {"both checks within limits", "127.0.0.1", server_->Pop3Port(), "big", "pw", true, true, 12, 3145728, 1, "3072 Kb"},
        {"size above the limit", "127.0.0.1", server_->Pop3Port(), "big", "pw", false, true, 0, 3145727, 8, "3072 Kb"},
        {"count only", "127.0.0.1", server_->Pop3Port(), "big", "pw", true, false, 20, 0, 1, "12"},
        {"no check: login only", "127.0.0.1", server_->Pop3Port(), "big", "pw", false, false, 0, 0, 1, "ms"},
        {"wrong password", "127.0.0.1", server_->Pop3Port(), "big", "wrong", true, false, 20, 0, 8, ""},
        {"closed port", "127.0.0.1", closed, "big", "pw", true, false, 20, 0, 2, ""},
        {"unknown host", kUnknownHost, server_->Pop3Port(), "big", "pw", true, false, 20, 0, 4, ""},
        {"blank, quote and backslash in the password", "127.0.0.1", server_->Pop3Port(), "odd", kOddPassword, true,
         false, 20, 0, 1, "0"},
        {"a line break in the password", "127.0.0.1", server_->Pop3Port(), "big", "pw\r\nDELE 1", true, false, 20,
         0, 3, "Invalid character in Password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TPopTest>();
        t->Rec.Server = c.host;
        t->Rec.Port = c.port;
        t->Rec.Username = c.user;
        // The case with a line break would smuggle a DELE command into the login. It must end as
        // 3, and the count taken after the loop shows that no message was deleted.
        t->Rec.Password = c.password;
        t->Rec.Timeout = 30;  // dovecot starts its processes slowly on a loaded machine
        t->Rec.UseMsgsLimit = c.countCheck;
        t->Rec.UseSizeLimit = c.sizeCheck;
        t->Rec.MsgsLimit = c.msgsLimit;
        t->Rec.SizeLimit = c.sizeLimit;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        // "ms" is a marker, not a reply: the time differs from run to run, so only its form is
        // tested.
        if (c.reply == "ms") EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        else EXPECT_EQ(r.Reply, c.reply);
    }
    // Nothing was deleted or changed by the checks.
    EXPECT_EQ(PythonPop3Stat(server_->Pop3Port(), "big", "pw"), "12 3145728");
    if (PluginPath("check_pop").empty()) return;
    // The plugin only looks at the greeting, so it needs no user: 0 for the open port, 2 for the
    // closed one.
    EXPECT_EQ(Plugin({"check_pop", "-H", "127.0.0.1", "-p", std::to_string(server_->Pop3Port()), "-t", "3"}), 0);
    EXPECT_EQ(Plugin({"check_pop", "-H", "127.0.0.1", "-p", std::to_string(closed), "-t", "3"}), 2);
}

// Mailbox names outside ASCII, and with "&", reach the server in modified UTF-7: the check counts the
// messages of the mailboxes Python's client made under those names.
TEST_F(MailServer, ImapMailboxNamesGoInModifiedUtf7) {
    // The three names take different ways through the encoding: one special letter among ASCII, an
    // "&" that must be escaped, and a name with no ASCII at all.
    const std::string drafts = "Entw\xC3\xBC" "rfe", shared = "Sent & Old", far = "\xE5\x8F\xB0\xE5\x8C\x97";
    PythonImapCreate(server_->ImapPort(), "mixed", "pw", drafts, 2);
    PythonImapCreate(server_->ImapPort(), "mixed", "pw", shared, 1);
    // Only the last listing is kept, since by then all three mailboxes exist.
    const std::string listed = PythonImapCreate(server_->ImapPort(), "mixed", "pw", far, 3);
    // Proves that the server holds the names as intended. Python sorts by code point, so the name
    // without ASCII comes last.
    EXPECT_EQ(listed, drafts + "|INBOX|" + shared + "|" + far);  // sorted by Python
    // The mailboxes hold different numbers of messages (2, 1 and 3), so opening the wrong one
    // would show in the reply.
    const struct {
        std::string mailbox;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {drafts, 1, "2"},
        {shared, 1, "1"},
        {far, 1, "3"},
        {"Entwurfe", 8, ""},  // the name without its umlaut is another, missing mailbox
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mailbox);
        auto t = NewTest<TIMapTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = server_->ImapPort();
        t->Rec.Username = "mixed";
        t->Rec.Password = "pw";
        t->Rec.Timeout = 30;
        t->Rec.CheckMailBox = true;
        t->Rec.MailBox = c.mailbox;
        t->Rec.UseMsgsLimit = true;
        // Above each of the counts, so the limit never decides here: status 1 means that the
        // mailbox was found and counted.
        t->Rec.MsgsLimit = 10;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status) << r.Reply;
        EXPECT_EQ(r.Reply, c.reply);
    }
}

// Unlike POP3, with both checks on the size alone decides: 5 messages against a limit of 4 still
// end as 1 when the size fits. The reply then shows both, "5, 16 Kb".
TEST_F(MailServer, ImapCountsAndSizesBesideImaplib) {
    // What Python's client sees read-only: 5 messages, 3 of them recent.
    const int64_t all = 1500 + 2600 + 3000 + 4100 + 5200, recent = 3000 + 4100 + 5200;
    // The text that PythonImapExamine prints for this mailbox: "5 3 16400 12300". It is compared
    // before the checks and again after them.
    const std::string seen = "5 3 " + std::to_string(all) + " " + std::to_string(recent);
    ASSERT_EQ(PythonImapExamine(server_->ImapPort(), "mixed", "pw"), seen);
    const int closed = ClosedTcpPort();
    struct Case {
        const char* what;
        const char* host;
        int port;
        const char* user;
        std::string password;
        // With this off, the check ends after the login. The "login only" case therefore passes
        // although both limits are on and set to 0.
        bool mailboxFlag;
        std::string mailbox;
        // recentOnly narrows both the count and the size to the recent messages: a count of 3
        // instead of 5, and 12300 bytes instead of 16400.
        bool countCheck, sizeCheck, recentOnly;
        // The highest number still accepted: 3 recent messages fail a limit of 2 and pass a limit
        // of 3.
        int msgsLimit;
        int64_t sizeLimit;
        uint8_t status;
        std::string reply;
    } cases[] = {
        {"count failing, size passing: the size decides", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true,
         "INBOX", true, true, false, 4, all, 1, "5, " + KbText(all)},
        {"count passing, size failing", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX", true, true,
         false, 5, all - 1, 8, "5, " + KbText(all)},
        {"count of all", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX", true, false, false, 5, 0, 1, "5"},
        {"recent only", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX", true, false, true, 2, 0, 8, "3"},
        {"recent only again: EXAMINE left them recent", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true,
         "INBOX", true, false, true, 3, 0, 1, "3"},
        {"size of the recent ones", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX", false, true, true,
         0, recent, 1, KbText(recent)},
        {"mailbox without checks", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX", false, false,
         false, 0, 0, 1, "ms"},
        {"missing mailbox", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "Nowhere", true, false, false, 5, 0,
         8, ""},
        {"login only", "127.0.0.1", server_->ImapPort(), "mixed", "pw", false, "", true, true, false, 0, 0, 1, "ms"},
        {"wrong password", "127.0.0.1", server_->ImapPort(), "mixed", "bad", true, "INBOX", true, false, false, 5, 0,
         8, ""},
        {"closed port", "127.0.0.1", closed, "mixed", "pw", true, "INBOX", true, false, false, 5, 0, 2, ""},
        {"unknown host", kUnknownHost, server_->ImapPort(), "mixed", "pw", true, "INBOX", true, false, false, 5, 0, 4,
         ""},
        {"blank, quote and backslash in the password", "127.0.0.1", server_->ImapPort(), "odd", kOddPassword, true,
         "INBOX", true, false, false, 5, 0, 1, "0"},
        {"a line break in the mailbox", "127.0.0.1", server_->ImapPort(), "mixed", "pw", true, "INBOX\r\nA1 DELETE x",
         true, false, false, 5, 0, 3, "Invalid character in MailBox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TIMapTest>();
        t->Rec.Server = c.host;
        t->Rec.Port = c.port;
        t->Rec.Username = c.user;
        t->Rec.Password = c.password;
        t->Rec.Timeout = 30;  // dovecot starts its processes slowly on a loaded machine
        t->Rec.CheckMailBox = c.mailboxFlag;
        // The mailbox name with a line break would start a DELETE command of its own, so the check
        // has to refuse it with status 3.
        t->Rec.MailBox = c.mailbox;
        t->Rec.UseMsgsLimit = c.countCheck;
        t->Rec.UseSizeLimit = c.sizeCheck;
        t->Rec.RecentOnly = c.recentOnly;
        t->Rec.MsgsLimit = c.msgsLimit;
        t->Rec.SizeLimit = c.sizeLimit;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        // As in the POP3 table, "ms" stands for a response time of unknown length.
        if (c.reply == "ms") EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        else EXPECT_EQ(r.Reply, c.reply);
    }
    // The checks left the recent messages recent for the user's own client.
    EXPECT_EQ(PythonImapExamine(server_->ImapPort(), "mixed", "pw"), seen);
    if (PluginPath("check_imap").empty()) return;
    // Tests the greeting alone, like check_pop above, so no login is passed.
    EXPECT_EQ(Plugin({"check_imap", "-H", "127.0.0.1", "-p", std::to_string(server_->ImapPort()), "-t", "3"}), 0);
    EXPECT_EQ(Plugin({"check_imap", "-H", "127.0.0.1", "-p", std::to_string(closed), "-t", "3"}), 2);
}

// Covers the bind alone and the bind followed by a search, on two servers that differ in how they
// treat a password sent without a name.
TEST(LdapTestThread, BindAndSearchBesideCheckLdap) {
    if (!SlapdServer::Available()) GTEST_SKIP() << "slapd is not installed (scripts/deps)";
    SlapdServer plain(3, false);
    // This server accepts a bind that has a password but no name, which the other one refuses. The
    // same settings thus give 1 here and 8 there.
    SlapdServer anonCred(3, true);
    ASSERT_TRUE(plain.Ready()) << plain.Log();
    ASSERT_TRUE(anonCred.Ready()) << anonCred.Log();
    // A base further down the tree, where the search finds fewer entries: 2 are enough for this
    // case, while the case on the whole tree asks for 3.
    const std::string people = std::string("ou=people,") + SlapdServer::kBase;
    const char* filter = "(objectClass=inetOrgPerson)";
    struct Case {
        const char* what;
        int port;
        const char* password;
        bool search;
        std::string base;
        // The least number of entries wanted, not the most as in the mail checks: a limit of 3
        // passes on the whole base, while 4 ends as status 10.
        int limit;
        uint8_t status;
        int plugin;  // check_ldap's exit code; -1 not asked
    } cases[] = {
        {"empty password", plain.Port(), "", false, "", 0, 1, 0},
        {"a password, anonymous credentials refused", plain.Port(), "pw", false, "", 0, 8, 2},
        {"a password, bind_anon_cred", anonCred.Port(), "pw", false, "", 0, 1, 0},
        {"entries at the limit", plain.Port(), "", true, SlapdServer::kBase, 3, 1, 0},
        {"entries below the base's", plain.Port(), "", true, people, 2, 1, 0},
        {"fewer entries than the limit", plain.Port(), "", true, SlapdServer::kBase, 4, 10, 2},
        {"bad base", plain.Port(), "", true, "dc=nowhere,dc=org", 0, 8, 2},
        {"closed port", ClosedTcpPort(), "", false, "", 0, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TLDapTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = c.port;
        // No user name is set with it, so a password here makes an anonymous bind that carries
        // credentials.
        t->Rec.Password = c.password;
        t->Rec.Timeout = 30;  // generous: slapd answers slowly on a loaded machine
        t->Rec.Search = c.search;
        t->Rec.BaseObject = c.base;
        t->Rec.SearchFilter = filter;
        t->Rec.ResultsLimit = c.limit;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        // A refused bind, a bad base and too few entries are answers too and show their time. Only
        // the closed port has none.
        if (c.status != 2) {
            EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        }
        if (c.plugin < 0 || PluginPath("check_ldap").empty()) continue;
        // The plugin is given a base in each case, so those that only bind pass the server's own.
        std::vector<std::string> argv = {"check_ldap", "-H", "127.0.0.1", "-p", std::to_string(c.port), "-3",
                                         "-t", "5", "-b", c.base.empty() ? SlapdServer::kBase : c.base};
        // The empty name after -D repeats our bind: a password without a user.
        if (*c.password) argv.insert(argv.end(), {"-D", "", "-P", c.password});
        if (c.search) {
            // In the plugins' range syntax "4:" means at least 4. Given for both warning and
            // critical, a shortfall is critical at once (exit code 2), which goes with our status
            // 10.
            const std::string atLeast = std::to_string(c.limit) + ":";
            argv.insert(argv.end(), {"-a", filter, "-W", atLeast, "-C", atLeast});
        }
        EXPECT_EQ(Plugin(argv), c.plugin);
    }

    // An unknown host is found out before anything is sent.
    auto t = NewTest<TLDapTest>();
    t->Rec.Server = kUnknownHost;
    t->Rec.Port = plain.Port();
    t->Rec.Timeout = 5;
    // The name does not resolve, so the result is 4 even though the port is that of a running
    // server.
    EXPECT_EQ(RunThroughFrame(*t).Status, 4);
}

// Bind and search share one time-out: each answered after 3 s, the search cannot finish within 5 s.
TEST(LdapTestThread, BindAndSearchShareTheTimeout) {
    if (!SlapdServer::Available()) GTEST_SKIP() << "slapd is not installed (scripts/deps)";
    SlapdServer slapd(3, false);
    ASSERT_TRUE(slapd.Ready()) << slapd.Log();
    // Holds back each answer by 3 s. The bind is answered at about 3 s and leaves 2 s, while the
    // search would need until about 6 s.
    DelayingRelay slow(slapd.Port(), 3000);
    auto t = NewTest<TLDapTest>();
    t->Rec.Server = "127.0.0.1";
    t->Rec.Port = slow.Port();
    t->Rec.Timeout = 5;
    t->Rec.Search = true;
    t->Rec.BaseObject = SlapdServer::kBase;
    t->Rec.SearchFilter = "(objectClass=*)";
    // The steady clock is not moved by changes of the system time, which would upset the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    const FrameResult r = RunThroughFrame(*t);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The server did answer the bind, so the missing search result counts as bad (8), not as no
    // answer (2).
    EXPECT_EQ(r.Status, 8);
    // The two bounds pin the end to the shared limit: not before 5 s, and soon after it. Had the
    // search been given 5 s of its own, its answer would have arrived at about 6 s and the check
    // would have passed.
    EXPECT_GE(took.count(), 5000);
    EXPECT_LT(took.count(), 5300);
}

namespace {

// An SNTP server stand-in whose clock runs aheadSec ahead of this computer's (chrony cannot serve a
// shifted clock without moving the system's).
FakeUdpServer::Handler ShiftedNtp(int aheadSec) {
    // aheadSec is captured by value, so the handler stays valid after this function has returned.
    return [aheadSec](const std::string& request) {
        // An NTP packet has at least 48 bytes. For anything shorter the handler returns an empty
        // string, as the silent servers in these tests do.
        if (request.size() < 48) return std::string();
        // All fields start as zero; apart from the first two bytes, only the transmit time at
        // bytes 40 to 47 is filled in.
        std::string reply(48, '\0');
        reply[0] = 0x24;  // version 4, server
        // Stratum 1, a primary server. A 0 here would mark the packet as a refusal rather than as
        // a time.
        reply[1] = 1;
        // Half a second more, so that the whole seconds of the difference are aheadSec despite the
        // time the answer takes.
        const auto now = std::chrono::system_clock::now().time_since_epoch() + std::chrono::milliseconds(500);
        const auto sec = std::chrono::duration_cast<std::chrono::seconds>(now);
        // What is left after the whole seconds, so it is below 1000000000; that also keeps the
        // shift by 32 bits below within 64 bits.
        const uint64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - sec).count();
        // NTP counts seconds from 1900 and the system clock from 1970; the constant is the
        // distance between the two.
        const uint32_t ntp = static_cast<uint32_t>(sec.count() + 2208988800LL + aheadSec);
        // The fraction is counted in steps of 1/2^32 second: half a second, 500000000 ns, becomes
        // 2147483648.
        const uint32_t fraction = static_cast<uint32_t>((nanos << 32) / 1000000000ULL);
        // Writes both numbers with the highest byte first, as the protocol wants: i = 0 shifts by
        // 24 and i = 3 by 0.
        for (int i = 0; i < 4; ++i) {
            reply[40 + i] = static_cast<char>(ntp >> (24 - 8 * i));
            reply[44 + i] = static_cast<char>(fraction >> (24 - 8 * i));
        }
        return reply;
    };
}

}  // namespace

// The same clock, 90 s ahead, is judged by different limits: 60 makes it bad, 100 makes it good,
// and without the check an answer alone counts as alive.
TEST(NtpTestThread, DifferenceAndDisplayModes) {
    FakeUdpServer ahead(ShiftedNtp(90));
    struct Case {
        const char* what;
        bool check;
        int limit;
        // Selects what the reply shows: 0 the response time, 1 the server's time, 2 the difference
        // between the clocks.
        int mode;
        uint8_t status;
    } cases[] = {
        {"90 s ahead, limit 60", true, 60, 2, 8},
        {"90 s ahead, limit 100", true, 100, 0, 7},
        {"no difference check", false, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TNTPTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = ahead.Port();
        t->Rec.Timeout = 2;
        t->Rec.UseDifferenceLimit = c.check;
        t->Rec.DifferenceLimit = c.limit;
        t->Rec.DisplayMode = static_cast<uint8_t>(c.mode);
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        if (c.mode == 0) {
            EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        } else if (c.mode == 2) {
            // The 90 s as hours, minutes and seconds. The comparison can be exact because the half
            // second added by ShiftedNtp absorbs the delay of the answer.
            EXPECT_EQ(r.Reply, "00:01:30");
        } else {
            // The server's time (UTC), 90 s after this computer's UTC time.
            TDateTime shown = 0;
            // Parsed with the program's own format settings, the ones a displayed date has to
            // follow; text that is no date stops the test here.
            ASSERT_TRUE(TryStrToDateTime(r.Reply, shown, *FormatSettings())) << r.Reply;
            // TDateTime counts days from 30 December 1899, and 25569 is 1 January 1970 on that
            // scale. Dividing the Unix seconds by 86400 adds the days since then.
            const double utcNow = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;
            // Turned back into seconds. The 3 s of tolerance cover the rounding to whole seconds
            // on both sides and the time between the answer and this line.
            EXPECT_NEAR((shown - utcNow) * 86400.0, 90.0, 3.0) << r.Reply;
        }
    }
}

TEST(NtpTestThread, SilenceIsRetriedThenNoAnswer) {
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    auto t = NewTest<TNTPTest>();
    t->Rec.Server = "127.0.0.1";
    t->Rec.Port = silent.Port();
    t->Rec.Timeout = 1;
    // Counts the tries in all, not the repeats after the first: 3 means exactly the three requests
    // expected below.
    t->Rec.Retries = 3;
    const FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");
    EXPECT_EQ(silent.Requests().size(), 3u);

    // The same test object is run again with only the server changed, so the 4 is due to the name
    // alone.
    t->Rec.Server = kUnknownHost;
    EXPECT_EQ(RunThroughFrame(*t).Status, 4);
}

TEST(NtpTestThread, ChronyBesideCheckNtpTime) {
    if (!ChronyServer::Available()) GTEST_SKIP() << "chrony is not installed (scripts/deps) or not root";
    ChronyServer chrony(true);
    ASSERT_TRUE(chrony.Ready());
    auto t = NewTest<TNTPTest>();
    t->Rec.Server = "127.0.0.1";
    t->Rec.Port = chrony.Port();
    t->Rec.Timeout = 3;
    t->Rec.UseDifferenceLimit = true;
    t->Rec.DifferenceLimit = 60;
    EXPECT_EQ(RunThroughFrame(*t).Status, 7);
    if (PluginPath("check_ntp_time").empty()) return;
    // Warning and critical have the same limit as our check, so the plugin has no state between
    // good and critical for the offset.
    EXPECT_EQ(Plugin({"check_ntp_time", "-H", "127.0.0.1", "-p", std::to_string(chrony.Port()), "-w", "60", "-c",
                      "60", "-t", "3"}),
              0);
}

TEST(RadiusTestThread, AcceptRejectAndSecret) {
    if (!FreeRadiusServer::Available()) GTEST_SKIP() << "freeradius is not installed (scripts/deps)";
    FreeRadiusServer radius(std::vector<std::pair<std::string, std::string>>{{"bob", "pw"}});
    ASSERT_TRUE(radius.Ready()) << radius.Log();
    struct Case {
        const char* what;
        const char* password;
        const char* secret;
        // Decides how a verified answer is judged. When on, accept is 7 and reject is 8; when off,
        // either one proves the server alive and gives 1.
        bool rejectIsBad;
        uint8_t status;
        // Off only for the wrong secret. The authenticator of a RADIUS answer is computed with the
        // secret, so this answer fails verification and no time is shown for it.
        bool timed;
    } cases[] = {
        {"accept, reject is bad", "pw", FreeRadiusServer::kSecret, true, 7, true},
        {"reject, reject is bad", "wrong", FreeRadiusServer::kSecret, true, 8, true},
        {"reject, any answer is alive", "wrong", FreeRadiusServer::kSecret, false, 1, true},
        {"accept", "pw", FreeRadiusServer::kSecret, false, 1, true},
        {"wrong secret: the answer cannot be verified", "pw", "not-the-secret", true, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = NewTest<TRadiusTest>();
        t->Rec.Server = "127.0.0.1";
        t->Rec.Port = radius.Port();
        t->Rec.Timeout = 2;
        // A single try is enough because the server answers each case, if only with a reject.
        t->Rec.Retries = 1;
        t->Rec.Username = "bob";
        t->Rec.Password = c.password;
        t->Rec.Secret = c.secret;
        t->Rec.RejectIsBad = c.rejectIsBad;
        const FrameResult r = RunThroughFrame(*t);
        EXPECT_EQ(r.Status, c.status);
        if (c.timed) EXPECT_TRUE(EndsWithMs(r.Reply)) << r.Reply;
        else EXPECT_EQ(r.Reply, "");
    }
}

TEST(RadiusTestThread, SilenceIsRetriedThenNoAnswer) {
    FakeUdpServer silent([](const std::string&) { return std::string(); });
    auto t = NewTest<TRadiusTest>();
    t->Rec.Server = "127.0.0.1";
    t->Rec.Port = silent.Port();
    t->Rec.Timeout = 1;
    t->Rec.Retries = 3;
    t->Rec.Username = "bob";
    t->Rec.Password = "pw";
    t->Rec.Secret = "s";
    const FrameResult r = RunThroughFrame(*t);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");
    const auto requests = silent.Requests();
    // Stops the test if a request is missing, because the next expectation indexes the first two.
    ASSERT_EQ(requests.size(), 3u);
    // Each try is a request of its own (a new request authenticator).
    EXPECT_NE(requests[0].substr(4, 16), requests[1].substr(4, 16));
}

// None of these checks runs through an agent: with one set, the run says so and sends the agent nothing.
TEST(ServiceChecksThroughAgent, NotImplemented) {
    FakeAgent agent("pw");
    // The key has to match the AgentId set in the loop, so that the frame knows the agent and the
    // refusal is not due to a missing record.
    const std::map<int32_t, TAgentRecord> agents = {{7, TAgentRecord{"127.0.0.1", agent.Port(), 2000, "pw"}}};
    // Held through the base class so that one loop can run six kinds of test. Their settings stay
    // at the defaults, because the outcome must not depend on them.
    std::vector<std::unique_ptr<TCustomTest>> tests;
    tests.push_back(std::make_unique<TSMTPTest>());
    tests.push_back(std::make_unique<TPopTest>());
    tests.push_back(std::make_unique<TIMapTest>());
    tests.push_back(std::make_unique<TLDapTest>());
    tests.push_back(std::make_unique<TNTPTest>());
    tests.push_back(std::make_unique<TRadiusTest>());
    for (auto& t : tests) {
        SCOPED_TRACE(t->GetMethodId());
        t->TestId = 1;
        t->AgentId = 7;
        const FrameResult r = RunThroughFrame(*t, agents);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Reply, "not implemented");
    }
    // The agent was reachable and had the right password, so an empty list shows that the frame
    // never asked it.
    EXPECT_TRUE(agent.Requests().empty());
}

#ifdef NV_NORVAN_PROGRAM
// The monitor program itself runs the checks from its list: "norvan /service" with an SMTP test against
// the SMTP sink and an NTP test against a clock 90 s ahead; their results reach the common log.
TEST(ServiceChecksInTheMonitor, ResultsInTheCommonLog) {
    if (!AiosmtpdServer::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/deps)";
    AiosmtpdServer smtp(true);
    ASSERT_TRUE(smtp.Ready());
    // Lives until the end of the test, since the monitor asks it from another process while the
    // log is being polled.
    FakeUdpServer ahead(ShiftedNtp(90));
    TempHome home;
    std::filesystem::create_directories(home.File("Logs"));
    ::setenv("NORVANE_REGISTRY", home.File("registry.ini").c_str(), 1);
    {
        // The block ends before the monitor is started: the list is saved to its file, and the
        // program reads it from there.
        TFoldersList folders;
        TTestList tests;
        NewTestList(folders, tests);
        // Settings that both tests need to be run by the monitor itself. The interval is in days,
        // so 10.0 / 86400.0 is 10 s, and without UseCommonLog the results would not reach the log
        // read below.
        const auto listed = [](TCustomTest& t) {
            t.Interval = 10.0 / 86400.0;
            t.ScheduleId = -1;
            t.AlertProfileId = -1;
            t.AgentId = -1;
            t.UseCommonLog = true;
        };
        auto mail = std::make_unique<TSMTPTest>();
        listed(*mail);
        mail->Title = "mail-sink";
        mail->Rec.Server = "127.0.0.1";
        mail->Rec.Port = smtp.Port();
        mail->Rec.Timeout = 3;
        mail->Rec.VRFY = true;
        mail->Rec.Username = "postmaster@example.org";
        // Gives the test away to the list, so mail is empty from here on and its fields must be
        // set before.
        tests.AddTest(std::move(mail), false);
        auto clock = std::make_unique<TNTPTest>();
        listed(*clock);
        clock->Title = "clock-ahead";
        clock->Rec.Server = "127.0.0.1";
        clock->Rec.Port = ahead.Port();
        clock->Rec.Timeout = 2;
        clock->Rec.UseDifferenceLimit = true;
        clock->Rec.DifferenceLimit = 60;
        clock->Rec.DisplayMode = 2;
        tests.AddTest(std::move(clock), false);
        SaveTestListFile(home.File("watch.nvl"), folders, tests);
    }
    TIniFile ini(home.File("norvan.ini"));
    nvtest::WriteListLoadingServiceSettings(ini, home.File("watch.nvl"));
    // Writes the settings to disk. This has to come before the start, as the program finds its
    // list through them.
    ini.UpdateFile();

    NorvanProcess norvan(home);
    ASSERT_TRUE(norvan.Start(NV_NORVAN_PROGRAM, {"/service"}));
    // Waiting for this line separates a monitor that did not start from checks that gave no
    // result; on failure the program's own output is shown.
    ASSERT_TRUE(norvan.WaitForLog("\tSys\tMonitor started")) << norvan.Output();
    const std::string logFile = home.File("Logs/nvmonitor.txt");
    std::string log;
    // Polls for up to 30 s in steps of 100 ms and stops once both titles are in the log. With an
    // interval of 10 s there is time for more than one run of each test.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        // The log may not exist yet in the first rounds; that counts as empty and the loop goes
        // on.
        log = FileExists(logFile) ? ReadWholeFile(logFile) : "";
        if (log.find("mail-sink") != std::string::npos && log.find("clock-ahead") != std::string::npos) break;
    }
    ::unsetenv("NORVANE_REGISTRY");
    // Both stay empty if the time ran out, so the expectations below fail and print the log.
    std::string mailLine, clockLine;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // A later line replaces an earlier one, so the most recent result of each test is judged.
        if (line.find("mail-sink") != std::string::npos) mailLine = line;
        if (line.find("clock-ahead") != std::string::npos) clockLine = line;
    }
    EXPECT_NE(mailLine.find("\tOk\t"), std::string::npos) << log;
    // The tabs tie the status to the reply beside it: 90 s against a limit of 60 is "Bad", shown
    // as a difference of 00:01:30.
    EXPECT_NE(clockLine.find("\tBad\t00:01:30\t"), std::string::npos) << log;
}
#endif

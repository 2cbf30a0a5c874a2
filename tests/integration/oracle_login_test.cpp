// The Oracle login against a stand-in client library built by the tests (no server or client of that
// kind exists in Debian), bound at run time through $NORVANE_OCI_LIBRARY.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/model/test_classes.h"
#include "engine/probes/oracle_db.h"
#include "tests/support/frame_runner.h"
#include "tests/support/temp_home.h"

using namespace nv;
using namespace nvtest;

namespace {

// Points the program at a library and logs the stand-in's calls into the test's folder.
class OciEnv {
public:
    // Has to exist before a TOracleDB is made, as the library is chosen through the environment. A
    // failure left from elsewhere is cleared, and "tiger" becomes the one password that is
    // accepted.
    explicit OciEnv(const std::string& library) : log_(home_.File("oci.log")) {
        ::setenv("NORVANE_OCI_LIBRARY", library.c_str(), 1);
        ::setenv("NV_FAKE_OCI_LOG", log_.c_str(), 1);
        ::unsetenv("NV_FAKE_OCI_FAIL");
        ::setenv("NV_FAKE_OCI_PASSWORD", "tiger", 1);
    }
    // The environment belongs to the whole process, so nothing set here may reach the next test.
    ~OciEnv() {
        for (const char* v : {"NORVANE_OCI_LIBRARY", "NV_FAKE_OCI_LOG", "NV_FAKE_OCI_FAIL", "NV_FAKE_OCI_PASSWORD"})
            ::unsetenv(v);
    }
    // Reading also empties the log, so a result holds only the calls made since the previous
    // reading. Keep it in a variable when more than one thing is checked.
    std::string Calls() {
        std::ifstream in(log_);
        std::stringstream ss;
        ss << in.rdbuf();
        std::ofstream(log_, std::ios::trunc).close();
        return ss.str();
    }

private:
    // Declared before log_, whose path is made from it.
    TempHome home_;
    std::string log_;
};

FrameResult RunOracle(const std::string& password) {
    TOracleTest t;
    t.TestId = 1;
    t.AgentId = -1;
    t.Rec.Server = "db.example:1521/orcl";
    t.Rec.User = "scott";
    t.Rec.Password = password;
    return RunThroughFrame(t);
}

// Returns an empty text when the connection succeeds. Only EOracleError is caught; another
// exception would leave the helper and fail the test.
std::string ErrorOf(TOracleDB& db) {
    try {
        db.Connect();
    } catch (const EOracleError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(OracleLogin, VerdictsThroughTheFrame) {
    OciEnv env(NV_FAKE_OCI);
    FrameResult r = RunOracle("tiger");
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(std::regex_match(r.Reply, std::regex("[0-9]+ ms"))) << r.Reply;
    const std::string calls = env.Calls();
    EXPECT_NE(calls.find("OCIInitialize 1\n"), std::string::npos) << "threaded mode";
    EXPECT_NE(calls.find("OCIServerAttach db.example:1521/orcl\n"), std::string::npos);
    EXPECT_NE(calls.find("OCIAttrSet user=scott\n"), std::string::npos);
    EXPECT_NE(calls.find("OCISessionBegin 1\n"), std::string::npos) << "database credentials";
    EXPECT_NE(calls.find("OCISessionEnd\n"), std::string::npos);
    EXPECT_EQ(calls.find("BAD"), std::string::npos) << calls;

    r = RunOracle("wrong");
    EXPECT_EQ(r.Status, 2);
    // A refused login shows no error text in the reply; the message is seen only by callers of
    // TOracleDB, as in the next test.
    EXPECT_EQ(r.Reply, "");
    EXPECT_EQ(env.Calls().find("BAD"), std::string::npos);
}

TEST(OracleLogin, ErrorsAndHandles) {
    OciEnv env(NV_FAKE_OCI);
    TOracleDB db;
    db.Server = "orcl";
    db.UserName = "scott";
    db.Password = "wrong";
    EXPECT_EQ(ErrorOf(db), "Oracle error #1017: ORA-01017: invalid username/password; logon denied");
    EXPECT_FALSE(db.Connected);
    db.Disconnect();
    std::string calls = env.Calls();
    // The session never began: it is not ended, but every handle that was made is freed once.
    EXPECT_EQ(calls.find("OCISessionEnd"), std::string::npos);
    EXPECT_EQ(calls.find("BAD"), std::string::npos) << calls;
    // Looks for each handle type by number without regard to the order of the calls. Type 9 is the
    // session handle, which is made even though the login is refused.
    for (const char* h : {"OCIHandleFree 8\n", "OCIHandleFree 3\n", "OCIHandleFree 9\n", "OCIHandleFree 2\n",
                          "OCIHandleFree 1\n"})
        EXPECT_NE(calls.find(h), std::string::npos) << h;

    // A failing attach: the session handle was never allocated and is not freed.
    ::setenv("NV_FAKE_OCI_FAIL", "OCIServerAttach", 1);
    // With the right password only the forced attach failure is left to stop the login.
    db.Password = "tiger";
    EXPECT_EQ(ErrorOf(db).rfind("Oracle error #12545: ", 0), 0u);
    db.Disconnect();
    calls = env.Calls();
    EXPECT_EQ(calls.find("OCIHandleFree 9"), std::string::npos);
    // A server that was not attached must not be detached either.
    EXPECT_EQ(calls.find("OCIServerDetach"), std::string::npos);
    EXPECT_EQ(calls.find("BAD"), std::string::npos) << calls;
    ::unsetenv("NV_FAKE_OCI_FAIL");
    db.Disconnect();  // twice is harmless
    // An empty log proves that the second call did not reach the library at all.
    EXPECT_EQ(env.Calls(), "");
    // The same object must be able to connect after two failures, so Disconnect has to leave it in
    // a usable state.
    EXPECT_EQ(ErrorOf(db), "");
    EXPECT_TRUE(db.Connected);
}

TEST(OracleLogin, CheckTable) {
    OciEnv env(NV_FAKE_OCI);
    TOracleDB db;
    // Only particular codes raise an error; others come back unchanged, even a negative one such
    // as -5.
    for (int ok : {0, 1, 7, -5})
        EXPECT_EQ(db.Check(ok), ok);
    // These codes are turned into exceptions before any connection exists, so most texts cannot
    // depend on an error record from the library.
    const std::pair<int, std::string> raised[] = {
        {99, "Oracle error : OCI need data"},
        {100, "Oracle error : OCI no data"},
        {-3123, "Oracle error : OCI still execute"},
        {-2, "Oracle error : OCI invalid handle"},
        {-1, "Oracle error #0: "},  // no error handle yet: no record to report
    };
    for (const auto& [status, text] : raised) {
        SCOPED_TRACE(status);
        try {
            db.Check(status);
            ADD_FAILURE() << "no exception";
        } catch (const EOracleError& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
}

TEST(OracleLogin, MissingEntryPointIsAnError) {
    // This library loads but lacks one function. The object can still be made, and it is Connect
    // that fails and names the missing function.
    OciEnv env(NV_FAKE_OCI_PARTIAL);
    TOracleDB db;
    db.UserName = "scott";
    db.Password = "tiger";
    EXPECT_EQ(ErrorOf(db), "Oracle error : OCI entry point OCISessionBegin not found");
    EXPECT_FALSE(db.Connected);
    EXPECT_EQ(RunOracle("tiger").Status, 2);
}

TEST(OracleLogin, NoLibrary) {
    OciEnv env("/nonexistent/libclntsh.so");
    try {
        // Here the constructor itself raises, in contrast to a missing entry point, which shows
        // only on Connect.
        TOracleDB db;
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot load OCI dll !");
    }
    const FrameResult r = RunOracle("tiger");
    // Through the frame the exception becomes an ordinary failed test, status 2 with an empty
    // reply, just like a refused login.
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Reply, "");
}

#include "engine/cycle/test_thread_classes.h"

#include "core/model/custom_test.h"
#include "core/base/exceptions.h"
#include "engine/cycle/test_thread.h"
#include "engine/checks/count_files_test_thread.h"
#include "engine/checks/dns_test_thread.h"
#include "engine/checks/drive_test_thread.h"
#include "engine/checks/file_compare_test_thread.h"
#include "engine/checks/file_crc_test_thread.h"
#include "engine/checks/file_test_thread.h"
#include "engine/checks/folder_test_thread.h"
#include "engine/checks/http_test_thread.h"
#include "engine/checks/nt_log_test_thread.h"
#include "engine/checks/odbc_test_thread.h"
#include "engine/checks/ping_test_thread.h"
#include "engine/checks/sql_server_test_thread.h"
#include "engine/checks/tcp_test_thread.h"
#include "engine/checks/text_log_test_thread.h"
#include "engine/checks/trace_test_thread.h"
#include "engine/checks/udp_test_thread.h"
#include "engine/checks/unc_test_thread.h"
#include "engine/checks/url_test_thread.h"

namespace nv {

namespace {

// Stands for a check whose thread class is not built in yet.
class TPlaceholderTestThread final : public TCustomTestThread {
public:
    using TCustomTestThread::TCustomTestThread;

protected:
    void DoLocalTest() override {
        Status = 3;
        Reply = "not implemented";
    }
};

std::unique_ptr<TCustomTestThread> CreatePlaceholder(TCustomTest& test) {
    return std::make_unique<TPlaceholderTestThread>(test);
}

// clang-format off
const std::array<TTestThreadClass, kTestMethodsCount> kClasses = {{
    {0,  "TPingTestThread",        false, &CreatePingTestThread},
    {1,  "TTCPTestThread",         false, &CreateTCPTestThread},
    {2,  "TURLTestThread",         true,  &CreateURLTestThread},
    {3,  "TDriveTestThread",       true,  &CreateDriveTestThread},
    {4,  "TFolderTestThread",      true,  &CreateFolderTestThread},
    {5,  "TFileTestThread",        true,  &CreateFileTestThread},
    {6,  "TExternalTestThread",    true,  &CreatePlaceholder},
    {7,  "TDLLTestThread",         false, &CreatePlaceholder},
    {8,  "TFileCRCTestThread",     true,  &CreateFileCRCTestThread},
    {9,  "TOracleTestThread",      true,  &CreateOracleTestThread},
    {10, "TUNCTestThread",         true,  &CreateUNCTestThread},
    {11, "TIbSQLTestThread",       false, &CreateIbSQLTestThread},
    {12, "TMsSQLTestThread",       false, &CreateMsSQLTestThread},
    {13, "TMySQLTestThread",       false, &CreateMySQLTestThread},
    {14, "TPgSQLTestThread",       false, &CreatePgSQLTestThread},
    {15, "TSySQLTestThread",       false, &CreateSySQLTestThread},
    {16, "TProcessTestThread",     true,  &CreatePlaceholder},
    {17, "TServiceTestThread",     true,  &CreatePlaceholder},
    {18, "TSNMPTestThread",        false, &CreatePlaceholder},
    {19, "TNtLogTestThread",       true,  &CreateNtLogTestThread},
    {20, "TCPUTestThread",         true,  &CreatePlaceholder},
    {21, "TFileCompareTestThread", true,  &CreateFileCompareTestThread},
    {22, "TODBCTestThread",        true,  &CreateODBCTestThread},
    {23, "TSMTPTestThread",        false, &CreatePlaceholder},
    {24, "TPOP3TestThread",        false, &CreatePlaceholder},
    {25, "TIMAPTestThread",        false, &CreatePlaceholder},
    {26, "TDNSTestThread",         false, &CreateDNSTestThread},
    {27, "TLDAPTestThread",        false, &CreatePlaceholder},
    {28, "TTraceTestThread",       false, &CreateTraceTestThread},
    {29, "TCountFilesTestThread",  true,  &CreateCountFilesTestThread},
    {30, "TRASTestThread",         false, &CreatePlaceholder},
    {31, "TPerfTestThread",        true,  &CreatePlaceholder},
    {32, "TScriptTestThread",      true,  &CreatePlaceholder},
    {33, "TUdpTestThread",         false, &CreateUdpTestThread},
    {34, "TNtpTestThread",         false, &CreatePlaceholder},
    {35, "TRadiusTestThread",      false, &CreatePlaceholder},
    {36, "THttpTestThread",        false, &CreateHttpTestThread},
    {37, "TTextLogTestThread",     true,  &CreateTextLogTestThread},
}};
// clang-format on

}  // namespace

const std::array<TTestThreadClass, kTestMethodsCount>& TestThreadClasses() { return kClasses; }

const TTestThreadClass& TestThreadClass(int methodId) {
    if (methodId < 0 || methodId >= kTestMethodsCount) throw Exception("Unknown test method");
    return kClasses[static_cast<size_t>(methodId)];
}

std::unique_ptr<TCustomTestThread> CreateTestThread(TCustomTest& test) {
    return TestThreadClass(test.GetMethodId()).Create(test);
}

}  // namespace nv

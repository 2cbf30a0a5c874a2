/*
 * Ties each numeric test method id to a factory function and to the flag that decides whether a
 * local check switches to the service logon user. Lookup is by position, so the row order is part
 * of the contract: row n must describe method n. CreateTestThread reads the id from the test,
 * finds the row and calls its factory, and the resulting object is then handed to
 * TCustomTestThread::Start. Start comes back to the same row, through RunsAsServiceUser, when a
 * run has no agent. The table is constant, so lookups need no lock.
 */
#include "engine/cycle/test_thread_classes.h"

#include "core/model/custom_test.h"
#include "core/base/exceptions.h"
#include "engine/cycle/test_thread.h"
#include "engine/checks/count_files_test_thread.h"
#include "engine/checks/cpu_test_thread.h"
#include "engine/checks/dll_test_thread.h"
#include "engine/checks/dns_test_thread.h"
#include "engine/checks/drive_test_thread.h"
#include "engine/checks/external_test_thread.h"
#include "engine/checks/file_compare_test_thread.h"
#include "engine/checks/file_crc_test_thread.h"
#include "engine/checks/file_test_thread.h"
#include "engine/checks/folder_test_thread.h"
#include "engine/checks/http_test_thread.h"
#include "engine/checks/imap_test_thread.h"
#include "engine/checks/ldap_test_thread.h"
#include "engine/checks/nt_log_test_thread.h"
#include "engine/checks/ntp_test_thread.h"
#include "engine/checks/odbc_test_thread.h"
#include "engine/checks/perf_test_thread.h"
#include "engine/checks/ping_test_thread.h"
#include "engine/checks/pop3_test_thread.h"
#include "engine/checks/process_test_thread.h"
#include "engine/checks/radius_test_thread.h"
#include "engine/checks/ras_test_thread.h"
#include "engine/checks/script_test_thread.h"
#include "engine/checks/service_test_thread.h"
#include "engine/checks/smtp_test_thread.h"
#include "engine/checks/snmp_test_thread.h"
#include "engine/checks/sql_server_test_thread.h"
#include "engine/checks/tcp_test_thread.h"
#include "engine/checks/text_log_test_thread.h"
#include "engine/checks/trace_test_thread.h"
#include "engine/checks/udp_test_thread.h"
#include "engine/checks/unc_test_thread.h"
#include "engine/checks/url_test_thread.h"

namespace nv {

namespace {

// clang-format off
const std::array<TTestThreadClass, kTestMethodsCount> kClasses = {{
    {0,  "TPingTestThread",        false, &CreatePingTestThread},
    {1,  "TTCPTestThread",         false, &CreateTCPTestThread},
    {2,  "TURLTestThread",         true,  &CreateURLTestThread},
    {3,  "TDriveTestThread",       true,  &CreateDriveTestThread},
    {4,  "TFolderTestThread",      true,  &CreateFolderTestThread},
    {5,  "TFileTestThread",        true,  &CreateFileTestThread},
    {6,  "TExternalTestThread",    true,  &CreateExternalTestThread},
    {7,  "TDLLTestThread",         false, &CreateDLLTestThread},
    {8,  "TFileCRCTestThread",     true,  &CreateFileCRCTestThread},
    {9,  "TOracleTestThread",      true,  &CreateOracleTestThread},
    {10, "TUNCTestThread",         true,  &CreateUNCTestThread},
    {11, "TIbSQLTestThread",       false, &CreateIbSQLTestThread},
    {12, "TMsSQLTestThread",       false, &CreateMsSQLTestThread},
    {13, "TMySQLTestThread",       false, &CreateMySQLTestThread},
    {14, "TPgSQLTestThread",       false, &CreatePgSQLTestThread},
    {15, "TSySQLTestThread",       false, &CreateSySQLTestThread},
    {16, "TProcessTestThread",     true,  &CreateProcessTestThread},
    {17, "TServiceTestThread",     true,  &CreateServiceTestThread},
    {18, "TSNMPTestThread",        false, &CreateSNMPTestThread},
    {19, "TNtLogTestThread",       true,  &CreateNtLogTestThread},
    {20, "TCPUTestThread",         true,  &CreateCPUTestThread},
    {21, "TFileCompareTestThread", true,  &CreateFileCompareTestThread},
    {22, "TODBCTestThread",        true,  &CreateODBCTestThread},
    {23, "TSMTPTestThread",        false, &CreateSMTPTestThread},
    {24, "TPOP3TestThread",        false, &CreatePOP3TestThread},
    {25, "TIMAPTestThread",        false, &CreateIMAPTestThread},
    {26, "TDNSTestThread",         false, &CreateDNSTestThread},
    {27, "TLDAPTestThread",        false, &CreateLDAPTestThread},
    {28, "TTraceTestThread",       false, &CreateTraceTestThread},
    {29, "TCountFilesTestThread",  true,  &CreateCountFilesTestThread},
    {30, "TRASTestThread",         false, &CreateRASTestThread},
    {31, "TPerfTestThread",        true,  &CreatePerfTestThread},
    {32, "TScriptTestThread",      true,  &CreateScriptTestThread},
    {33, "TUdpTestThread",         false, &CreateUdpTestThread},
    {34, "TNtpTestThread",         false, &CreateNtpTestThread},
    {35, "TRadiusTestThread",      false, &CreateRadiusTestThread},
    {36, "THttpTestThread",        false, &CreateHttpTestThread},
    {37, "TTextLogTestThread",     true,  &CreateTextLogTestThread},
}};
// clang-format on

}  // namespace

// The reference is to a table with static lifetime, so callers may keep it. An index into the
// array equals the method id of that row.
const std::array<TTestThreadClass, kTestMethodsCount>& TestThreadClasses() { return kClasses; }

// Checks the range and then indexes directly, with no search. Id 17 gives the TServiceTestThread
// row, whose flag is true, while 38 and -1 both throw.
const TTestThreadClass& TestThreadClass(int methodId) {
    // The negative test has to come before the cast below, which would turn -1 into a huge index
    // far beyond the array.
    if (methodId < 0 || methodId >= kTestMethodsCount) throw Exception("Unknown test method");
    // MethodId in the row is not compared with the argument, so a row inserted out of order would
    // silently create the wrong kind of check.
    return kClasses[static_cast<size_t>(methodId)];
}

// The factory receives nothing but the test, so a caller that wants BeforeStatus, OnResult or
// OnTerminate sets them on the returned object before passing it to Start. Call it in the main
// thread, because the base constructor clones the listed test.
std::unique_ptr<TCustomTestThread> CreateTestThread(TCustomTest& test) {
    // An unknown id throws here before a factory is called, so the test has not yet been cloned or
    // given a new status.
    return TestThreadClass(test.GetMethodId()).Create(test);
}

}  // namespace nv

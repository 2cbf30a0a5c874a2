#pragma once
// The one table of the 38 test methods: id, class, keyword of the text export, parameter record
// and whether numeric replies are read as floats. Loading, saving, copying, the text import and
// export and the editors all look a method up here.
#include <array>
#include <memory>
#include <string>

#include "core/model/test_record_fields.h"

// clang-format off
//  X(id, class, keyword, record, float replies)
#define NV_TEST_METHODS(X) \
    X(0,  TPingTest,         "Ping",         TPingRec,         false) \
    X(1,  TTCPTest,          "Tcp",          TTCPRec,          false) \
    X(2,  TURLTest,          "Url",          TURLRec,          false) \
    X(3,  TDiskSpaceTest,    "DriveSpace",   TDiskSpaceRec,    false) \
    X(4,  TFolderSizeTest,   "FileSize",     TFolderSizeRec,   false) \
    X(5,  TFileExistsTest,   "FileExists",   TFileExistsRec,   false) \
    X(6,  TExternalProgTest, "ExternalPrg",  TExternalProgRec, false) \
    X(7,  TDLLTest,          "Plugin-DLL",   TDLLRec,          false) \
    X(8,  TFileCRCTest,      "FileCRC",      TFileCRCRec,      false) \
    X(9,  TOracleTest,       "Oracle",       TSQLServerRec,    false) \
    X(10, TUNCTest,          "UNC",          TUNCRec,          false) \
    X(11, TIBSQLTest,        "Interbase",    TSQLServerRec,    false) \
    X(12, TMsSQLTest,        "MSSQL",        TSQLServerRec,    false) \
    X(13, TMySQLTest,        "MYSQL",        TSQLServerRec,    false) \
    X(14, TPgSQLTest,        "Postgre",      TSQLServerRec,    false) \
    X(15, TSybaseTest,       "Sybase",       TSQLServerRec,    false) \
    X(16, TProcessTest,      "Process",      TProcessRec,      false) \
    X(17, TServiceTest,      "Service",      TServiceRec,      false) \
    X(18, TSNMPTest,         "SNMP",         TSNMPRec,         true)  \
    X(19, TNTLogTest,        "NTLog",        TNTLogRec,        false) \
    X(20, TCPUTest,          "CPU",          TCPURec,          false) \
    X(21, TFileCompareTest,  "CompareFiles", TFileCompareRec,  false) \
    X(22, TODBCTest,         "ODBC",         TODBCRec,         false) \
    X(23, TSMTPTest,         "SMTP",         TSMTPRec,         false) \
    X(24, TPopTest,          "POP3",         TPopRec,          false) \
    X(25, TIMapTest,         "IMAP",         TImapRec,         false) \
    X(26, TDnsTest,          "DNS",          TDnsRec,          false) \
    X(27, TLDapTest,         "LDAP",         TLdapRec,         false) \
    X(28, TTraceTest,        "Trace",        TTraceRec,        false) \
    X(29, TCountFilesTest,   "CountFiles",   TCountFilesRec,   false) \
    X(30, TRasTest,          "RAS",          TRasRec,          false) \
    X(31, TPerfTest,         "PerfCounter",  TPerfRec,         true)  \
    X(32, TScriptTest,       "Script",       TScriptRec,       false) \
    X(33, TUDPTest,          "UDP",          TUDPRec,          false) \
    X(34, TNTPTest,          "NTP",          TNTPRec,          false) \
    X(35, TRadiusTest,       "Radius",       TRadiusRec,       false) \
    X(36, THTTPTest,         "HTTP",         THTTPRec,         false) \
    X(37, TTextLogTest,      "TextLog",      TTextLogRec,      false)
// clang-format on

namespace nv {

class TCustomTest;

constexpr int kTestMethodsCount = 38;

struct TTestMethodInfo {
    int Id;
    const char* ClassName;
    const char* Keyword;
    const TRecordDesc* Record;
    bool FloatReplies;  // performance-counter and SNMP replies are floats
    std::unique_ptr<TCustomTest> (*Create)();
};

const std::array<TTestMethodInfo, kTestMethodsCount>& TestMethods();
// The row of a method id; throws "Unknown test method" outside 0..37.
const TTestMethodInfo& MethodInfo(int methodId);

// An empty test of the method's class; throws "Unknown test method" for other ids.
std::unique_ptr<TCustomTest> CreateTestByMethod(int methodId);

}  // namespace nv

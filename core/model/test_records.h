/*
 * Generates one plain structure per test record type from a macro list of its fields.
 * NV_TEST_RECORDS names the types, and NV_DECLARE_TEST_RECORD pastes each name onto NV_REC_ to
 * find its list. It expands that list twice, once for the members and once for the body of Put, so
 * both follow the same order. A new type needs a list and an entry in NV_TEST_RECORDS. Other code
 * may look a field up by its name at run time, as BoundTestTimeout does, so renaming a field can
 * break that lookup without a compile error.
 */
#pragma once
// The parameter records of the 38 test methods, each written once as an ordered field list from
// which both the record structure and its descriptor (read, write, copy, import, export, editors)
// are generated. Field macros: S string, B byte, W uint16, I int32, L int64, D float64, F flag,
// R(n, name) n reserved bytes, RS reserved string, V(n) the following fields exist from list
// version n on.
#include <cstdint>
#include <string>

#include "core/model/test_record_fields.h"

// clang-format off
#define NV_REC_TPingRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Host) I(Timeout) W(Retries) R(1, Reserved1) I(MaxLostRatio) B(DisplayMode) W(PacketSize) R(15, Reserved2)

// V(7) covers the fields from SendData to the end, while Host, Port, Timeout and the 13 reserved
// bytes belong to older lists too, so a new field must not go above it. Port is a uint16 here; the
// other records with a Port hold an int32.
#define NV_REC_TTCPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Host) W(Port) I(Timeout) R(13, Reserved1) \
    V(7) F(SendData) F(CheckReply) B(ReplyCheckMode) S(DataToSend) S(ExpectedReply) \
    RS(ReservedStr1) RS(ReservedStr2) RS(ReservedStr3)

// BoundTestTimeout caps Timeout whether or not UseTimeout is set. CRC is an int64, so an unsigned
// 32-bit checksum such as 4294967295 fits, which an int32 could not hold.
#define NV_REC_TURLRec(S, B, W, I, L, D, F, R, RS, V) \
    S(URL) RS(ReservedStr1) RS(ReservedStr2) F(CheckCRC) L(CRC) R(1, Reserved1) R(4, Reserved2) F(is302ok) \
    S(Expression) F(CheckContents) B(ContentsMode) F(CaseSensitive) F(WholeWordsOnly) F(UseTimeout) \
    I(Timeout) F(UseFrames) F(UseImages) F(IgnoreUnknCA) R(16, Reserved3)

#define NV_REC_TDiskSpaceRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Drive) I(MinFreeSpace) R(17, Reserved1)

// MaxSize is an int64, unlike the int32 MinFreeSpace of TDiskSpaceRec: 3000000000 fits here but
// not there.
#define NV_REC_TFolderSizeRec(S, B, W, I, L, D, F, R, RS, V) \
    S(File) F(SubFolders) L(MaxSize) R(8, Reserved1) F(UseMacros) R(17, Reserved2)

#define NV_REC_TFileExistsRec(S, B, W, I, L, D, F, R, RS, V) \
    S(File) F(OkIfExists) R(8, Reserved1) F(UseMacros) F(UseMinAge) I(MinAge) F(UseMaxAge) I(MaxAge) \
    R(17, Reserved2)

// KillAfter is this record's time-out field, in seconds. It is found by that name and bounded even
// when UseKillAfter is off: 0 becomes 60.
#define NV_REC_TExternalProgRec(S, B, W, I, L, D, F, R, RS, V) \
    S(CommandLine) RS(ReservedStr1) B(Condition) I(ErrorLevel) F(UseKillAfter) I(KillAfter) I(WindowMode) \
    R(17, Reserved1)

#define NV_REC_TDLLRec(S, B, W, I, L, D, F, R, RS, V) \
    S(DLLFile) RS(ReservedStr1) R(17, Reserved1)

#define NV_REC_TFileCRCRec(S, B, W, I, L, D, F, R, RS, V) \
    S(File) L(CRC) R(17, Reserved1)

#define NV_REC_TSQLServerRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) S(Database) S(User) S(Password) I(Port) I(Protocol) R(17, Reserved1)

#define NV_REC_TUNCRec(S, B, W, I, L, D, F, R, RS, V) \
    S(UNC) B(TestMode) I(MinFreeSpace) F(InPercent) F(UseUser) S(Username) S(Password) R(17, Reserved1)

#define NV_REC_TProcessRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Computer) S(Process) S(Username) S(Password) W(MinCount) F(UseUser) F(UseMinCount) F(UseMaxCount) \
    W(MaxCount) R(17, Reserved1)

#define NV_REC_TServiceRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Computer) S(Service) S(Username) S(Password) F(UseUser) R(17, Reserved1)

// Timeout is in milliseconds here: bounding turns -1 into 2000 and 100000000 into 86400000, which
// is one day.
#define NV_REC_TSNMPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Agent) S(Community) S(OID) S(Value) I(Timeout) I(Retries) I(Condition) R(17, Reserved1)

#define NV_REC_TNTLogRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Computer) S(Source) S(Log) S(Username) S(Password) B(CheckComp) S(CompList) B(CheckID) S(IDList) \
    B(CheckDescr) S(DescrList) B(CheckType) B(TypeSet) B(ReportMode) R(1, Reserved1) RS(ReservedStr1) \
    R(1, Reserved2) RS(ReservedStr2) F(UseUser) R(17, Reserved3)

#define NV_REC_TCPURec(S, B, W, I, L, D, F, R, RS, V) \
    S(Computer) S(Username) S(Password) B(OS) F(UseUser) I(MaxCPUUsage) R(4, Reserved1) R(17, Reserved2)

#define NV_REC_TFileCompareRec(S, B, W, I, L, D, F, R, RS, V) \
    S(File1) S(File2) I(AlertMode) F(MissingCheck) F(CheckTime) F(CheckSize) R(1, Reserved1) F(CheckContent) \
    F(CaseSensitive) F(WholeWords) F(UseMacros1) F(UseMacros2) R(17, Reserved2)

// Timeout is in seconds here, not milliseconds: bounding turns 0 into 10 and 100000 into 86400.
// Value is a string, while the field of the same name in TPerfRec is a float64.
#define NV_REC_TODBCRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Datasource) S(Login) S(Password) S(SQLQuery) S(Value) I(Timeout) I(ExecuteQuery) I(CheckField) \
    I(FieldRow) I(FieldCol) I(Condition) W(EmptyStatus) R(15, Reserved1) RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TSMTPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) S(Username) RS(ReservedStr1) I(Port) R(1, Reserved1) F(VRFY) I(Timeout) R(17, Reserved2) \
    RS(ReservedStr2) RS(ReservedStr3)

#define NV_REC_TPopRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) S(Username) S(Password) I(Port) I(Timeout) F(UseMsgsLimit) F(UseSizeLimit) I(MsgsLimit) \
    L(SizeLimit) R(17, Reserved1) RS(ReservedStr1) RS(ReservedStr2)

// The two limits differ in width: MsgsLimit is an int32 and SizeLimit an int64, as in TPopRec.
#define NV_REC_TImapRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) S(Username) S(Password) S(MailBox) I(Port) I(Timeout) F(CheckMailBox) F(UseMsgsLimit) \
    F(UseSizeLimit) F(RecentOnly) I(MsgsLimit) L(SizeLimit) R(17, Reserved1) RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TDnsRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) S(Hostname) S(ExpectedResult) R(1, Reserved1) I(Port) F(UseUDP) I(Timeout) B(QueryFlags) \
    I(QueryType) I(CheckResult) R(17, Reserved2) RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TLdapRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) RS(ReservedStr1) S(Password) S(BaseObject) S(SearchFilter) RS(ReservedStr2) I(Port) I(Timeout) \
    F(Search) R(12, Reserved1) R(1, Reserved2) I(ResultsLimit) R(13, Reserved3) RS(ReservedStr3) RS(ReservedStr4)

// The same names have other widths in TPingRec, where Retries and PacketSize are uint16 and
// DisplayMode is one byte, so a field cannot be moved between the two lists by name alone.
#define NV_REC_TTraceRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Host) S(CheckValueText) I(Timeout) I(Retries) I(PacketSize) R(8, Reserved1) I(DisplayMode) I(CheckMode) \
    I(CheckValue) R(17, Reserved2)

#define NV_REC_TCountFilesRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Folder) S(Mask) F(SubFolders) F(UseMacros) I(CountMode) L(CountValue) I(FilesLimit) R(17, Reserved1)

// Delay has no row in the time-out table, so BoundTestTimeout leaves it as it was entered.
#define NV_REC_TRasRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Connection) S(Username) S(Password) F(SavePassword) I(Retries) I(Delay) R(4, Reserved1) R(17, Reserved2) \
    RS(ReservedStr1) RS(ReservedStr2)

// This is the only list that uses D. Since operator== compares members, a record whose Value is
// NaN is not equal even to itself.
#define NV_REC_TPerfRec(S, B, W, I, L, D, F, R, RS, V) \
    S(PerfCounter) S(Username) S(Password) I(Condition) D(Value) F(UseUser) R(4, Reserved1) I(DisplayMode) \
    R(13, Reserved2) RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TScriptRec(S, B, W, I, L, D, F, R, RS, V) \
    S(ScriptFile) S(Script) S(Language) F(ExternalFile) I(Timeout) F(AllowUI) F(UseMacros) R(18, Reserved1) \
    RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TUDPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) I(Port) I(Timeout) I(Retries) S(DataToSend) S(CheckData) RS(ReservedStr1) B(AlertMode) \
    R(17, Reserved1) RS(ReservedStr2) RS(ReservedStr3)

#define NV_REC_TNTPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) I(Port) I(Timeout) I(Retries) F(UseDifferenceLimit) I(DifferenceLimit) B(DisplayMode) \
    R(17, Reserved1) RS(ReservedStr1) RS(ReservedStr2)

#define NV_REC_TRadiusRec(S, B, W, I, L, D, F, R, RS, V) \
    S(Server) I(Port) I(Timeout) I(Retries) S(Username) S(Password) S(Secret) F(RejectIsBad) R(17, Reserved1) \
    RS(ReservedStr1) RS(ReservedStr2)

// Timeout is in milliseconds with a default of 0, so bounding turns a negative value into 0 and
// keeps 0 as it is, instead of raising it to a real wait.
#define NV_REC_THTTPRec(S, B, W, I, L, D, F, R, RS, V) \
    S(URL) S(PostData) S(Agent) S(OtherHeaders) S(Username) S(Password) RS(ReservedStr1) F(AllowCookies) \
    I(ProxyId) B(Request) F(Redirect) I(Timeout) F(UseCheckTime) I(CheckTime) B(AuthMethod) S(HExpression) \
    F(CheckHeader) B(HeaderMode) F(HMatchCase) F(HWholeWord) S(CExpression) F(CheckContents) B(ContentsMode) \
    F(CMatchCase) F(CWholeWord) F(UseFrames) F(UseImages) F(CheckCRC) L(CRC) F(ResetCRC) F(TranslateMacros) \
    R(32, Reserved1) RS(ReservedStr2) RS(ReservedStr3) RS(ReservedStr4) RS(ReservedStr5)

// ReplyFilter and the two ranges matter to GetReplyModeText only when ReplyMode is neither 1 nor
// 2. Filters 1 and 2 use ReplyRange1 alone; 3 and 4 use both.
#define NV_REC_TTextLogRec(S, B, W, I, L, D, F, R, RS, V) \
    S(File) S(LookFor) RS(ReservedStr1) F(FileMacros) B(LookMode) F(MatchCase) F(WholeWord) F(UseMacros) \
    B(AlertMode) B(ReplyMode) R(4, Reserved1) B(ReplyFilter) I(ReplyRange1) I(ReplyRange2) R(33, Reserved2) \
    RS(ReservedStr2) RS(ReservedStr3) RS(ReservedStr4) RS(ReservedStr5)

// Every record type once (the six SQL server tests share TSQLServerRec).
#define NV_TEST_RECORDS(X) \
    X(TPingRec) X(TTCPRec) X(TURLRec) X(TDiskSpaceRec) X(TFolderSizeRec) X(TFileExistsRec) \
    X(TExternalProgRec) X(TDLLRec) X(TFileCRCRec) X(TSQLServerRec) X(TUNCRec) X(TProcessRec) \
    X(TServiceRec) X(TSNMPRec) X(TNTLogRec) X(TCPURec) X(TFileCompareRec) X(TODBCRec) X(TSMTPRec) \
    X(TPopRec) X(TImapRec) X(TDnsRec) X(TLdapRec) X(TTraceRec) X(TCountFilesRec) X(TRasRec) \
    X(TPerfRec) X(TScriptRec) X(TUDPRec) X(TNTPRec) X(TRadiusRec) X(THTTPRec) X(TTextLogRec)
// clang-format on

namespace nv {

// Put works on a copy of the cursor and assigns it back after the last field, so the caller's
// cursor does not move if a field throws. Out must therefore be copyable and assignable, and cheap
// to copy. The defaulted comparison takes in every member the field macros declare, so a member
// added to a list is compared without further work.
#define NV_DECLARE_TEST_RECORD(Rec)                                                                 \
    struct Rec {                                                                                    \
        NV_REC_##Rec(NV_RECF_S, NV_RECF_B, NV_RECF_W, NV_RECF_I, NV_RECF_L, NV_RECF_D, NV_RECF_F, \
                     NV_RECF_R, NV_RECF_RS, NV_RECF_V)                                             \
        bool operator==(const Rec&) const = default;                                                \
        static const TRecordDesc& Desc();                                                           \
        template <class Out>                                                                        \
        void Put(Out& out) const {                                                                  \
            Out o = out; /* a local cursor stays in a register */                                  \
            NV_REC_##Rec(NV_RECP_S, NV_RECP_B, NV_RECP_W, NV_RECP_I, NV_RECP_L, NV_RECP_D, NV_RECP_F, \
                         NV_RECP_R, NV_RECP_RS, NV_RECP_V)                                         \
            out = o;                                                                                \
        }                                                                                           \
    };
// Expands to one structure definition per entry. No semicolon follows because the macro body
// already ends with one. NV_TEST_RECORDS stays defined, so other code can run its own macro over
// the same types.
NV_TEST_RECORDS(NV_DECLARE_TEST_RECORD)
#undef NV_DECLARE_TEST_RECORD

}  // namespace nv

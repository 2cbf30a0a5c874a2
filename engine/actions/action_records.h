/*
 * Writes each record as a macro that calls one generator per field, so that the structures
 * declared at the end and the descriptors defined in action_records.cpp walk the same fields in
 * the same order. That order is also the layout in actions.lst: moving, inserting or retyping an
 * entry, reserved ones included, shifts what is read after it in existing files. A new record
 * needs its own NV_AREC_ list and an entry in NV_ACTION_RECORDS, and a row in NV_ACTION_KINDS
 * before an action id can lead to it.
 */
#pragma once
// The stored records of the alert actions: the fields every action shares and, per kind, the fields
// that follow them in actions.lst, each written once as an ordered field list from which both the
// structure and its descriptor (read, write, copy, editors) are generated. Field letters as for the
// test parameter records (core/model/test_record_fields.h); R2 marks a reserved block stored twice.
#include <cstdint>
#include <string>

#include "core/model/test_record_fields.h"

// clang-format off
#define NV_AREC_TActionCommonRec(S, B, W, I, D, F, R, R2, RS) \
    S(Name) RS(ReservedText) B(BadList) I(StartAfter) I(RepeatCount) I(ScheduleId) F(UseSchedule) \
    I(PairedBadAction) B(ConditionMode) S(Expression) R(7, CommonReserved)

// This kind has no settings of its own, yet the reserved block still belongs to its stored form
// and has to be read and written to keep the next data aligned.
#define NV_AREC_TPopupActionRec(S, B, W, I, D, F, R, R2, RS) \
    R(16, Reserved)

#define NV_AREC_TSoundActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(SoundFile) W(WakeUp) R(16, Reserved)

#define NV_AREC_TReportsActionRec(S, B, W, I, D, F, R, R2, RS) \
    RS(ReservedStr1) F(ContainingFolder) B(RecursionMode) I(FolderId) R(16, Reserved)

// ShowWindow is an integer here, while the dial-up record has a flag of the same name; the two are
// stored differently.
#define NV_AREC_TRunProgramActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(CommandLine) I(ShowWindow) R(16, Reserved)

// The one list that uses R2: its block of 16 is stored twice, so replacing it with R would leave
// the second copy unread.
#define NV_AREC_TMailActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(From) S(To) S(Subject) RS(ReservedStr1) S(AttachFile) I(MailTemplateId) B(AttachMode) R2(16, Reserved)

#define NV_AREC_TPagerActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(AccessNumber) S(Password) S(PagerId) RS(ReservedStr1) I(BlockSize) I(Parity) I(MailTemplateId) \
    R(16, Reserved)

// The closing block is 24 here, not the 16 most kinds have, so a list copied from another kind
// needs its size checked.
#define NV_AREC_TSNPPActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Server) S(Username) S(Password) S(PagerId) RS(ReservedStr1) RS(ReservedStr2) RS(ReservedStr3) W(Port) \
    F(Login) I(MailTemplateId) I(Level) I(Alert) R(24, Reserved)

#define NV_AREC_TBeeperActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(PagerNumber) S(Message) S(Termination) I(Delay) R(16, Reserved)

// Shared by the stop, start and restart service kinds.
#define NV_AREC_TServiceActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Computer) S(Service) S(Parameters) S(Username) S(Password) F(UseUser) R(16, Reserved)

#define NV_AREC_TRemoteRebootActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Computer) S(Message) I(Seconds) B(Method) F(Force) R(16, Reserved)

#define NV_AREC_TLocalRebootActionRec(S, B, W, I, D, F, R, R2, RS) \
    B(Method) F(Force) R(16, Reserved)

#define NV_AREC_TScriptActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(ScriptFile) R(16, Reserved)

// Reserved1 sits between the strings and the flags and must keep that place. The two blocks need
// different names because both become members of one structure.
#define NV_AREC_TDialUpActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Connection) S(Username) S(Password) RS(ReservedStr1) RS(ReservedStr2) R(1, Reserved1) F(SavePassword) \
    F(ShowWindow) I(Retries) R(16, Reserved2)

#define NV_AREC_TSyslogActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Server) S(Message) RS(ReservedStr1) RS(ReservedStr2) W(Port) B(Facility) B(Severity) R(16, Reserved)

#define NV_AREC_TSQLActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Datasource) S(Login) S(Password) S(SQLQuery) RS(ReservedStr1) RS(ReservedStr2) I(Timeout) R(16, Reserved)

#define NV_AREC_TTCPdataActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Server) S(InitPacket) S(FinalPacket) RS(ReservedStr1) RS(ReservedStr2) W(Port) B(Protocol) I(Wait) \
    R(16, Reserved)

// Holds only a reserved block, and a shorter one than the other kinds: 9.
#define NV_AREC_TReCheckActionRec(S, B, W, I, D, F, R, R2, RS) \
    R(9, Reserved)

#define NV_AREC_TNewIntervalActionRec(S, B, W, I, D, F, R, R2, RS) \
    B(Mode) D(NewInterval) I(Percentage) R(16, Reserved)

#define NV_AREC_TSNMPSetActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Agent) S(Community) S(OID) S(Value) RS(ReservedStr1) RS(ReservedStr2) I(Timeout) I(Retries) R(16, Reserved)

#define NV_AREC_TICQActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(SenderName) S(SenderEmail) S(Subject) S(ICQNumber) RS(ReservedStr1) RS(ReservedStr2) I(MailTemplateId) \
    R(16, Reserved)

#define NV_AREC_THangUpActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Connection) RS(ReservedStr1) RS(ReservedStr2) R(16, Reserved)

// GenericTrap and ValueType are positions in TrapTypeNames and MibTypeNames. COUNTER, for example,
// is kept as 6, and SnmpTrapValueTag turns it into tag 65 for sending.
#define NV_AREC_TSNMPTrapActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Destination) S(Agent) S(Community) S(Enterprise) S(VariableOID) S(Value) RS(ReservedStr1) \
    RS(ReservedStr2) R(4, Reserved1) I(GenericTrap) I(SpecificTrap) I(ValueType) R(16, Reserved2)

// EventType is a position in EventTypeNames, 0 to 2. ReservedStr1 stands between Source and
// Description, so the strings in use are not contiguous in the file.
#define NV_AREC_TLogEventActionRec(S, B, W, I, D, F, R, R2, RS) \
    S(Computer) S(LogName) S(Source) RS(ReservedStr1) S(Description) S(Username) S(Password) RS(ReservedStr2) \
    RS(ReservedStr3) I(EventType) I(EventId) R(4, Reserved1) F(UseUser) R(16, Reserved2)

// Every action record once.
#define NV_ACTION_RECORDS(X) \
    X(TActionCommonRec) X(TPopupActionRec) X(TSoundActionRec) X(TReportsActionRec) X(TRunProgramActionRec) \
    X(TMailActionRec) X(TPagerActionRec) X(TSNPPActionRec) X(TBeeperActionRec) X(TServiceActionRec) \
    X(TRemoteRebootActionRec) X(TLocalRebootActionRec) X(TScriptActionRec) X(TDialUpActionRec) \
    X(TSyslogActionRec) X(TSQLActionRec) X(TTCPdataActionRec) X(TReCheckActionRec) X(TNewIntervalActionRec) \
    X(TSNMPSetActionRec) X(TICQActionRec) X(THangUpActionRec) X(TSNMPTrapActionRec) X(TLogEventActionRec)
// clang-format on

namespace nv {

// Here too the generators are passed by position, in the order of the list parameters. The
// defaulted comparison covers every member the list generates, so two records that differ only in
// a reserved member are unequal. Desc() is only declared here; its body comes from the same record
// list in action_records.cpp, so a record added to that list gets both.
#define NV_DECLARE_ACTION_RECORD(Rec)                                                                  \
    struct Rec {                                                                                       \
        NV_AREC_##Rec(NV_RECF_S, NV_RECF_B, NV_RECF_W, NV_RECF_I, NV_RECF_D, NV_RECF_F, NV_RECF_R,     \
                      NV_RECF_R2, NV_RECF_RS)                                                          \
        bool operator==(const Rec&) const = default;                                                   \
        static const TRecordDesc& Desc();                                                              \
    };
NV_ACTION_RECORDS(NV_DECLARE_ACTION_RECORD)
#undef NV_DECLARE_ACTION_RECORD

}  // namespace nv

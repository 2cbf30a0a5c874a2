#pragma once
// The one table of the 25 alert action kinds: id (the byte in actions.lst), class, display name and
// stored record. Loading, saving, copying, the factory and the editors all look a kind up here.
#include <array>
#include <memory>
#include <string>

#include "core/model/test_record_fields.h"
#include "engine/actions/action_records.h"

// clang-format off
//  X(id, class, display name, record)
#define NV_ACTION_KINDS(X) \
    X(0,  TPopupAction,          "Show message",                                       TPopupActionRec)        \
    X(1,  TSoundAction,          "Play sound",                                         TSoundActionRec)        \
    X(2,  TReportsAction,        "Generate reports",                                   TReportsActionRec)      \
    X(3,  TRunProgramAction,     "Execute external program",                           TRunProgramActionRec)   \
    X(4,  TMailAction,           "Send e-mail",                                        TMailActionRec)         \
    X(5,  TPagerAction,          "Send message to alphanumeric pager (TAP protocol)",  TPagerActionRec)        \
    X(6,  TSNPPAction,           "Send message to alphanumeric pager (SNPP protocol)", TSNPPActionRec)         \
    X(7,  TBeeperAction,         "Send message to numeric pager",                      TBeeperActionRec)       \
    X(8,  TStopServiceAction,    "Stop service",                                       TServiceActionRec)      \
    X(9,  TStartServiceAction,   "Start service",                                      TServiceActionRec)      \
    X(10, TRestartServiceAction, "Restart service",                                    TServiceActionRec)      \
    X(11, TRemoteRebootAction,   "Remote reboot",                                      TRemoteRebootActionRec) \
    X(12, TLocalRebootAction,    "Local reboot",                                       TLocalRebootActionRec)  \
    X(13, TScriptAction,         "Execute NVS script",                                 TScriptActionRec)       \
    X(14, TDialUpAction,         "Dial-up to network",                                 TDialUpActionRec)       \
    X(15, TSyslogAction,         "Syslog",                                             TSyslogActionRec)       \
    X(16, TSQLAction,            "SQL Query",                                          TSQLActionRec)          \
    X(17, TTCPdataAction,        "Send data to TCP/UDP port",                          TTCPdataActionRec)      \
    X(18, TReCheckAction,        "Repeat test",                                        TReCheckActionRec)      \
    X(19, TNewIntervalAction,    "Change test interval",                               TNewIntervalActionRec)  \
    X(20, TSNMPSetAction,        "SNMP Set",                                           TSNMPSetActionRec)      \
    X(21, TICQAction,            "Send message to ICQ",                                TICQActionRec)          \
    X(22, THangUpAction,         "Disconnect dial-up connection",                      THangUpActionRec)       \
    X(23, TSNMPTrapAction,       "SNMP Trap",                                          TSNMPTrapActionRec)     \
    X(24, TLogEventAction,       "Log Event",                                          TLogEventActionRec)
// clang-format on

namespace nv {

class TCustomAction;

constexpr int kActionKindsCount = 25;

struct TActionKindInfo {
    int Id;
    const char* ClassName;
    const char* DisplayName;
    const TRecordDesc* Record;  // the kind's own fields, after the common ones
    std::unique_ptr<TCustomAction> (*Create)();
};

const std::array<TActionKindInfo, kActionKindsCount>& ActionKinds();

// The display names of the ids 0..24 and a 26th, "unknown", for any other id.
const char* ActionMethodName(int id);

// A new action of the id's class with the constructor's defaults; other ids raise
// "Unknown action method. File may be corrupted".
std::unique_ptr<TCustomAction> CreateActionByMethod(int id);

// The fixed lists of the SNMP trap and event-log kinds, one table each, shared by the kinds and the
// editors. Constant-initialised, so other libraries may copy them while their own statics start.
// Generic trap types 0..6.
inline constexpr std::array<const char*, 7> TrapTypeNames{
    "Cold Start", "Warm Start", "Link Down", "Link Up", "Authentication Failure", "EGP Neighbor Loss",
    "Enterprise Specific"};
// Value types 0..10 with the ASN.1 tag each sends (any other index sends tag 0).
struct TSnmpValueType {
    const char* Name;
    uint8_t Tag;
};
inline constexpr std::array<TSnmpValueType, 11> MibTypeNames{{{"NULL", 5},
                                                              {"INTEGER", 2},
                                                              {"OCTET STRING", 4},
                                                              {"OBJECT IDENTIFIER", 6},
                                                              {"IP ADDRESS", 64},
                                                              {"UNSIGNED32", 71},
                                                              {"COUNTER", 65},
                                                              {"GAUGE32", 66},
                                                              {"TIMETICKS", 67},
                                                              {"OPAQUE", 68},
                                                              {"COUNTER64", 70}}};
// Event types of the log-event kind: 0 error, 1 warning, 2 information.
inline constexpr std::array<const char*, 3> EventTypeNames{"Error", "Warning", "Information"};
uint8_t SnmpTrapValueTag(int valueType);

}  // namespace nv

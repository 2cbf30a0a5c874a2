// The rows of the kind table, the factory and the texts of the SNMP trap kind.
#include "engine/actions/action_kinds.h"

#include "core/base/exceptions.h"
#include "engine/actions/custom_action.h"

namespace nv {

const std::array<TActionKindInfo, kActionKindsCount>& ActionKinds() {
#define NV_ACTION_ROW(Id, Cls, Name, Rec) \
    TActionKindInfo{Id, #Cls, Name, &Rec::Desc(), []() -> std::unique_ptr<TCustomAction> { return std::make_unique<Cls>(); }},
    static const std::array<TActionKindInfo, kActionKindsCount> table{{NV_ACTION_KINDS(NV_ACTION_ROW)}};
#undef NV_ACTION_ROW
    return table;
}

const char* ActionMethodName(int id) {
    if (id < 0 || id >= kActionKindsCount) return "unknown";
    return ActionKinds()[static_cast<size_t>(id)].DisplayName;
}

std::unique_ptr<TCustomAction> CreateActionByMethod(int id) {
    if (id < 0 || id >= kActionKindsCount) throw Exception("Unknown action method. File may be corrupted");
    return ActionKinds()[static_cast<size_t>(id)].Create();
}

const std::array<const char*, 7> SnmpGenericTrapNames{
    "Cold Start", "Warm Start", "Link Down", "Link Up", "Authentication Failure", "EGP Neighbor Loss",
    "Enterprise Specific"};

const std::array<TSnmpValueType, 11> SnmpTrapValueTypes{{{"NULL", 5},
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

uint8_t SnmpTrapValueTag(int valueType) {
    if (valueType < 0 || valueType >= static_cast<int>(SnmpTrapValueTypes.size())) return 0;
    return SnmpTrapValueTypes[static_cast<size_t>(valueType)].Tag;
}

}  // namespace nv

// The rows of the kind table, the factory and the value tags of the SNMP trap kind.
#include "engine/actions/action_kinds.h"

#include "core/base/exceptions.h"
#include "engine/actions/custom_action.h"

namespace nv {

const std::array<TActionKindInfo, kActionKindsCount>& ActionKinds() {
// The captureless lambda converts to the plain function pointer Create holds.
#define NV_ACTION_ROW(Id, Cls, Name, Rec) \
    TActionKindInfo{Id, #Cls, Name, &Rec::Desc(), []() -> std::unique_ptr<TCustomAction> { return std::make_unique<Cls>(); }},
    // Lookups index by id, so rows must follow the ids from 0 without gaps; a 26th row would not
    // compile, while a missing one would leave a null Create at the end.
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

// The argument is a position in MibTypeNames, not a tag: 5 gives 71, while 71 itself is out of
// range and gives 0.
uint8_t SnmpTrapValueTag(int valueType) {
    if (valueType < 0 || valueType >= static_cast<int>(MibTypeNames.size())) return 0;
    return MibTypeNames[static_cast<size_t>(valueType)].Tag;
}

}  // namespace nv

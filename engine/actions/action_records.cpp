// Descriptors of the action records, generated from the same field lists as the structures.
#include "engine/actions/action_records.h"

namespace nv {

// The nine generators are matched by position to S, B, W, I, D, F, R, R2, RS, so their order must
// follow the field lists. The descriptor is a local static, built on the first Desc() call, which
// keeps the address stored in the kind table valid.
#define NV_DEFINE_ACTION_RECORD_DESC(Rec)                                                             \
    const TRecordDesc& Rec::Desc() {                                                                  \
        using R = Rec;                                                                                \
        static const TRecordDesc desc{                                                                \
            #Rec,                                                                                     \
            {NV_AREC_##Rec(NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD, NV_RECD_FIELD,    \
                           NV_RECD_FIELD, NV_RECD_RES, NV_RECD_RES2, NV_RECD_FIELD)},                   \
            0, nullptr};                                                                              \
        return desc;                                                                                  \
    }
// TServiceActionRec is expanded once, so the three service kinds point to the same descriptor.
NV_ACTION_RECORDS(NV_DEFINE_ACTION_RECORD_DESC)
#undef NV_DEFINE_ACTION_RECORD_DESC

}  // namespace nv

// The common part of every action and the rows of the kind table.
#include "engine/actions/custom_action.h"

#include "core/base/exceptions.h"
#include "engine/actions/action_host.h"

namespace nv {

// Converted legacy actions rely on these values, as MakeProfile sets only Name and BadList among
// the common fields.
TCustomAction::TCustomAction() {
    StartAfter = 1;
    RepeatCount = 1;
    ScheduleId = -1;
}

void TCustomAction::LoadFromStream(TFileStreamEx& stream) {
    LoadRecord(TActionCommonRec::Desc(), static_cast<TActionCommonRec*>(this), stream, kActionsFileVersion);
}

void TCustomAction::SaveToStream(TFileStreamEx& stream) const {
    SaveRecord(TActionCommonRec::Desc(), static_cast<const TActionCommonRec*>(this), stream);
}

void TCustomAction::AssignTo(TCustomAction& dest) const {
    // The casts limit the copy to the common record; TRecordAction adds the kind's own.
    static_cast<TActionCommonRec&>(dest) = static_cast<const TActionCommonRec&>(*this);
}

const TActionKindInfo& TCustomAction::Kind() const {
    // Uses the id as the row position, so the table must stay in id order.
    return ActionKinds().at(static_cast<size_t>(GetMethodId()));
}

}  // namespace nv

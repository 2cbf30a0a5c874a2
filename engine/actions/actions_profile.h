#pragma once
// An action profile: a named list of actions fired on bad results and one fired on good results,
// each in firing order. The profile owns its actions.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/files/list_file_stream.h"
#include "engine/actions/custom_action.h"

namespace nv {

class TActionsProfile {
public:
    TActionsProfile() = default;
    TActionsProfile(const TActionsProfile&) = delete;
    TActionsProfile& operator=(const TActionsProfile&) = delete;
    ~TActionsProfile() { Clear(); }

    std::string Name;                       // unique in the list, compared ignoring case
    int32_t Id = 0;                         // unique in the list, never reused
    std::array<uint8_t, 16> Reserved{};     // kept as read
    std::vector<std::unique_ptr<TCustomAction>> BadActions;
    std::vector<std::unique_ptr<TCustomAction>> GoodActions;

    TCustomAction* BadAction(int index) const { return BadActions.at(static_cast<size_t>(index)).get(); }
    TCustomAction* GoodAction(int index) const { return GoodActions.at(static_cast<size_t>(index)).get(); }
    int BadCount() const { return static_cast<int>(BadActions.size()); }
    int GoodCount() const { return static_cast<int>(GoodActions.size()); }

    // The position of the action in the bad list, else in the good list, else -1.
    int IndexOfAction(const TCustomAction* action) const;
    // Appends the action to the bad list when its BadList is 1, else to the good list; returns its
    // position there.
    int AddAction(std::unique_ptr<TCustomAction> action);
    // Removes the bad action and renumbers the good actions' PairedBadAction: a reference to it
    // becomes 0, a reference to a later bad action drops by one.
    void DeleteBadAction(int index);
    void DeleteGoodAction(int index);
    // Deletes the bad actions from the last to the first, then the good actions.
    void Clear();

    // The profile record of actions.lst (the stream's key is the file's).
    void LoadFromStream(TFileStreamEx& stream);
    void SaveToStream(TFileStreamEx& stream) const;
};

// True when an action of either list runs on a schedule (ConditionMode 2).
bool HasScheduledActions(const TActionsProfile& profile);

}  // namespace nv

/*
 * Keeps a profile's bad and good action lists consistent and moves them to and from the stream. An
 * action is stored as a method id byte followed by its own fields; the id lets the reader create
 * the right class before that class loads the rest. Good actions refer to bad ones by position, so
 * removing a bad action also has to adjust the good list.
 */
#include "engine/actions/actions_profile.h"

namespace nv {

namespace {

constexpr uint8_t kScheduledConditionMode = 2;

void ReadActions(TFileStreamEx& s, int32_t count, std::vector<std::unique_ptr<TCustomAction>>& into) {
    // Every action takes at least its id byte, so a wrong count ends at the end of the file.
    for (int32_t i = 0; i < count; ++i) {
        // The id byte is consumed here, so LoadFromStream of the action starts at its common
        // fields. A zero or negative count reads nothing.
        auto action = CreateActionByMethod(s.ReadByte());
        action->LoadFromStream(s);
        into.push_back(std::move(action));
    }
}

void WriteActions(TFileStreamEx& s, const std::vector<std::unique_ptr<TCustomAction>>& actions) {
    for (const auto& a : actions) {
        s.WriteByte(static_cast<uint8_t>(a->GetMethodId()));
        a->SaveToStream(s);
    }
}

int IndexIn(const std::vector<std::unique_ptr<TCustomAction>>& list, const TCustomAction* action) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == action) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The result does not tell which list matched: 0 can mean the first bad or the first good action.
int TActionsProfile::IndexOfAction(const TCustomAction* action) const {
    const int bad = IndexIn(BadActions, action);
    return bad >= 0 ? bad : IndexIn(GoodActions, action);
}

int TActionsProfile::AddAction(std::unique_ptr<TCustomAction> action) {
    // The list is chosen before the move, since action is null afterwards.
    auto& list = action->BadList == 1 ? BadActions : GoodActions;
    list.push_back(std::move(action));
    return static_cast<int>(list.size()) - 1;
}

void TActionsProfile::DeleteBadAction(int index) {
    BadActions.at(static_cast<size_t>(index));  // out of range throws
    BadActions.erase(BadActions.begin() + index);
    for (auto& good : GoodActions) {
        // PairedBadAction counts from 1, with 0 for none. Deleting index 1 turns 2 into 0 and 3
        // into 2, while 1 stays.
        if (good->PairedBadAction == index + 1)
            good->PairedBadAction = 0;
        else if (good->PairedBadAction > index + 1)
            --good->PairedBadAction;
    }
}

void TActionsProfile::DeleteGoodAction(int index) {
    GoodActions.at(static_cast<size_t>(index));  // out of range throws
    GoodActions.erase(GoodActions.begin() + index);
}

void TActionsProfile::Clear() {
    while (!BadActions.empty()) BadActions.pop_back();
    while (!GoodActions.empty()) GoodActions.pop_back();
}

void TActionsProfile::LoadFromStream(TFileStreamEx& s) {
    Name = s.ReadString();
    Id = s.ReadInt32();
    s.ReadBuffer(Reserved.data(), Reserved.size());
    const int32_t badCount = s.ReadInt32();
    const int32_t goodCount = s.ReadInt32();
    // Both counts precede both lists, and actions are appended, so the profile is expected to be
    // empty before loading.
    ReadActions(s, badCount, BadActions);
    ReadActions(s, goodCount, GoodActions);
}

void TActionsProfile::SaveToStream(TFileStreamEx& s) const {
    s.WriteString(Name);
    s.WriteInt32(Id);
    s.WriteBuffer(Reserved.data(), Reserved.size());
    s.WriteInt32(BadCount());
    s.WriteInt32(GoodCount());
    WriteActions(s, BadActions);
    WriteActions(s, GoodActions);
}

bool HasScheduledActions(const TActionsProfile& profile) {
    for (const auto* list : {&profile.BadActions, &profile.GoodActions})
        for (const auto& a : *list)
            if (a->ConditionMode == kScheduledConditionMode) return true;
    return false;
}

}  // namespace nv
